/*
 * Feeds manifest texts to `read_update_manifest` and checks what it takes from the good ones and
 * that it refuses the rest. The tests share only the platform name and can run in any order. Where
 * the page shows a reason, the exact text is compared, which keeps an unreadable manifest apart
 * from one that has no entry for this platform.
 */
#include "update/update_manifest.h"

#include <gtest/gtest.h>

#include <string>

namespace pomizell::update {
namespace {

constexpr const char* kPlatform = "linux-x86_64";

TEST(UpdateManifest, ReadsTheEntryOfThisPlatform) {
  // The other platform's entry comes first and has its own address and signature, so a reader that
  // took the first entry would fail.
  auto manifest = read_update_manifest(R"({
    "version": "0.7.32", "pubDate": "2026-12-16T09:00:00Z", "notes": "새 기능",
    "platforms": {
      "windows-x86_64": {"url": "https://o.example/w.exe", "signature": "d2lu"},
      "linux-x86_64": {"url": "https://o.example/pomizell", "signature": "c2ln"}
    }})",
                                       kPlatform);
  ASSERT_TRUE(manifest) << manifest.error();
  EXPECT_EQ(manifest->version, *config::parse_semantic_version("0.7.32"));
  EXPECT_EQ(manifest->pub_date, "2026-12-16T09:00:00Z");
  EXPECT_EQ(manifest->notes, "새 기능");
  EXPECT_EQ(manifest->artifact_url, "https://o.example/pomizell");
  EXPECT_EQ(manifest->signature, "c2ln");
}

// A missing signature reads as an empty one. A signature of the wrong type is different: the
// number 7 in the next test is refused here already.
TEST(UpdateManifest, AnEntryWithoutSignatureReadsAndIsRefusedLater) {
  auto manifest = read_update_manifest(
      R"({"version":"1.0.0","platforms":{"linux-x86_64":{"url":"https://o.example/p"}}})",
      kPlatform);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->signature, "");
}

TEST(UpdateManifest, RefusesMalformedAnswers) {
  const std::string deep = std::string(100, '[') + std::string(100, ']');
  for (
      const std::string& body : {
          // The bodies go from text that is not JSON, through a wrong outer type and a version of
          // two parts, to an http address and fields of the wrong type.
          std::string("not json"),
          std::string("[]"),
          std::string(R"({"platforms":{}})"),
          std::string(R"({"version":"0.7","platforms":{}})"),
          std::string(R"({"version":"0.7.32"})"),
          std::string(R"({"version":"0.7.32","platforms":{"linux-x86_64":"x"}})"),
          std::string(
              R"({"version":"0.7.32","platforms":{"linux-x86_64":{"url":"http://o.example/p"}}})"),
          std::string(
              R"({"version":"0.7.32","pubDate":5,"platforms":{"linux-x86_64":{"url":"https://o/p"}}})"),
          std::string(
              R"({"version":"0.7.32","platforms":{"linux-x86_64":{"url":"https://o/p","signature":7}}})"),
          std::string(R"({"version":"0.7.32","x":)") + deep + "}",
          std::string(R"({"version":"0.7.32","notes":")") + std::string(kMaxManifestBytes, 'a') +
              "\"}",
      }) {
    // Only the start is printed, since the last body is longer than the manifest limit.
    EXPECT_FALSE(read_update_manifest(body, kPlatform)) << body.substr(0, 80);
  }
}

// The manifest is outside JSON and read with the same rules as a page call: each of these would be
// a valid manifest but for its one fault.
TEST(UpdateManifest, RefusesWhatThePageCallReaderRefuses) {
  // A complete entry, reused below both as it is and doubled.
  const std::string entry = R"("linux-x86_64":{"url":"https://o.example/p","signature":"c2ln"})";
  const std::string valid = R"({"version":"0.7.32","platforms":{)" + entry + "}}";
  // Shows that the text reads before it is spoiled, so each refusal below comes from the fault
  // added.
  ASSERT_TRUE(read_update_manifest(valid, kPlatform));
  std::string nul_inside = valid;
  // `0.7.32` is six characters long, so the zero byte lands inside the string, just before its
  // closing quote.
  nul_inside.insert(nul_inside.find("0.7.32") + 6, 1, '\0');
  std::string nested = "1";
  // Eight arrays around the 1, which makes nine levels with the object that holds them.
  for (int i = 0; i < 8; ++i) nested = "[" + nested + "]";
  // Repeated keys come at three depths: in the manifest, among the platforms and inside the entry.
  // The zero byte after the end is added as a `std::string` of length one, because a plain literal
  // would end at it and add nothing.
  for (const std::string& body : {
           R"({"version":"0.7.32","version":"0.7.99","platforms":{)" + entry + "}}",
           R"({"version":"0.7.32","platforms":{)" + entry + "," + entry + "}}",
           std::string(
               R"({"version":"0.7.32","platforms":{"linux-x86_64":{"url":"https://o.example/p",)"
               R"("url":"https://evil.example/p","signature":"c2ln"}}})"),
           valid + std::string(1, '\0'),
           nul_inside,
           R"({"version":"0.7.32","x":)" + nested + R"(,"platforms":{)" + entry + "}}",
       }) {
    auto manifest = read_update_manifest(body, kPlatform);
    ASSERT_FALSE(manifest) << body;
    EXPECT_EQ(manifest.error(), "업데이트 정보를 읽지 못했어요.");
  }
}

// The pre-release and build parts must both survive. Semantic versioning ignores the build part
// when it orders versions, so comparing parsed versions would not be a sure way to notice its
// loss.
TEST(UpdateManifest, KeepsTheVersionTextAsGiven) {
  auto manifest = read_update_manifest(
      R"({"version":"0.7.32-rc.1+b.5","platforms":{"linux-x86_64":{"url":"https://o/p"}}})",
      kPlatform);
  ASSERT_TRUE(manifest);
  EXPECT_EQ(manifest->version_text, "0.7.32-rc.1+b.5");
}

// The manifest is well formed, so the answer names the missing platform instead of calling the
// manifest unreadable.
TEST(UpdateManifest, AnotherPlatformOnlyIsNamedAsSuch) {
  auto manifest = read_update_manifest(
      R"({"version":"0.7.32","platforms":{"windows-x86_64":{"url":"https://o/w"}}})", kPlatform);
  ASSERT_FALSE(manifest);
  EXPECT_EQ(manifest.error(), "이 플랫폼에 맞는 업데이트 파일이 없어요.");
}

}  // namespace
}  // namespace pomizell::update
