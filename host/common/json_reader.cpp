/*
 * Scans raw JSON text for faults a parser may not report as wanted, and rewrites or finds lone
 * surrogates. scan_json_text and mark_lone_surrogates share one walk over the text, which tracks
 * only strings, escapes and nesting and leaves the grammar to the parser. holds_lone_surrogate
 * looks for the mark in values already parsed.
 */
#include "common/json_reader.h"

#include <cstdint>

namespace pomizell {
namespace {

bool is_hex(char c) {
  return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F');
}

// The code unit of the escape "\uXXXX" that starts at `at`, or -1.
long escape_unit(std::string_view text, std::size_t at) {
  if (at + 6 > text.size() || text[at] != '\\' || text[at + 1] != 'u') return -1;
  // Checked digit by digit because stol would accept a sign or leading space and throws when it
  // finds no number.
  for (std::size_t i = at + 2; i < at + 6; ++i) {
    if (!is_hex(text[i])) return -1;
  }
  return std::stol(std::string(text.substr(at + 2, 4)), nullptr, 16);
}

bool is_high(long unit) { return unit >= 0xD800 && unit <= 0xDBFF; }
bool is_low(long unit) { return unit >= 0xDC00 && unit <= 0xDFFF; }

// Calls `lone(at)` for the start of every lone surrogate escape inside a string; answers the first
// other fault of the walk.
template <class OnLone>
JsonReadError walk(std::string_view text, int max_depth, OnLone&& lone) {
  int depth = 0;
  bool in_string = false;
  for (std::size_t i = 0; i < text.size(); ++i) {
    const char c = text[i];
    if (c == '\0') return JsonReadError::kNulByte;
    if (in_string) {
      if (c == '"') {
        in_string = false;
      } else if (c == '\\') {
        const long unit = escape_unit(text, i);
        if (unit < 0) {
          ++i;  // a short escape such as \" or \n
          continue;
        }
        if (is_high(unit) && is_low(escape_unit(text, i + 6))) {
          i += 11;
          continue;
        }
        if (is_high(unit) || is_low(unit)) lone(i);
        i += 5;
      }
      continue;
    }
    if (c == '"') {
      in_string = true;
    } else if (c == '[' || c == '{') {
      // Exactly max_depth open brackets pass; one more fails.
      if (++depth > max_depth) return JsonReadError::kTooDeep;
    } else if (c == ']' || c == '}') {
      --depth;
    }
  }
  return JsonReadError::kNone;
}

}  // namespace

JsonReadError scan_json_text(std::string_view text, int max_depth) {
  bool lone = false;
  const JsonReadError fault = walk(text, max_depth, [&](std::size_t) { lone = true; });
  // A NUL byte or too much depth outranks a lone surrogate found earlier in the text.
  if (fault != JsonReadError::kNone) return fault;
  return lone ? JsonReadError::kLoneSurrogate : JsonReadError::kNone;
}

std::string mark_lone_surrogates(std::string_view text) {
  std::string marked;
  marked.reserve(text.size());
  // End of the last escape replaced; text from here on is still to be copied.
  std::size_t copied = 0;
  (void)walk(text, INT32_MAX, [&](std::size_t at) {
    marked.append(text.substr(copied, at - copied));
    // Six characters replace six, so the length stays the same.
    marked.append("\\ufdd0");
    copied = at + 6;
  });
  marked.append(text.substr(copied));
  return marked;
}

bool holds_lone_surrogate(const nlohmann::json& value) {
  // An explicit stack: the value may come from a reader without a depth limit.
  std::vector<const nlohmann::json*> pending{&value};
  while (!pending.empty()) {
    const nlohmann::json* current = pending.back();
    pending.pop_back();
    if (current->is_string()) {
      if (current->get_ref<const std::string&>().find(kLoneSurrogateMark) != std::string::npos) {
        return true;
      }
    } else if (current->is_object()) {
      for (const auto& [key, item] : current->items()) {
        // Object keys can carry the mark as well as values.
        if (key.find(kLoneSurrogateMark) != std::string::npos) return true;
        pending.push_back(&item);
      }
    } else if (current->is_array()) {
      for (const nlohmann::json& item : *current) pending.push_back(&item);
    }
  }
  return false;
}

}  // namespace pomizell
