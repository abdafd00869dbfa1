// An HTTP request method: one RFC 9110 token, compared case-sensitively ("get" is not "GET").
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pomizell::relay {

class HttpMethod {
 public:
  // nullopt for an empty text or one with a character outside the token characters.
  static std::optional<HttpMethod> parse(std::string_view text);

  static HttpMethod get() { return HttpMethod("GET"); }
  static HttpMethod post() { return HttpMethod("POST"); }

  const std::string& token() const { return token_; }
  friend bool operator==(const HttpMethod&, const HttpMethod&) = default;

 private:
  explicit HttpMethod(std::string token) : token_(std::move(token)) {}
  std::string token_;
};

}  // namespace pomizell::relay
