// The layout file as text: which files give which store, and the file the next save writes.
#include <map>
#include <optional>
#include <string>
#include <vector>

#include <gmock/gmock.h>
#include <gtest/gtest.h>

#include "layout/layout_store_reader.h"
#include "layout/layout_store_writer.h"
#include "layout/tests/layout_test_support.h"

namespace pomizell::layout {
namespace {

using namespace testing_support;
using Entries = std::map<std::string, WindowLayout>;

// What every case saves after reading: "main" at (10, 20), 300 x 200, open, always-on-top kept.
constexpr char kMainOnlyFile[] = R"({
  "version": 2,
  "windows": {
    "main": {
      "x": 10,
      "y": 20,
      "width": 300,
      "height": 200,
      "open": true,
      "alwaysOnTop": false
    }
  }
})";

// Builds the expected text by hand, without calling layout_store_text, so a change in the writer's
// key order or indentation shows up as a mismatch. The label goes in unescaped, so callers must
// pass labels that need no JSON escaping.
std::string entry_text(const std::string& label, const WindowLayout& l) {
  auto flag = [](bool b) { return b ? "true" : "false"; };
  return "    \"" + label + "\": {\n      \"x\": " + std::to_string(l.x) +
         ",\n      \"y\": " + std::to_string(l.y) +
         ",\n      \"width\": " + std::to_string(l.width) +
         ",\n      \"height\": " + std::to_string(l.height) + ",\n      \"open\": " + flag(l.open) +
         ",\n      \"alwaysOnTop\": " + flag(l.always_on_top) + "\n    }";
}

// The file holding these entries, in the order given.
std::string file_text(const std::vector<std::pair<std::string, WindowLayout>>& entries) {
  // The version is fixed at 2 because a save writes 2 whatever the file read had: the cases for
  // versions 0, 1 and 255 all expect this header.
  std::string text = "{\n  \"version\": 2,\n  \"windows\": {\n";
  for (std::size_t i = 0; i < entries.size(); ++i) {
    text += entry_text(entries[i].first, entries[i].second);
    // The comma stands between entries and not after the last: with two entries, i = 0 adds ",\n"
    // and i = 1 adds "\n". An empty list would leave the braces on separate lines, unlike the
    // writer's "{}", so this helper needs at least one entry.
    text += i + 1 < entries.size() ? ",\n" : "\n";
  }
  return text + "  }\n}";
}

// These values repeat the arguments of the save in the parameterised test and the text of
// kMainOnlyFile. A change to one of the three must be made in the others too.
const WindowLayout kSavedMain{10, 20, 300, 200, true, false};
// The size is the smallest the reader keeps, since a width of 219 or a height of 179 is dropped,
// so a case that expects this entry also holds the lower bounds in place.
const WindowLayout kSticky{-5, -7, 220, 180, true, false};

// The version is pasted in as raw JSON, which lets a case pass "2.0", "-1" or a quoted "2" as
// easily as a plain number. The spacing differs from the writer's, so a matching file after the
// save proves it was written anew.
std::string sticky_file(const std::string& version) {
  return R"({"version": )" + version +
         R"(, "windows": {"sticky-a": {"x": -5, "y": -7, "width": 220, "height": 180,
            "open": true, "alwaysOnTop": false}}})";
}

// A store with one "main" entry whose x value is given as text.
std::string main_with_x(const std::string& x) {
  // The stored flag is true so that the next save tells whether the entry was read: an accepted
  // entry passes true on to the new file, while a refused one leaves false, as in kMainOnlyFile.
  return R"({"version": 2, "windows": {"main": {"x": )" + x +
         R"(, "y": 2, "width": 300, "height": 200, "open": false, "alwaysOnTop": true}}})";
}

// The cases fill this by position, so the order of the fields matters. The store is what loading
// must give, and after_save is the whole file, byte for byte, once "main" has been saved over it.
struct FileCase {
  const char* name;
  // An absent value means that no file is written before the load, which is a different case from
  // an empty string, where a file of zero bytes exists.
  std::optional<std::string> file;
  Entries store;
  std::string after_save;
};

