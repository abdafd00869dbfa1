/*
 * Builds up a ResponseHead line by line: a status line opens a block and sets its code,
 * Content-Type fills in the type, and the blank line decides whether the head is finished.
 */
#include "relay/response_head.h"

#include <charconv>

namespace pomizell::relay {
namespace {

constexpr std::string_view kContentType = "content-type:";

std::string_view trim_http_whitespace(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view lower_prefix) {
  if (text.size() < lower_prefix.size()) return false;
  for (size_t i = 0; i < lower_prefix.size(); ++i) {
    // Folds ASCII letters only ('C', 67, becomes 'c', 99); the prefix isn't folded, so it must
    // already be lower case.
    const char c = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (c != lower_prefix[i]) return false;
  }
  return true;
}

}  // namespace

int status_code_of(std::string_view status_line) {
  const size_t space = status_line.find(' ');
  if (space == std::string_view::npos) return 0;
  const std::string_view rest = status_line.substr(space + 1);
  int code = 0;
  const auto [end, error] = std::from_chars(rest.data(), rest.data() + rest.size(), code);
  // Parsing stops at the first non-digit, so "200 OK" gives 200. from_chars accepts a minus sign,
  // hence the check for negatives.
  if (error != std::errc() || end == rest.data() || code < 0) return 0;
  return code;
}

void read_head_line(ResponseHead& head, std::string_view line) {
  if (line.starts_with("HTTP/")) {
    head.first_content_type.reset();
    head.block_status = status_code_of(line);
  } else if (trim_http_whitespace(line).empty()) {
    // The blank line after a 100 block, or after a status that read as 0, leaves the head open for
    // the next block.
    if (head.block_status >= 200) head.complete = true;
  } else if (starts_with_ignoring_case(line, kContentType) && !head.first_content_type) {
    head.first_content_type = std::string(trim_http_whitespace(line.substr(kContentType.size())));
  }
}

}  // namespace pomizell::relay
