// Start at login on freedesktop desktops: an autostart entry that runs the installed program
// without arguments. The entry is replaced the way the layout file is (a fresh temporary file in
// the folder, flushed, renamed, the folder flushed); the folder is made for the user alone.
// Plain file work; safe from any thread.
#pragma once

#include <filesystem>
#include <string>

#include "common/durable_file.h"
#include "common/result.h"

namespace pomizell::shell::gtk {

// The folder the desktop starts entries from at login: "autostart" in the user's config folder.
std::filesystem::path autostart_folder();
std::filesystem::path autostart_entry_path(const std::filesystem::path& folder,
                                           const std::string& application_identifier);

// The Exec value that runs `program` without arguments: the path quoted and escaped as desktop
// entries ask, `%` doubled so that it is no field code.
std::string exec_value(const std::string& program);
// The entry's text for the program at `program`.
std::string autostart_entry_text(const std::string& product_name,
                                 const std::filesystem::path& program);

// Writes the entry for `program` into `folder`, which is made (0700) when missing.
Status write_autostart_entry(const std::filesystem::path& folder,
                             const std::string& application_identifier,
                             const std::string& product_name, const std::filesystem::path& program,
                             const ReplaceOptions& options = {});

Result<bool> autostart_is_enabled(const std::string& application_identifier);
// Writes the entry for the program this process runs, as it is installed now.
Status autostart_enable(const std::string& application_identifier, const std::string& product_name);
Status autostart_disable(const std::string& application_identifier);

}  // namespace pomizell::shell::gtk
