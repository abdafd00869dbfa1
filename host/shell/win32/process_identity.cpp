#include "shell/win32/process_identity.h"

#include <windows.h>

#include <shobjidl.h>

#include "shell/win32/wide_text.h"

namespace pomizell::shell::win32 {

Status set_app_user_model_id(std::string_view application_identifier) {
  std::optional<std::wstring> identifier = widen(application_identifier);
  if (!identifier || identifier->empty()) return fail(kProcessIdentityFailedText);
  if (SetCurrentProcessExplicitAppUserModelID(identifier->c_str()) != S_OK) {
    return fail(kProcessIdentityFailedText);
  }
  return {};
}

}  // namespace pomizell::shell::win32
