// The shell's own refusal texts, shared by the bridge and the host's argument reading.
#pragma once

#include <string>
#include <string_view>

namespace pomizell::shell {

inline std::string not_allowed_text(std::string_view command) {
  return "이 창에서는 쓸 수 없는 명령이에요: " + std::string(command);
}

inline std::string not_found_text(std::string_view command) {
  return "없는 명령이에요: " + std::string(command);
}

inline std::string url_not_allowed_text(std::string_view url) {
  return "열 수 없는 주소예요: " + std::string(url);
}

// Names the argument key and the command, then the JSON reader's message.
inline std::string argument_error_text(std::string_view command, std::string_view key,
                                       std::string_view message) {
  return "명령 " + std::string(command) + "의 인자 " + std::string(key) +
         "을(를) 읽지 못했어요: " + std::string(message);
}

inline std::string missing_state_text(std::string_view state) {
  return "준비되지 않은 상태를 찾았어요: " + std::string(state);
}

}  // namespace pomizell::shell
