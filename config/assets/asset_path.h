// How a request path of the app's local origin turns into the table keys tried for it.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace pomizell::assets {

// Decodes %XX escapes (a "%" not followed by two hex digits stays as it is) and reads the bytes as
// UTF-8, each invalid sequence replaced by U+FFFD.
std::string percent_decode_utf8(std::string_view text);

// Replaces every maximal invalid UTF-8 subpart with U+FFFD.
std::string utf8_with_replacement(std::string_view bytes);

// "/" and "\" separate parts; empty and "." parts are dropped; ".." parts stay, so such a key
// matches no entry. The parts are joined with "/" behind a leading "/".
std::string asset_key(std::string_view candidate);

// The keys to try for a request path, in order: the path itself, with ".html", with
// "/index.html", and the page "index.html".
std::vector<std::string> candidate_keys(std::string_view request_path);

}  // namespace pomizell::assets
