// The sockets libcurl opens for the program's transfers, made close-on-exec: no program the host
// starts (a restart of itself, a build's self-check, a link handed to the desktop) inherits a
// connection of the relay or the updater.
#pragma once

#include <curl/curl.h>

namespace pomizell::relay {

// Sets the easy handle's socket opener; false when libcurl refuses it.
bool open_sockets_close_on_exec(CURL* easy);

}  // namespace pomizell::relay