// A store whose unknown key nests lists so deep that the whole value is `depth` levels deep.
std::string store_nested(int depth) {
  // A depth of 64 gives 63 lists, and 1 + 63 = 64 is still accepted, while 65 gives an empty
  // store. The windows part reaches just three levels, so the lists alone decide the depth.
  const int lists = depth - 1;  // the store itself is the first level
  return R"({"version":2,"extra":)" + std::string(lists, '[') + std::string(lists, ']') +
         R"(,"windows":{"sticky-a":{"x":-5,"y":-7,"width":220,"height":180,"open":true,
            "alwaysOnTop":false}}})";
}

// A file that breaks the format in one place gives an empty store, not a partial one: when "main"
// lacks its open field, the sound "sticky-a" is lost as well, and the next save writes "main"
// alone. An entry that is well formed but out of bounds, such as the one 5000 wide, is dropped by
// itself and its neighbours stay.
std::vector<FileCase> file_cases() {
  // "main" comes first here even where the file read held just "sticky-a" and the save added
  // "main" afterwards.
  const std::string main_and_sticky = file_text({{"main", kSavedMain}, {"sticky-a", kSticky}});
  // Numbers are judged by how they are written as well as by their value: 10.0 and 1e1 are refused
  // for x although both equal 10. The version must be a whole number from 0 to 255, and x must fit
  // 32 signed bits. A repeated key is refused inside an entry and at the top level, even with
  // equal values, but a repeated label is allowed and its last entry counts.
  return {
      {"nested 64 deep", store_nested(64), {{"sticky-a", kSticky}}, main_and_sticky},
      {"nested 65 deep", store_nested(65), {}, kMainOnlyFile},
      {"nested 100000 deep", store_nested(100000), {}, kMainOnlyFile},
      {"no file", std::nullopt, {}, kMainOnlyFile},
      {"empty file", "", {}, kMainOnlyFile},
      {"not JSON", "window layouts", {}, kMainOnlyFile},
      {"a valid file keeps its other entries and the stored always-on-top flag",
       R"({"version":2,"windows":{"main":{"x":1,"y":2,"width":300,"height":200,"open":false,
          "alwaysOnTop":true},"sticky-a":{"x":-5,"y":-7,"width":220,"height":180,"open":true,
          "alwaysOnTop":false}}})",
       {{"main", {1, 2, 300, 200, false, true}}, {"sticky-a", kSticky}},
       file_text({{"main", {10, 20, 300, 200, true, true}}, {"sticky-a", kSticky}})},
      {"version 1 is read and written as 2",
       sticky_file("1"),
       {{"sticky-a", kSticky}},
       main_and_sticky},
      {"version 0", sticky_file("0"), {{"sticky-a", kSticky}}, main_and_sticky},
      {"version 255", sticky_file("255"), {{"sticky-a", kSticky}}, main_and_sticky},
      {"version 256", sticky_file("256"), {}, kMainOnlyFile},
      {"version -1", sticky_file("-1"), {}, kMainOnlyFile},
      {"version 2.0", sticky_file("2.0"), {}, kMainOnlyFile},
      {"version as text", sticky_file("\"2\""), {}, kMainOnlyFile},
      {"empty windows map", R"({"version": 7, "windows": {}})", {}, kMainOnlyFile},
      {"white space around the value",
       " \t\r\n" + sticky_file("2") + "\r\n\t ",
       {{"sticky-a", kSticky}},
       main_and_sticky},
      {"a stray character after the closing brace", sticky_file("2") + "x", {}, kMainOnlyFile},
      {"a second closing brace", sticky_file("2") + "}", {}, kMainOnlyFile},
      {"a byte order mark", "\xEF\xBB\xBF" + sticky_file("2"), {}, kMainOnlyFile},
      {"a comment", "/* layouts */" + sticky_file("2"), {}, kMainOnlyFile},
      {"x with a fraction", main_with_x("10.5"), {}, kMainOnlyFile},
      {"x with a zero fraction", main_with_x("10.0"), {}, kMainOnlyFile},
      {"x with an exponent", main_with_x("1e1"), {}, kMainOnlyFile},
      {"x as text", main_with_x("\"10\""), {}, kMainOnlyFile},
      {"x null", main_with_x("null"), {}, kMainOnlyFile},
      {"x true", main_with_x("true"), {}, kMainOnlyFile},
      {"x at the lowest 32-bit value",
       main_with_x("-2147483648"),
       {{"main", {INT32_MIN, 2, 300, 200, false, true}}},
       file_text({{"main", {10, 20, 300, 200, true, true}}})},
      {"x below the 32-bit range", main_with_x("-2147483649"), {}, kMainOnlyFile},
      {"x above the 32-bit range", main_with_x("2147483648"), {}, kMainOnlyFile},
      {"x above the 64-bit range", main_with_x("18446744073709551616"), {}, kMainOnlyFile},
      {"negative width",
       R"({"version":2,"windows":{"main":{"x":1,"y":2,"width":-1,"height":200,"open":false,
          "alwaysOnTop":false}}})",
       {},
       kMainOnlyFile},
      {"width above the 32-bit range",
       R"({"version":2,"windows":{"main":{"x":1,"y":2,"width":4294967296,"height":200,
          "open":false,"alwaysOnTop":false}}})",
       {},
       kMainOnlyFile},
      {"open as a number",
       R"({"version":2,"windows":{"main":{"x":1,"y":2,"width":300,"height":200,"open":1,
          "alwaysOnTop":false}}})",
       {},
       kMainOnlyFile},
      {"an entry lacking open",
       R"({"version":2,"windows":{"main":{"x":1,"y":2,"width":300,"height":200,
          "alwaysOnTop":false},"sticky-a":{"x":-5,"y":-7,"width":220,"height":180,"open":true,
          "alwaysOnTop":false}}})",
       {},
       kMainOnlyFile},
      {"a key given twice in an entry",
       R"({"version":2,"windows":{"sticky-a":{"x":-5,"x":-5,"y":-7,"width":220,"height":180,
          "open":true,"alwaysOnTop":false}}})",
       {},
       kMainOnlyFile},
      {"version given twice", R"({"version":2,"version":2,"windows":{}})", {}, kMainOnlyFile},
      {"windows given twice", R"({"version":2,"windows":{},"windows":{}})", {}, kMainOnlyFile},
      {"an unknown key given twice",
       R"({"version":2,"windows":{},"extra":1,"extra":1})",
       {},
       kMainOnlyFile},
      {"a label given twice: the later entry wins",
       R"({"version":2,"windows":{"sticky-a":{"x":1,"y":1,"width":500,"height":500,"open":false,
          "alwaysOnTop":true},"sticky-a":{"x":-5,"y":-7,"width":220,"height":180,"open":true,
          "alwaysOnTop":false}}})",
       {{"sticky-a", kSticky}},
       main_and_sticky},
      {"no version", R"({"windows":{}})", {}, kMainOnlyFile},
      {"no windows", R"({"version":2})", {}, kMainOnlyFile},
      {"windows null", R"({"version":2,"windows":null})", {}, kMainOnlyFile},
      {"windows as a list", R"({"version":2,"windows":[]})", {}, kMainOnlyFile},
      {"an entry as a list",
       R"({"version":2,"windows":{"main":[1,2,300,200,true,false]}})",
       {},
       kMainOnlyFile},
      {"a list at the top", R"([{"version":2,"windows":{}}])", {}, kMainOnlyFile},
      {"unknown keys at both levels are ignored and gone after the next save",
       R"({"version":2,"extra":{"a":[1,{"b":null}],"c":"d"},"windows":{"sticky-a":{"x":-5,
          "y":-7,"width":220,"height":180,"colour":"red","z":1.5,"open":true,"alwaysOnTop":false,
          "more":[[],{}]}},"tail":-0.5e3})",
       {{"sticky-a", kSticky}},
       main_and_sticky},
      {"a label that is not UTF-8",
       R"({"version":2,"windows":{"sticky-)"
       "\xC3\x28"
       R"(":{"x":1,
          "y":2,"width":300,"height":200,"open":true,"alwaysOnTop":false}}})",
       {},
       kMainOnlyFile},
      {"a label with non-ASCII letters and escapes",
       R"({"version":2,"windows":{"sticky-메모\u0041":{"x":-5,"y":-7,"width":220,"height":180,
          "open":true,"alwaysOnTop":false}}})",
       {{"sticky-메모A", kSticky}},
       file_text({{"main", kSavedMain}, {"sticky-메모A", kSticky}})},
      {"an entry 5000 wide is dropped and gone after the next save",
       R"({"version":2,"windows":{"sticky-a":{"x":-5,"y":-7,"width":220,"height":180,"open":true,
          "alwaysOnTop":false},"sticky-wide":{"x":0,"y":0,"width":5000,"height":300,"open":true,
          "alwaysOnTop":false}}})",
       {{"sticky-a", kSticky}},
       main_and_sticky},
  };
}

