/*
 * Loads a JSON test file by reading its bytes whole, replacing lone surrogate escapes in the raw
 * text, and only then parsing, since the parser would throw on them; a file that cannot be opened
 * throws too.
 */
#include "wpt_data.h"

#include <cctype>
#include <fstream>
#include <sstream>
#include <stdexcept>

namespace pomizell::url::testing {
namespace {

bool is_escape_in_range(const std::string& text, size_t i, char low, char high) {
  if (i + 6 > text.size() || text[i] != '\\' || text[i + 1] != 'u') return false;
  const char d = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 2])));
  const char e = static_cast<char>(std::toupper(static_cast<unsigned char>(text[i + 3])));
  return d == 'D' && e >= low && e <= high;
}

std::string replace_lone_surrogates(const std::string& text) {
  std::string out;
  out.reserve(text.size());
  for (size_t i = 0; i < text.size(); ++i) {
    if (text[i] == '\\' && i + 1 < text.size() && text[i + 1] == '\\') {
      out += "\\\\";
      ++i;
      continue;
    }
    if (is_escape_in_range(text, i, '8', 'B')) {
      if (is_escape_in_range(text, i + 6, 'C', 'F')) {
        // A high escape followed by a low one is a valid pair: its 12 characters stay, and 11 plus
        // the loop's own increment skips them.
        out.append(text, i, 12);
        i += 11;
      } else {
        out += "\\uFFFD";
        i += 5;
      }
      continue;
    }
    if (is_escape_in_range(text, i, 'C', 'F')) {
      out += "\\uFFFD";
      i += 5;
      continue;
    }
    out.push_back(text[i]);
  }
  return out;
}

}  // namespace

nlohmann::json load_wpt_file(const std::string& name) {
  const std::string path = std::string(POMIZELL_URL_TEST_DATA_DIR) + "/" + name;
  std::ifstream file(path, std::ios::binary);
  if (!file) throw std::runtime_error("cannot open " + path);
  std::stringstream content;
  content << file.rdbuf();
  return nlohmann::json::parse(replace_lone_surrogates(content.str()));
}

}  // namespace pomizell::url::testing
