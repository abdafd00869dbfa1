/*
 * Checks decoding, key building and the order of candidates with tables of inputs and expected
 * results. The tests compare with EXPECT_EQ, so a mismatch does not stop the cases after it, and
 * they print the input to tell which case failed.
 */
#include "assets/asset_path.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pomizell::assets {
namespace {

struct DecodeCase {
  std::string input;
  std::string decoded;
};

// The number of replacements shows where scanning resumes. In "%ED%8F" the second byte is allowed
// and the text just ends, so both bytes become one replacement. In "%ED%A0%80" the byte A0 is
// refused after ED, then A0 and 80 are each scanned as lead bytes and start nothing, which makes
// three.
TEST(PercentDecodeUtf8, DecodesEscapesAndReplacesInvalidUtf8) {
  const std::vector<DecodeCase> cases = {
      {"plain/path.js", "plain/path.js"},
      {"%ED%8F%AC%EB%AF%B8", "포미"},
      {"%ed%8f%ac", "포"},
      {"a%20b", "a b"},
      {"%2e%2e/x", "../x"},
      {"%5Cx", "\\x"},
      {"100%", "100%"},                        // no digits after "%"
      {"%4", "%4"},                            // one digit only
      {"%zz%41", "%zzA"},                      // not hex, then a valid escape
      {"%FF", "\xEF\xBF\xBD"},                 // a byte that starts no sequence
      {"%ED%8F", "\xEF\xBF\xBD"},              // a cut-off sequence is one replacement
      {"%C0%AF", "\xEF\xBF\xBD\xEF\xBF\xBD"},  // overlong form: two replacements
      {"%ED%A0%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // a surrogate
      {"\xF0\x9F\x90\xB1", "\xF0\x9F\x90\xB1"},               // raw four-byte sequence stays
      {"%F4%90%80%80", "\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD\xEF\xBF\xBD"},  // above U+10FFFF
  };
  for (const auto& c : cases) {
    EXPECT_EQ(percent_decode_utf8(c.input), c.decoded) << c.input;
  }
}

struct KeyCase {
  std::string candidate;
  std::string key;
};

// Only a part that is exactly "." is dropped, so "..." is kept as an ordinary name. Input with no
// parts left still gives "/", so a key is never empty.
TEST(AssetKey, NormalisesSeparatorsAndDotParts) {
  const std::vector<KeyCase> cases = {
      {"index.html", "/index.html"},
      {"assets/index-a.js", "/assets/index-a.js"},
      {"assets\\index-a.js", "/assets/index-a.js"},
      {"//assets///index-a.js", "/assets/index-a.js"},
      {"./assets/./index-a.js", "/assets/index-a.js"},
      {"assets/../index.html", "/assets/../index.html"},
      {"..\\Galmuri9.ttf", "/../Galmuri9.ttf"},
      {"...", "/..."},
      {"", "/"},
      {"./", "/"},
  };
  for (const auto& c : cases) EXPECT_EQ(asset_key(c.candidate), c.key) << c.candidate;
}

struct CandidateCase {
  std::string request;
  std::vector<std::string> keys;
};

// The page key is added without looking for duplicates, so "/" lists "/index.html" first and last.
// For "//" one slash is stripped at each end, and the empty rest reaches "/index.html" only as its
// third key.
TEST(CandidateKeys, TriesThePathThenHtmlThenIndexThenThePage) {
  const std::vector<CandidateCase> cases = {
      {"/", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"", {"/index.html", "/index.html.html", "/index.html/index.html", "/index.html"}},
      {"/about", {"/about", "/about.html", "/about/index.html", "/index.html"}},
      {"/about/", {"/about", "/about.html", "/about/index.html", "/index.html"}},
      {"//", {"/", "/.html", "/index.html", "/index.html"}},
      {"/%ED%8F%AC", {"/포", "/포.html", "/포/index.html", "/index.html"}},
  };
  for (const auto& c : cases) EXPECT_EQ(candidate_keys(c.request), c.keys) << c.request;
}

}  // namespace
}  // namespace pomizell::assets
