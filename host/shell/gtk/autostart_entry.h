// Start at login on freedesktop desktops: an autostart entry that runs this executable without
// arguments.
#pragma once

#include <filesystem>
#include <string>

#include "common/result.h"

namespace pomizell::shell::gtk {

std::filesystem::path autostart_entry_path(const std::string& application_identifier);
// The entry's text for the executable at `executable`.
std::string autostart_entry_text(const std::string& product_name,
                                 const std::filesystem::path& executable);

Result<bool> autostart_is_enabled(const std::string& application_identifier);
Status autostart_enable(const std::string& application_identifier, const std::string& product_name);
Status autostart_disable(const std::string& application_identifier);

}  // namespace pomizell::shell::gtk
