// Reading JSON text that comes from outside the program (a page, a file, the server). The text is
// read whole (a NUL byte is refused, not taken as its end), its nesting is checked against a small
// limit before anything recurses over it, and a key given twice in one object is refused. Pure
// functions; safe from any thread.
#pragma once

#include <cstddef>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include <nlohmann/json.hpp>

namespace pomizell {

// Deep enough for every record the program reads; far from what a recursive walk can overflow.
inline constexpr int kMaxJsonDepth = 64;

// A lone surrogate escape (for example "\ud800" without its pair) is no character. Where a reader
// wants to name the value that holds one, it is read as this noncharacter instead.
inline constexpr std::string_view kLoneSurrogateMark = "\xEF\xB7\x90";  // U+FDD0

enum class JsonReadError {
  kNone,
  kNotJson,
  kTooDeep,
  kNulByte,
  kRepeatedKey,
  kLoneSurrogate,
};

struct JsonReadOptions {
  int max_depth = kMaxJsonDepth;
  bool refuse_repeated_keys = true;
  // Off: a lone surrogate fails the read. On: it reads as kLoneSurrogateMark.
  bool mark_lone_surrogates = false;
};

template <class JsonType>
struct JsonRead {
  std::optional<JsonType> value;
  JsonReadError error = JsonReadError::kNone;
  bool ok() const { return value.has_value(); }
};

// The first fault of the text that the parser itself would not stop before recursing or that it
// would let pass: a NUL byte, nesting deeper than the limit, a lone surrogate escape. Walks the
// text once, without recursion. kNone says nothing about the rest of the grammar.
JsonReadError scan_json_text(std::string_view text, int max_depth);

// The text with every lone surrogate escape replaced by the escape of kLoneSurrogateMark.
std::string mark_lone_surrogates(std::string_view text);

// Whether a string anywhere in the value holds kLoneSurrogateMark.
bool holds_lone_surrogate(const nlohmann::json& value);

template <class JsonType = nlohmann::json>
JsonRead<JsonType> read_json(std::string_view text, const JsonReadOptions& options = {}) {
  JsonReadError fault = scan_json_text(text, options.max_depth);
  std::string marked;
  if (fault == JsonReadError::kLoneSurrogate && options.mark_lone_surrogates) {
    marked = mark_lone_surrogates(text);
    text = marked;
    fault = JsonReadError::kNone;
  }
  if (fault != JsonReadError::kNone) return {std::nullopt, fault};

  bool repeated = false;
  std::vector<std::vector<std::string>> keys_by_depth;
  typename JsonType::parser_callback_t callback =
      [&](int depth, typename JsonType::parse_event_t event, JsonType& parsed) {
        if (!options.refuse_repeated_keys || repeated) return true;
        const auto level = static_cast<std::size_t>(depth);
        if (event == JsonType::parse_event_t::object_start) {
          if (keys_by_depth.size() <= level) keys_by_depth.resize(level + 1);
          keys_by_depth[level].clear();
        } else if (event == JsonType::parse_event_t::key && level >= 1 && parsed.is_string()) {
          std::vector<std::string>& keys = keys_by_depth[level - 1];
          const auto& key = parsed.template get_ref<const std::string&>();
          for (const std::string& seen : keys) repeated = repeated || seen == key;
          keys.push_back(key);
        }
        return true;
      };
  JsonType value = JsonType::parse(text.begin(), text.end(), callback, false);
  if (value.is_discarded()) return {std::nullopt, JsonReadError::kNotJson};
  if (repeated) return {std::nullopt, JsonReadError::kRepeatedKey};
  return {std::move(value), JsonReadError::kNone};
}

}  // namespace pomizell
