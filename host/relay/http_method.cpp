/*
 * Accepts a request method when each byte is a token character and keeps the text as given, with
 * no change of case.
 */
#include "relay/http_method.h"

namespace pomizell::relay {
namespace {

bool is_token_char(char c) {
  if ((c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z') || (c >= '0' && c <= '9')) return true;
  constexpr std::string_view kSymbols = "!#$%&'*+-.^_`|~";
  return kSymbols.find(c) != std::string_view::npos;
}

}  // namespace

std::optional<HttpMethod> HttpMethod::parse(std::string_view text) {
  // The loop below would let an empty text through.
  if (text.empty()) return std::nullopt;
  for (char c : text) {
    if (!is_token_char(c)) return std::nullopt;
  }
  return HttpMethod(std::string(text));
}

}  // namespace pomizell::relay