// GoogleTest finds this by argument-dependent lookup, so it has to stay in the namespace of
// FileCase. Without it a failure would show the bytes of the struct instead of the case's name.
void PrintTo(const FileCase& c, std::ostream* out) { *out << c.name; }

class LayoutFileCase : public ::testing::TestWithParam<FileCase> {};

// Runs the same round for every case: put the file in place, load it, save "main" once, then
// compare the whole file. The load is checked before the save because the save rewrites the file.
TEST_P(LayoutFileCase, GivesItsStoreAndTheNextSaveWritesTheExpectedFile) {
  const FileCase& c = GetParam();
  shell::FakeApp app;
  register_layout_state(app);
  if (c.file) write_file(layout_file(app), *c.file);

  const WindowLayoutStore store = load_layout_store(app);
  // Holds for refused files too: an empty store also carries version 2.
  EXPECT_EQ(store.version, 2);
  // The copy into a std::map lets the comparison work whatever map type the store itself uses.
  EXPECT_EQ(Entries(store.windows.begin(), store.windows.end()), c.store);

  // The empty last argument leaves always-on-top to the stored entry. A "main" stored with true
  // keeps true while its place and open state are replaced; with no stored entry the flag becomes
  // false.
  ASSERT_TRUE(save_window_layout(app, "main", 10, 20, 300, 200, true, std::nullopt));
  // The comparison covers the end of the file as well: there is no line break after the last
  // brace.
  EXPECT_EQ(read_file(layout_file(app)), c.after_save);
  // The layout file must be alone in its folder, so a temporary file left behind by the save would
  // fail the case.
  EXPECT_EQ(folder_entries(layout_file(app).parent_path()),
            std::vector<std::string>{kLayoutFileName});
}

