// The application's data folder on Windows: the user's roaming application-data folder followed
// by the application identifier.
#pragma once

#include <filesystem>
#include <string_view>

#include "common/result.h"

namespace pomizell::shell::win32 {

inline constexpr char kNoDataFolderText[] = "앱 데이터 폴더를 찾지 못했어요.";
inline constexpr char kDataFolderNotCreatedText[] = "앱 데이터 폴더를 만들지 못했어요.";

// The RoamingAppData known folder.
Result<std::filesystem::path> roaming_app_data_folder();

// The folder, created with any missing parents.
Result<std::filesystem::path> app_data_dir(std::string_view application_identifier);

}  // namespace pomizell::shell::win32
