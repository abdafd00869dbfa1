/*
 * Runs read_json over a table of texts, each with the error it should give, and then with its
 * options changed: repeated keys let through, and lone surrogates marked instead of refused.
 */
#include "common/json_reader.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace pomizell {
namespace {

// nested(3) is "[[[]]]", which is valid JSON, so a refusal can only come from the depth.
std::string nested(int depth) {
  return std::string(static_cast<std::size_t>(depth), '[') +
         std::string(static_cast<std::size_t>(depth), ']');
}

struct ReadCase {
  std::string name;
  std::string text;
  JsonReadError expected;
};

TEST(JsonReader, RefusesWhatWouldRecurseOrHideAFault) {
  // The NUL texts pass their length, since a plain literal would be cut at the NUL: 7 characters,
  // the NUL and 7 more make 15. The 65 open braces are broken JSON too, but the scan runs before
  // the parser, so kTooDeep is the answer.
  const std::vector<ReadCase> cases = {
      {"ten levels", nested(10), JsonReadError::kNone},
      {"the limit", nested(kMaxJsonDepth), JsonReadError::kNone},
      {"one past the limit", nested(kMaxJsonDepth + 1), JsonReadError::kTooDeep},
      {"a hundred thousand levels", nested(100'000), JsonReadError::kTooDeep},
      {"objects count as levels", std::string(65, '{'), JsonReadError::kTooDeep},
      {"brackets inside strings do not count", "[\"" + std::string(100, '[') + "\"]",
       JsonReadError::kNone},
      {"an escaped quote keeps the string open", R"(["\"[[[[", 1])", JsonReadError::kNone},
      {"a NUL byte", std::string("{\"a\":1}\0{\"b\":2}", 15), JsonReadError::kNulByte},
      {"a NUL byte inside a string", std::string("[\"a\0b\"]", 7), JsonReadError::kNulByte},
      {"an escaped NUL is a character", R"(["a\u0000b"])", JsonReadError::kNone},
      {"a key given twice", R"({"command":"a","command":"b"})", JsonReadError::kRepeatedKey},
      {"a key given twice deep inside", R"({"a":[{"k":1,"k":2}]})", JsonReadError::kRepeatedKey},
      {"one key in two objects", R"([{"k":1},{"k":2}])", JsonReadError::kNone},
      {"a lone high surrogate", R"(["\ud800"])", JsonReadError::kLoneSurrogate},
      {"a lone low surrogate", R"(["\udc00x"])", JsonReadError::kLoneSurrogate},
      {"a surrogate pair", R"(["\ud83d\ude00"])", JsonReadError::kNone},
      {"broken text", R"({"a":)", JsonReadError::kNotJson},
  };
  for (const ReadCase& test : cases) {
    const JsonRead<nlohmann::json> read = read_json(test.text);
    EXPECT_EQ(read.error, test.expected) << test.name;
    EXPECT_EQ(read.ok(), test.expected == JsonReadError::kNone) << test.name;
  }
}

TEST(JsonReader, RepeatedKeysCanBeLeftToTheLastOne) {
  // With the check off both keys reach the parser, which keeps the later value.
  const auto read = read_json(R"({"k":1,"k":2})", {.refuse_repeated_keys = false});
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value->at("k"), 2);
}

TEST(JsonReader, MarksLoneSurrogatesWhereTheReaderAsks) {
  const auto read = read_json(R"({"a":"x\ud800y","b":"\ud83d\ude00","c":["\udfff"]})",
                              {.mark_lone_surrogates = true});
  ASSERT_TRUE(read.ok());
  EXPECT_EQ(read.value->at("a"), "x" + std::string(kLoneSurrogateMark) + "y");
  // A proper pair is one character, here four bytes of UTF-8, and must come through unmarked.
  EXPECT_EQ(read.value->at("b"), "\xF0\x9F\x98\x80");
  EXPECT_FALSE(holds_lone_surrogate(read.value->at("b")));
  // The mark sits in an array element, so the search has to descend into containers.
  EXPECT_TRUE(holds_lone_surrogate(read.value->at("c")));
  EXPECT_TRUE(holds_lone_surrogate(*read.value));
}

}  // namespace
}  // namespace pomizell
