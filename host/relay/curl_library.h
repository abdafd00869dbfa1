#pragma once
// libcurl, opened at its first use instead of being linked into the program. Any thread may call.
//
// Linked, libcurl and what it needs (OpenSSL, GnuTLS, LDAP, SSH: 14 libraries) are loaded and
// bound before main, and they sit in the symbol scope of every library loaded after them, so each
// of the web engine's ~80,000 symbol bindings walks past them: ~20 ms of every start. Opened here
// on first use, they form a scope of their own that binds within itself first and that nothing
// else walks.
//
// The curl_* functions the program calls are defined in curl_library.cpp with libcurl's own
// declarations; each forwards to the opened library. While it cannot be opened they fail as
// libcurl does when it cannot start: curl_global_init gives CURLE_FAILED_INIT and the handle
// makers give null.

#include <string>

namespace pomizell::relay {

// Opens libcurl now, once per process; later calls return the first outcome at once. An empty
// text means it is open; otherwise the loader's reason.
const std::string& open_curl_library();

}  // namespace pomizell::relay
