// Percent-encode sets, percent-decoding and the UTF-8 clean-up the URL parser relies on.
#pragma once

#include <string>
#include <string_view>

namespace pomizell::url {

enum class EncodeSet {
  kC0Control,
  kFragment,
  kQuery,
  kSpecialQuery,
  kPath,
  kUserinfo,
  kComponent,
  kFormUrlencoded,
};

// True when the byte must be written as %XX in the given set. Every byte >= 0x80 is in every set,
// so encoding a UTF-8 text byte by byte encodes each code point as its UTF-8 bytes.
bool in_encode_set(unsigned char byte, EncodeSet set);

// Appends the byte to out, percent-encoded when it belongs to the set.
void append_encoded(std::string& out, unsigned char byte, EncodeSet set);
std::string percent_encode(std::string_view text, EncodeSet set);

// Replaces every %XX (hex digits, either case) by its byte and leaves every other byte as it is.
std::string percent_decode(std::string_view text);

// The text with each invalid UTF-8 sequence replaced by U+FFFD (maximal-subpart rule).
std::string to_valid_utf8(std::string_view bytes);
// The same for a text given up by its owner: itself, without a copy, when it is valid already.
std::string make_valid_utf8(std::string bytes);
// The length of the longest start of `bytes` that is valid UTF-8.
size_t valid_utf8_prefix(std::string_view bytes);

bool is_ascii_alpha(char c);
bool is_ascii_digit(char c);
bool is_ascii_hex_digit(char c);
char ascii_lower(char c);

}  // namespace pomizell::url
