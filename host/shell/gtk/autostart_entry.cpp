#include "shell/gtk/autostart_entry.h"

#include <glib.h>

#include <fstream>
#include <system_error>

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kEnableFailed = "로그인할 때 시작하도록 설정하지 못했어요.";
constexpr const char* kDisableFailed = "로그인할 때 시작하지 않도록 바꾸지 못했어요.";

// Quotes an argument for the Exec key of a desktop entry.
std::string quote_exec_argument(const std::string& argument) {
  std::string quoted = "\"";
  for (char c : argument) {
    if (c == '"' || c == '`' || c == '$' || c == '\\') quoted += '\\';
    quoted += c;
  }
  quoted += '"';
  // The desktop-entry string escape applies on top of the Exec quoting.
  std::string escaped;
  for (char c : quoted) {
    if (c == '\\') escaped += '\\';
    escaped += c;
  }
  return escaped;
}

}  // namespace

std::filesystem::path autostart_entry_path(const std::string& application_identifier) {
  return std::filesystem::path(g_get_user_config_dir()) / "autostart" /
         (application_identifier + ".desktop");
}

std::string autostart_entry_text(const std::string& product_name,
                                 const std::filesystem::path& executable) {
  return "[Desktop Entry]\nType=Application\nVersion=1.0\nName=" + product_name +
         "\nExec=" + quote_exec_argument(executable.string()) +
         "\nTerminal=false\nX-GNOME-Autostart-enabled=true\n";
}

Result<bool> autostart_is_enabled(const std::string& application_identifier) {
  std::error_code error;
  bool exists =
      std::filesystem::is_regular_file(autostart_entry_path(application_identifier), error);
  return exists && !error;
}

Status autostart_enable(const std::string& application_identifier,
                        const std::string& product_name) {
  std::error_code error;
  auto executable = std::filesystem::read_symlink("/proc/self/exe", error);
  if (error) return fail(kEnableFailed);
  auto path = autostart_entry_path(application_identifier);
  std::filesystem::create_directories(path.parent_path(), error);
  if (error) return fail(kEnableFailed);
  auto temporary = path;
  temporary += ".tmp";
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out << autostart_entry_text(product_name, executable);
    if (!out.flush()) return fail(kEnableFailed);
  }
  std::filesystem::rename(temporary, path, error);
  if (error) return fail(kEnableFailed);
  return {};
}

Status autostart_disable(const std::string& application_identifier) {
  std::error_code error;
  std::filesystem::remove(autostart_entry_path(application_identifier), error);
  if (error) return fail(kDisableFailed);
  return {};
}

}  // namespace pomizell::shell::gtk
