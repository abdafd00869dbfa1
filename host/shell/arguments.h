// Reading one argument of a page call from its JSON object, with the shell's argument error.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "shell/shell_texts.h"

namespace pomizell::shell {

namespace detail {

// Names the JSON type the caller really passed, for the error text of read_argument. The three
// number types share one word because ArgumentKind<double> accepts them alike.
inline const char* json_kind(const nlohmann::json& value) {
  switch (value.type()) {
    case nlohmann::json::value_t::null:
      return "null";
    case nlohmann::json::value_t::boolean:
      return "불리언";
    case nlohmann::json::value_t::string:
      return "문자열";
    case nlohmann::json::value_t::array:
      return "배열";
    case nlohmann::json::value_t::object:
      return "객체";
    case nlohmann::json::value_t::number_integer:
    case nlohmann::json::value_t::number_unsigned:
    case nlohmann::json::value_t::number_float:
      return "숫자";
    default:
      return "알 수 없는 값";
  }
}

// Left without a general definition, so read_argument with a type not specialised below does not
// compile. A specialisation supplies the name shown in errors and a matches() test that must
// guarantee get<T>() can convert the value.
template <class T>
struct ArgumentKind;
template <>
struct ArgumentKind<std::string> {
  static constexpr const char* name = "문자열";
  static bool matches(const nlohmann::json& v) { return v.is_string(); }
};
template <>
struct ArgumentKind<double> {
  static constexpr const char* name = "숫자";
  // Integers count as well: 3 is read as 3.0.
  static bool matches(const nlohmann::json& v) { return v.is_number(); }
};
template <>
struct ArgumentKind<bool> {
  static constexpr const char* name = "불리언";
  static bool matches(const nlohmann::json& v) { return v.is_boolean(); }
};
template <>
struct ArgumentKind<nlohmann::json> {
  static constexpr const char* name = "JSON 값";
  // Accepts whatever is not null, so a required JSON argument given as null still fails.
  static bool matches(const nlohmann::json& v) { return !v.is_null(); }
};

}  // namespace detail

// A required argument: absent, null or of another JSON type fails with the argument error.
template <class T>
Result<T> read_argument(const nlohmann::json& args, std::string_view command,
                        std::string_view key) {
  // On a value that is not an object, find() answers end(), so such args read as if the key were
  // absent.
  auto it = args.find(key);
  if (it == args.end()) return fail(argument_error_text(command, key, "값이 없어요."));
  if (!detail::ArgumentKind<T>::matches(*it)) {
    return fail(argument_error_text(command, key,
                                    std::string(detail::ArgumentKind<T>::name) + "여야 하는데 " +
                                        detail::json_kind(*it) + "이에요."));
  }
  return it->template get<T>();
}

// An optional argument: absent and null both mean "not given".
template <class T>
Result<std::optional<T>> read_optional_argument(const nlohmann::json& args,
                                                std::string_view command, std::string_view key) {
  auto it = args.find(key);
  // Null has to be caught here, since read_argument would refuse it.
  if (it == args.end() || it->is_null()) return std::optional<T>();
  auto value = read_argument<T>(args, command, key);
  // A value of the wrong type stays an error and is not treated as "not given".
  if (!value) return value.failure();
  return std::optional<T>(std::move(*value));
}

}  // namespace pomizell::shell