INSTANTIATE_TEST_SUITE_P(Files, LayoutFileCase, ::testing::ValuesIn(file_cases()),
                         [](const ::testing::TestParamInfo<FileCase>& param_info) {
                           // GoogleTest accepts only letters, digits and underscores in these
                           // names and needs them to be unique. "version 2.0" becomes
                           // "version_2_0", so two cases must not differ in punctuation alone.
                           std::string name;
                           for (char ch : std::string(param_info.param.name)) {
                             // The cast is needed because std::isalnum is undefined for a negative
                             // char other than EOF.
                             name += std::isalnum(static_cast<unsigned char>(ch)) ? ch : '_';
                           }
                           return name;
                         });

// Tests both sides of each bound: widths 220 to 4000 and heights 180 to 4000 stay, and one step
// beyond is dropped. The other dimension is 300 throughout, so an entry can fail for a single
// reason. Of the eleven entries five remain.
TEST(LayoutFileFilter, KeepsSizesWithinTheBoundsAndLabelsOfOneTo80Bytes) {
  auto entry = [](const std::string& label, int width, int height) {
    return "\"" + label + R"(":{"x":0,"y":0,"width":)" + std::to_string(width) + R"(,"height":)" +
           std::to_string(height) + R"(,"open":true,"alwaysOnTop":false})";
  };
  const std::string label80(80, 'a');
  const std::string label81(81, 'b');
  const std::string text = R"({"version":2,"windows":{)" + entry("w219", 219, 300) + "," +
                           entry("w220", 220, 300) + "," + entry("w4000", 4000, 300) + "," +
                           entry("w4001", 4001, 300) + "," + entry("h179", 300, 179) + "," +
                           entry("h180", 300, 180) + "," + entry("h4000", 300, 4000) + "," +
                           entry("h4001", 300, 4001) + "," + entry(label80, 300, 300) + "," +
                           entry(label81, 300, 300) + "," + entry("", 300, 300) + "}}";

  const WindowLayoutStore store = read_layout_store(text);
  std::vector<std::string> labels;
  for (const auto& [label, layout] : store.windows) labels.push_back(label);
  // The order of the labels is left open, as this test is about which entries survive.
  EXPECT_THAT(labels, ::testing::UnorderedElementsAre("w220", "w4000", "h180", "h4000", label80));
}

