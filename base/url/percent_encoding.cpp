#include "url/percent_encoding.h"

#include <cstdint>
#include <cstring>
#include <string_view>

namespace pomizell::url {
namespace {

constexpr std::string_view kFragmentExtra = " \"<>`";
constexpr std::string_view kQueryExtra = " \"#<>";
constexpr std::string_view kPathExtra = "?^`{}";
constexpr std::string_view kUserinfoExtra = "/:;=@[\\]|";
constexpr std::string_view kComponentExtra = "$%&+,";
constexpr std::string_view kFormExtra = "!'()~";

bool contains(std::string_view set, unsigned char byte) {
  return set.find(static_cast<char>(byte)) != std::string_view::npos;
}

int hex_value(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Length of the valid UTF-8 sequence that starts at text[i], or 0 when none starts there.
size_t valid_sequence_length(std::string_view text, size_t i) {
  const auto byte = [&](size_t k) { return static_cast<unsigned char>(text[k]); };
  const unsigned char lead = byte(i);
  if (lead < 0x80) return 1;
  size_t length = 0;
  unsigned char low = 0x80;
  unsigned char high = 0xBF;
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3;
    if (lead == 0xE0) low = 0xA0;
    if (lead == 0xED) high = 0x9F;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4;
    if (lead == 0xF0) low = 0x90;
    if (lead == 0xF4) high = 0x8F;
  } else {
    return 0;
  }
  for (size_t k = 1; k < length; ++k) {
    if (i + k >= text.size()) return 0;
    const unsigned char next = byte(i + k);
    const unsigned char min = k == 1 ? low : 0x80;
    const unsigned char max = k == 1 ? high : 0xBF;
    if (next < min || next > max) return 0;
  }
  return length;
}

// How many bytes of a broken sequence at text[i] form one maximal subpart (one U+FFFD).
size_t broken_subpart_length(std::string_view text, size_t i) {
  const unsigned char lead = static_cast<unsigned char>(text[i]);
  size_t length = lead >= 0xF0 ? 4 : lead >= 0xE0 ? 3 : 2;
  if (lead < 0xC2 || lead > 0xF4) return 1;
  size_t taken = 1;
  while (taken < length && i + taken < text.size()) {
    const unsigned char next = static_cast<unsigned char>(text[i + taken]);
    unsigned char min = 0x80;
    unsigned char max = 0xBF;
    if (taken == 1) {
      if (lead == 0xE0) min = 0xA0;
      if (lead == 0xED) max = 0x9F;
      if (lead == 0xF0) min = 0x90;
      if (lead == 0xF4) max = 0x8F;
    }
    if (next < min || next > max) break;
    ++taken;
  }
  return taken;
}

}  // namespace

bool in_encode_set(unsigned char byte, EncodeSet set) {
  if (byte < 0x20 || byte > 0x7E) return true;
  switch (set) {
    case EncodeSet::kC0Control:
      return false;
    case EncodeSet::kFragment:
      return contains(kFragmentExtra, byte);
    case EncodeSet::kQuery:
      return contains(kQueryExtra, byte);
    case EncodeSet::kSpecialQuery:
      return byte == '\'' || contains(kQueryExtra, byte);
    case EncodeSet::kPath:
      return contains(kQueryExtra, byte) || contains(kPathExtra, byte);
    case EncodeSet::kUserinfo:
      return in_encode_set(byte, EncodeSet::kPath) || contains(kUserinfoExtra, byte);
    case EncodeSet::kComponent:
      return in_encode_set(byte, EncodeSet::kUserinfo) || contains(kComponentExtra, byte);
    case EncodeSet::kFormUrlencoded:
      return in_encode_set(byte, EncodeSet::kComponent) || contains(kFormExtra, byte);
  }
  return true;
}

void append_encoded(std::string& out, unsigned char byte, EncodeSet set) {
  if (!in_encode_set(byte, set)) {
    out.push_back(static_cast<char>(byte));
    return;
  }
  constexpr char kHex[] = "0123456789ABCDEF";
  out.push_back('%');
  out.push_back(kHex[byte >> 4]);
  out.push_back(kHex[byte & 0x0F]);
}

std::string percent_encode(std::string_view text, EncodeSet set) {
  std::string out;
  out.reserve(text.size());
  for (char c : text) append_encoded(out, static_cast<unsigned char>(c), set);
  return out;
}

std::string percent_decode(std::string_view text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '%' && i + 2 < text.size() && hex_value(text[i + 1]) >= 0 &&
        hex_value(text[i + 2]) >= 0) {
      out.push_back(static_cast<char>(hex_value(text[i + 1]) * 16 + hex_value(text[i + 2])));
      i += 2;
    } else {
      out.push_back(text[i]);
    }
  }
  return out;
}

size_t valid_utf8_prefix(std::string_view bytes) {
  size_t i = 0;
  while (i < bytes.size()) {
    // Eight ASCII bytes at a time, the common case of server answers and URLs.
    uint64_t eight = 0;
    if (i + sizeof eight <= bytes.size()) {
      std::memcpy(&eight, bytes.data() + i, sizeof eight);
      if ((eight & 0x8080808080808080u) == 0) {
        i += sizeof eight;
        continue;
      }
    }
    const size_t length = valid_sequence_length(bytes, i);
    if (length == 0) break;
    i += length;
  }
  return i;
}

std::string to_valid_utf8(std::string_view bytes) {
  std::string out;
  out.reserve(bytes.size());
  for (;;) {
    const size_t valid = valid_utf8_prefix(bytes);
    out.append(bytes.substr(0, valid));
    if (valid == bytes.size()) return out;
    out.append("\xEF\xBF\xBD");
    bytes.remove_prefix(valid + broken_subpart_length(bytes, valid));
  }
}

std::string make_valid_utf8(std::string bytes) {
  if (valid_utf8_prefix(bytes) == bytes.size()) return bytes;
  return to_valid_utf8(bytes);
}

bool is_ascii_alpha(char c) { return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z'); }
bool is_ascii_digit(char c) { return c >= '0' && c <= '9'; }
bool is_ascii_hex_digit(char c) { return hex_value(c) >= 0; }
char ascii_lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace pomizell::url
