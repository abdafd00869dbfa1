#include "shell/gtk/autostart_entry.h"

#include <glib.h>

#include <optional>
#include <system_error>

#include "common/private_folder.h"
#include "common/program_path.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kEnableFailed = "로그인할 때 시작하도록 설정하지 못했어요.";
constexpr const char* kDisableFailed = "로그인할 때 시작하지 않도록 바꾸지 못했어요.";

// Quotes an argument for the Exec key: inside double quotes, `"`, `` ` ``, `$` and `\` take a
// backslash; `%` is doubled, since a single one starts a field code.
std::string quote_exec_argument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    if (c == '%') quoted += '%';
    quoted += c;
  }
  quoted += '"';
  return quoted;
}

// The escapes of every string value of a desktop entry, which readers undo before they unquote
// Exec: a backslash doubled, and line breaks and tabs written out, so that no path can end the
// line and start a key of its own.
std::string escape_string_value(const std::string& value) {
  std::string escaped;
  for (char c : value) {
    switch (c) {
      case '\\':
        escaped += "\\\\";
        break;
      case '\n':
        escaped += "\\n";
        break;
      case '\r':
        escaped += "\\r";
        break;
      case '\t':
        escaped += "\\t";
        break;
      default:
        escaped += c;
    }
  }
  return escaped;
}

std::string temp_prefix(const std::string& application_identifier) {
  return application_identifier + ".desktop.tmp-";
}

}  // namespace

std::filesystem::path autostart_folder() {
  return std::filesystem::path(g_get_user_config_dir()) / "autostart";
}

std::filesystem::path autostart_entry_path(const std::filesystem::path& folder,
                                           const std::string& application_identifier) {
  return folder / (application_identifier + ".desktop");
}

std::string exec_value(const std::string& program) {
  return escape_string_value(quote_exec_argument(program));
}

std::string autostart_entry_text(const std::string& product_name,
                                 const std::filesystem::path& program) {
  return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + product_name +
         "\nExec=" + exec_value(program.string()) +
         "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

Status write_autostart_entry(const std::filesystem::path& folder,
                             const std::string& application_identifier,
                             const std::string& product_name, const std::filesystem::path& program,
                             const ReplaceOptions& options) {
  // A desktop entry is UTF-8 throughout; a path that is not could not be named in it.
  const std::string& path = program.native();
  if (!g_utf8_validate(path.data(), static_cast<gssize>(path.size()), nullptr)) {
    return fail(kEnableFailed);
  }
  if (!create_private_folders(folder)) return fail(kEnableFailed);
  (void)remove_stale_temp_files(folder, temp_prefix(application_identifier));
  const ReplaceResult written = replace_file_durably(
      autostart_entry_path(folder, application_identifier), temp_prefix(application_identifier),
      autostart_entry_text(product_name, program), options);
  if (written != ReplaceResult::kReplaced) return fail(kEnableFailed);
  return {};
}

Result<bool> autostart_is_enabled(const std::string& application_identifier) {
  std::error_code error;
  bool exists = std::filesystem::is_regular_file(
      autostart_entry_path(autostart_folder(), application_identifier), error);
  return exists && !error;
}

Status autostart_enable(const std::string& application_identifier,
                        const std::string& product_name) {
  const std::optional<std::filesystem::path> program = running_program_path();
  if (!program) return fail(kEnableFailed);
  return write_autostart_entry(autostart_folder(), application_identifier, product_name, *program);
}

Status autostart_disable(const std::string& application_identifier) {
  std::error_code error;
  std::filesystem::remove(autostart_entry_path(autostart_folder(), application_identifier), error);
  if (error) return fail(kDisableFailed);
  return {};
}

}  // namespace pomizell::shell::gtk
