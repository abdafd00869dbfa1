// Naming the calling thread, as far as the platform lets a name be long.
#pragma once

#include <string>
#include <string_view>

namespace pomizell {

// Linux keeps at most 15 bytes of a thread's name, so there the name is cut to its first 15 bytes
// ("pomizell-window-layout" becomes "pomizell-window"); elsewhere the full name is set.
void name_current_thread(std::string_view name);

// The name as the platform stores it for the calling thread; empty when it cannot say.
std::string current_thread_name();

}  // namespace pomizell