// Reading has two stages: parse_layout_store returns the version found in the text, and
// read_layout_store then sets it to 2. The 9 is accepted by the parser yet differs from 2, so the
// two results can be told apart.
TEST(LayoutFileParse, KeepsTheVersionAsWrittenBeforeTheHostSetsTwo) {
  std::optional<WindowLayoutStore> parsed = parse_layout_store(sticky_file("9"));
  // This has to stop the test on failure, since the next line dereferences the optional.
  ASSERT_TRUE(parsed);
  EXPECT_EQ(parsed->version, 9);
  EXPECT_EQ(read_layout_store(sticky_file("9")).version, 2);
}

TEST(LayoutFileWriter, WritesAnEmptyMapAsBracesOnTheKeysLine) {
  EXPECT_EQ(layout_store_text(WindowLayoutStore{}).value(),
            "{\n  \"version\": 2,\n  \"windows\": {}\n}");
}

TEST(LayoutFileWriter, EscapesLabelsAsJsonRequiresButKeepsNonAsciiAsUtf8) {
  WindowLayoutStore store;
  // The slash after \x01 also ends the hex escape, which would otherwise take in any hex digits
  // that follow. It must come out unescaped.
  store.windows["a\"b\\c\x01/é"] = {1, 2, 300, 200, true, false};
  const std::string text = layout_store_text(store).value();
  EXPECT_THAT(text, ::testing::HasSubstr(R"("a\"b\\c\u0001/é": {)"));
  // Reading the text back must give the original label, so the escapes are checked in both
  // directions.
  EXPECT_EQ(read_layout_store(text).windows.count("a\"b\\c\x01/é"), 1u);
}

TEST(LayoutFileWriter, RefusesALabelThatIsNotUtf8) {
  WindowLayoutStore store;
  // The byte 0xFF cannot occur in UTF-8, so the label has no valid JSON form and the writer
  // returns an error in place of any text.
  store.windows["sticky-\xFF"] = {1, 2, 300, 200, true, false};
  Result<std::string> text = layout_store_text(store);
  ASSERT_FALSE(text);
  EXPECT_EQ(text.error(), "창 배치를 저장할 형식을 만들지 못했어요.");
}

TEST(LayoutFileWriter, GivesThirteenLinesForTheMainWindowAlone) {
  // Twelve line breaks make thirteen lines because the last line has none. The range includes the
  // array's closing zero byte, which does not affect the count.
  EXPECT_EQ(std::count(std::begin(kMainOnlyFile), std::end(kMainOnlyFile), '\n'), 12);
  WindowLayoutStore store;
  store.windows["main"] = kSavedMain;
  EXPECT_EQ(layout_store_text(store).value(), kMainOnlyFile);
}

}  // namespace
}  // namespace pomizell::layout
