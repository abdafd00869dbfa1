/*
 * Turns the raw path of a request into the ordered list of table keys to look up. candidate_keys
 * strips one trailing slash, decodes percent escapes to bytes, repairs those bytes to valid UTF-8
 * and only then splits the result into parts, so an escaped slash separates parts just like a
 * plain one. The functions share no state: they read views of their input and return new strings.
 */
#include "assets/asset_path.h"

#include <optional>

namespace pomizell::assets {
namespace {

constexpr std::string_view kReplacement = "\xEF\xBF\xBD";
constexpr std::string_view kPage = "index.html";

std::optional<int> hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return std::nullopt;
}

std::string percent_decode_bytes(std::string_view text) {
  std::string bytes;
  bytes.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    // Both digits must lie inside the text, so the "%4" that ends a path falls through and is
    // copied as it stands.
    if (text[i] == '%' && i + 2 < text.size()) {
      const auto high = hex_value(text[i + 1]);
      const auto low = hex_value(text[i + 2]);
      if (high && low) {
        bytes.push_back(static_cast<char>(*high * 16 + *low));
        i += 2;
        continue;
      }
    }
    bytes.push_back(text[i]);
  }
  return bytes;
}

struct SequenceShape {
  size_t length;      // 0: the lead byte can start no sequence
  unsigned char low;  // allowed range of the second byte
  unsigned char high;
};

// The narrowed second-byte ranges keep out overlong forms (after E0 and F0), surrogates (after ED)
// and values above U+10FFFF (after F4). The ED test has to come before the E1 to EF range, which
// would otherwise accept it with the wider bounds.
SequenceShape shape_of(unsigned char lead) {
  if (lead >= 0xC2 && lead <= 0xDF) return {2, 0x80, 0xBF};
  if (lead == 0xE0) return {3, 0xA0, 0xBF};
  if (lead == 0xED) return {3, 0x80, 0x9F};
  if (lead >= 0xE1 && lead <= 0xEF) return {3, 0x80, 0xBF};
  if (lead == 0xF0) return {4, 0x90, 0xBF};
  if (lead >= 0xF1 && lead <= 0xF3) return {4, 0x80, 0xBF};
  if (lead == 0xF4) return {4, 0x80, 0x8F};
  return {0, 0, 0};
}

// How many bytes from `at` form a valid sequence (its full length) or, when invalid, the length of
// the maximal valid prefix (at least 1), with `valid` telling which.
size_t scan_sequence(std::string_view bytes, size_t at, bool& valid) {
  const auto lead = static_cast<unsigned char>(bytes[at]);
  valid = true;
  if (lead < 0x80) return 1;
  const SequenceShape shape = shape_of(lead);
  valid = false;
  if (shape.length == 0) return 1;
  size_t taken = 1;
  for (; taken < shape.length; ++taken) {
    if (at + taken >= bytes.size()) return taken;
    const auto c = static_cast<unsigned char>(bytes[at + taken]);
    const unsigned char low = taken == 1 ? shape.low : 0x80;
    const unsigned char high = taken == 1 ? shape.high : 0xBF;
    // The refused byte is not counted, so the caller scans it again as a possible lead byte.
    if (c < low || c > high) return taken;
  }
  valid = true;
  return taken;
}

void append_part(std::string& key, std::string_view part) {
  if (part.empty() || part == ".") return;
  key.push_back('/');
  key.append(part);
}

}  // namespace

std::string utf8_with_replacement(std::string_view bytes) {
  std::string text;
  text.reserve(bytes.size());
  size_t at = 0;
  while (at < bytes.size()) {
    bool valid = false;
    const size_t taken = scan_sequence(bytes, at, valid);
    if (valid) {
      text.append(bytes.substr(at, taken));
    } else {
      text.append(kReplacement);
    }
    at += taken;
  }
  return text;
}

std::string percent_decode_utf8(std::string_view text) {
  return utf8_with_replacement(percent_decode_bytes(text));
}

std::string asset_key(std::string_view candidate) {
  std::string key;
  size_t start = 0;
  // The loop runs one step past the last character so that the final part, which has no separator
  // after it, is added too.
  for (size_t i = 0; i <= candidate.size(); ++i) {
    if (i == candidate.size() || candidate[i] == '/' || candidate[i] == '\\') {
      append_part(key, candidate.substr(start, i - start));
      start = i + 1;
    }
  }
  if (key.empty()) key = "/";
  return key;
}

std::vector<std::string> candidate_keys(std::string_view request_path) {
  // One slash at most is removed, and before decoding, so a trailing "%2F" is still there
  // afterwards. "//" becomes "/", which loses its front slash below and yields the key "/", not
  // the page.
  if (request_path.ends_with('/')) request_path.remove_suffix(1);
  std::string path = percent_decode_utf8(request_path);
  if (path.empty()) {
    path = kPage;
  } else if (path.front() == '/') {
    path.erase(0, 1);
  }
  return {asset_key(path), asset_key(path + ".html"), asset_key(path + "/index.html"),
          asset_key(kPage)};
}

}  // namespace pomizell::assets
