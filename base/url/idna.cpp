#include "url/idna.h"

#include <idn2.h>

#include <memory>
#include <vector>

#include "url/percent_encoding.h"

namespace pomizell::url {
namespace {

struct Idn2Free {
  void operator()(char* p) const { idn2_free(p); }
};
using Idn2String = std::unique_ptr<char, Idn2Free>;

// The label separators of UTS #46: full stop, ideographic full stop, fullwidth full stop and
// halfwidth ideographic full stop.
constexpr std::string_view kDotVariants[] = {"\xE3\x80\x82", "\xEF\xBC\x8E", "\xEF\xBD\xA1"};

std::vector<std::string_view> split_labels(std::string_view domain) {
  std::vector<std::string_view> labels;
  size_t start = 0;
  size_t i = 0;
  while (i < domain.size()) {
    size_t separator = 0;
    if (domain[i] == '.') {
      separator = 1;
    } else {
      for (std::string_view dot : kDotVariants) {
        if (domain.substr(i, dot.size()) == dot) separator = dot.size();
      }
    }
    if (separator == 0) {
      ++i;
      continue;
    }
    labels.push_back(domain.substr(start, i - start));
    i += separator;
    start = i;
  }
  labels.push_back(domain.substr(start));
  return labels;
}

bool is_ascii(std::string_view text) {
  for (char c : text) {
    if (static_cast<unsigned char>(c) >= 0x80) return false;
  }
  return true;
}

bool starts_with_ace_prefix(std::string_view label) {
  return label.size() >= 4 && ascii_lower(label[0]) == 'x' && ascii_lower(label[1]) == 'n' &&
         label[2] == '-' && label[3] == '-';
}

std::string ascii_lowercase(std::string_view text) {
  std::string out(text);
  for (char& c : out) c = ascii_lower(c);
  return out;
}

std::optional<std::string> label_to_ascii(std::string_view label) {
  if (label.empty()) return std::string();
  if (is_ascii(label) && !starts_with_ace_prefix(label)) return ascii_lowercase(label);
  // A NUL is a forbidden domain code point anyway, and it would end the C string early.
  if (label.find('\0') != std::string_view::npos) return std::nullopt;
  const std::string input(label);
  char* raw = nullptr;
  const int rc = idn2_to_ascii_8z(input.c_str(), &raw, IDN2_NONTRANSITIONAL | IDN2_NFC_INPUT);
  Idn2String output(raw);
  if (rc != IDN2_OK || !output) return std::nullopt;
  return std::string(output.get());
}

}  // namespace

std::optional<std::string> domain_to_ascii(std::string_view domain) {
  std::string result;
  bool first = true;
  for (std::string_view label : split_labels(domain)) {
    std::optional<std::string> ascii = label_to_ascii(label);
    if (!ascii) return std::nullopt;
    if (!first) result.push_back('.');
    result += *ascii;
    first = false;
  }
  if (result.empty()) return std::nullopt;
  return result;
}

}  // namespace pomizell::url
