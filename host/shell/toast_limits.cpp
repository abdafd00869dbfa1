#include "shell/toast_limits.h"

namespace pomizell::shell {
namespace {

bool is_continuation_byte(char byte) { return (static_cast<unsigned char>(byte) & 0xC0) == 0x80; }

// A UTF-8 character is at most four bytes: a lead byte and up to three continuation bytes.
constexpr std::size_t kMaxContinuationBytes = 3;

}  // namespace

std::string_view cut_at_code_point(std::string_view text, std::size_t limit) {
  if (text.size() <= limit) return text;
  std::size_t cut = limit;
  // The byte just past the cut continues a character that began before it: leave that one out.
  for (std::size_t back = 0;
       cut > 0 && back < kMaxContinuationBytes && is_continuation_byte(text[cut]); ++back) {
    --cut;
  }
  if (is_continuation_byte(text[cut])) cut = limit;  // no character to keep whole: not UTF-8
  return text.substr(0, cut);
}

Toast within_toast_limits(std::string_view title, std::string_view body) {
  return {std::string(cut_at_code_point(title, kMaxToastTitleBytes)),
          std::string(cut_at_code_point(body, kMaxToastBodyBytes))};
}

}  // namespace pomizell::shell
