// What the self-update tells the user when a step fails: the check, the signature, the version the
// signature names, the platform it names, the download, the file's format, the install and the
// restart.
#pragma once

#include <string_view>

namespace pomizell::update {

// The check.
inline constexpr std::string_view kUnreachableText = "업데이트 서버에 연결하지 못했어요.";
inline constexpr std::string_view kCheckFailedText = "업데이트를 확인하지 못했어요.";
inline constexpr std::string_view kBadManifestText = "업데이트 정보를 읽지 못했어요.";
inline constexpr std::string_view kNoPlatformText = "이 플랫폼에 맞는 업데이트 파일이 없어요.";

// The signature and the version it names.
inline constexpr std::string_view kUnsignedUpdateText = "서명이 없는 업데이트는 설치하지 않아요.";
inline constexpr std::string_view kBadSignatureText = "업데이트 서명이 올바르지 않아요.";
inline constexpr std::string_view kWrongKeyText = "업데이트 서명의 키가 설정된 공개 키와 달라요.";
inline constexpr std::string_view kLegacySignatureText =
    "옛 방식으로 서명된 업데이트는 설치하지 않아요.";
inline constexpr std::string_view kBadPublicKeyText = "업데이트 공개 키가 올바르지 않아요.";
inline constexpr std::string_view kSignedVersionMismatchText =
    "서명된 버전이 업데이트 정보의 버전과 달라서 설치하지 않아요.";
inline constexpr std::string_view kSignedVersionNotNewerText =
    "서명된 버전이 지금 버전보다 새롭지 않아서 설치하지 않아요.";
inline constexpr std::string_view kSignedPlatformMismatchText =
    "서명된 플랫폼이 이 컴퓨터의 플랫폼과 달라서 설치하지 않아요.";

// The download and the install.
inline constexpr std::string_view kDownloadFailedText = "업데이트를 내려받지 못했어요.";
inline constexpr std::string_view kInstallFailedText = "업데이트를 설치하지 못했어요.";
inline constexpr std::string_view kNotAProgramHereText =
    "내려받은 파일이 이 컴퓨터에서 실행할 수 있는 프로그램이 아니라서 설치하지 않아요.";
inline constexpr std::string_view kDoesNotStartHereText =
    "내려받은 프로그램이 이 컴퓨터에서 시작되지 않아서 설치하지 않아요.";
inline constexpr std::string_view kUnsafeInstallPlaceText =
    "실행 파일이나 그 폴더를 다른 사용자가 바꿀 수 있어서 업데이트를 설치하지 않아요.";

// The update worker: one check or install at a time, of the latest offer only.
inline constexpr std::string_view kNoWorkerText = "업데이트 작업을 시작하지 못했어요.";
inline constexpr std::string_view kUnknownUpdateText =
    "확인하지 않은 업데이트예요. 다시 확인해 주세요.";
inline constexpr std::string_view kInstallRunningText =
    "업데이트를 설치하는 중이에요. 끝난 뒤에 다시 해 주세요.";
inline constexpr std::string_view kCheckRunningText =
    "업데이트를 확인하는 중이에요. 끝난 뒤에 다시 해 주세요.";
inline constexpr std::string_view kStoppedText = "프로그램이 끝나는 중이라 업데이트를 멈췄어요.";

// The restart.
inline constexpr std::string_view kRestartFailedText = "프로그램을 다시 시작하지 못했어요.";

}  // namespace pomizell::update
