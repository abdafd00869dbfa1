#include "shell/win32/app_data_folder.h"

#include <windows.h>

#include <knownfolders.h>
#include <shlobj.h>

#include <system_error>

#include "shell/win32/wide_text.h"
#include "shell/win32/win32_handles.h"

namespace pomizell::shell::win32 {

Result<std::filesystem::path> roaming_app_data_folder() {
  PWSTR raw = nullptr;
  HRESULT result = SHGetKnownFolderPath(FOLDERID_RoamingAppData, KF_FLAG_DEFAULT, nullptr, &raw);
  CoTaskText folder(raw);  // owned even when the call failed
  if (FAILED(result) || !folder) return fail(kNoDataFolderText);
  return std::filesystem::path(folder.get());
}

Result<std::filesystem::path> app_data_dir(std::string_view application_identifier) {
  std::optional<std::wstring> name = widen(application_identifier);
  if (!name || name->empty()) return fail(kNoDataFolderText);
  Result<std::filesystem::path> roaming = roaming_app_data_folder();
  if (!roaming) return roaming.failure();
  std::filesystem::path dir = *roaming / *name;
  std::error_code error;
  std::filesystem::create_directories(dir, error);
  if (error || !std::filesystem::is_directory(dir, error)) return fail(kDataFolderNotCreatedText);
  return dir;
}

}  // namespace pomizell::shell::win32
