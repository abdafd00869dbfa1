// The origins and schemes under which the shell serves and talks to its pages.
#pragma once

#include <string_view>

namespace pomizell::config {

// The embedded page is served under this secure custom scheme; its origin is the local origin.
inline constexpr std::string_view kLocalScheme = "pomizell";
inline constexpr std::string_view kLocalOrigin = "pomizell://localhost";
// The shell's local-file scheme is named by the policy but never served.
inline constexpr std::string_view kLocalFileScheme = "pomizell-asset:";
// The bridge travels over script messages; these are the only fetch targets the policy allows.
inline constexpr std::string_view kIpcScheme = "pomizell-ipc:";
inline constexpr std::string_view kIpcHttpOrigin = "http://pomizell-ipc.localhost";

}  // namespace pomizell::config
