// Installs through the Updater with an in-memory transport and keys made by the minisign tool:
// only a build that verifies against the configured key ever takes the executable's place.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <functional>

#include "memory_transport.h"
#include "minisign_tool.h"
#include "program_images.h"
#include "self_check_programs.h"
#include "shell/fake/temp_dir.h"
#include "update/updater.h"
#include "update/version_order.h"

namespace pomizell::update {
namespace {

using testing::from_base64;
using testing::MemoryTransport;
using testing::read_file;
using testing::to_base64;
using testing::write_file;

// The lines of a signature file, edited one at a time.
std::string edit_signature(const std::string& base64,
                           const std::function<void(std::string&)>& edit) {
  // The signature travels as base64 of the whole minisign file, so the edit works on the decoded
  // text and the result is encoded again.
  std::string file = from_base64(base64);
  edit(file);
  return to_base64(file);
}

// Damages the signature proper while the key id stays intact, so the refusal has to come from
// verification and not from the comparison of key ids.
std::string flip_in_signature_line(const std::string& base64) {
  return edit_signature(base64, [](std::string& file) {
    // The second line of the file, right after the untrusted comment, holds the signature blob in
    // base64 of its own, hence the second decoding.
    size_t start = file.find('\n') + 1;
    size_t end = file.find('\n', start);
    std::string line = from_base64(file.substr(start, end - start));
    // The decoded line is 2 algorithm bytes, 8 key id bytes and 64 signature bytes, so the
    // signature covers offsets 10 to 73 and offset 40 is its byte 30.
    line[40] ^= 0x01;  // inside the 64 signature bytes
    file.replace(start, end - start, to_base64(line));
  });
}

// Changes one letter of the signed comment: "timestamp:1" becomes "uimestamp:1". The version and
// platform fields still read as before, so only the signature over the comment can give the change
// away.
std::string flip_in_trusted_comment(const std::string& base64) {
  return edit_signature(base64, [](std::string& file) {
    // The leading newline matters: the first line, "untrusted comment: ", also contains "trusted
    // comment: " and would be found first without it.
    const std::string prefix = "\ntrusted comment: ";
    size_t at = file.find(prefix) + prefix.size();
    file[at] ^= 0x01;
  });
}

// minisign's own fields, the version and the platform, separated by tabs.
constexpr const char* kSignedAs0732 =
    "timestamp:1\tfile:pomizell\tversion:0.7.32\tplatform:linux-x86_64";

// Sets up one installed executable, one served build and two key pairs, of which only key_ is
// configured in the updater. Tests first settle what is served, then sign it, then install. The
// members are public because the functions in the case tables take the fixture by reference and
// reach into it from outside the class.
class UpdaterInstall : public ::testing::Test {
 public:
  void SetUp() override {
    key_ = testing::make_key(dir_.path(), "release");
    other_key_ = testing::make_key(dir_.path(), "other");
    // The executable gets a directory to itself; the keys and the artifact stay one level up, so
    // expect_untouched can count the files beside it.
    executable_ = dir_.path() / "bin" / "pomizell";
    std::filesystem::create_directories(executable_.parent_path());
    ::chmod(executable_.parent_path().c_str(), 0755);
    write_file(executable_, installed_);
    ::chmod(executable_.c_str(), 0755);
    // The default build is a real program and not arbitrary bytes, because an install is refused
    // when the downloaded file does not start here.
    serve(read_file(testing::kAnsweringProgram));
  }

  // The file the server offers, and signs.
  void serve(std::string artifact) {
    // The same bytes go to disk, where the signing tool reads them, and to the transport, which
    // hands them to the updater. Call this before signature_by, or the signature covers the
    // earlier build.
    artifact_ = std::move(artifact);
    write_file(dir_.path() / "artifact", artifact_);
    transport_->artifact = artifact_;
  }

  // Signs the file on disk and not the transport's copy, so a test that alters
  // transport_->artifact afterwards gets a signature that no longer fits the download. The
  // defaults give a signature that is acceptable for offer().
  std::string signature_by(const testing::MinisignKey& key, bool legacy = false,
                           const std::string& comment = kSignedAs0732) {
    return testing::sign_file(key, dir_.path() / "artifact", comment, legacy);
  }

  // Builds a fresh Updater from the fixture's current fields on each call, so a change to key_
  // made beforehand takes effect. The text in `running` must parse as a semantic version, since
  // the result is dereferenced unchecked.
  Updater updater(const char* running = "0.7.31") {
    UpdaterSettings settings;
    settings.endpoint = "https://orilune.example/api/pomizell/desktop-update";
    settings.public_key = key_.public_key;
    settings.current_version = *config::parse_semantic_version(running);
    settings.platform = "linux-x86_64";
    settings.executable = executable_;
    return Updater(settings, transport_);
  }

  // The first two texts are the parsed version written back and the version as the manifest
  // spelled it; here they are the same. An empty signature stands for an unsigned build.
  OfferedUpdate offer(std::string signature) {
    return {"0.7.32",
            "0.7.32",
            "",
            "",
            "https://orilune.example/downloads/pomizell",
            std::move(signature)};
  }

  // Compares the content and also counts the directory entries: a refusal must leave the old bytes
  // in place and exactly one file, so a staged download that was not removed fails the test as
  // well.
  void expect_untouched() {
    EXPECT_EQ(read_file(executable_), installed_);
    size_t files = 0;
    for (const auto& entry : std::filesystem::directory_iterator(executable_.parent_path())) {
      (void)entry;
      ++files;
    }
    EXPECT_EQ(files, 1u) << "a staged file was left beside the executable";
  }

  shell::TempDir dir_;
  testing::MinisignKey key_;
  testing::MinisignKey other_key_;
  std::filesystem::path executable_;
  // What expect_untouched compares against; SetUp writes it as the installed build.
  std::string installed_ = "#!/bin/sh\necho installed build\n";
  std::string artifact_;
  // Shared with every Updater the fixture makes, so a test can change the server's answers and
  // read the download count from outside.
  std::shared_ptr<MemoryTransport> transport_ = std::make_shared<MemoryTransport>();
};

// Follows a good install to its end: the new bytes are in place, the file keeps the 0755 mode
// given in SetUp, and the events add up to the whole artifact.
TEST_F(UpdaterInstall, AGoodSignatureInstallsWithProgressAndKeepsTheMode) {
  std::vector<DownloadEvent> events;
  Status installed = updater().download_and_install(
      offer(signature_by(key_)), [&](const DownloadEvent& event) { events.push_back(event); });
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(read_file(executable_), artifact_);
  struct stat info {};
  ASSERT_EQ(::stat(executable_.c_str(), &info), 0);
  // The mask drops the file type bits and keeps the permission bits with setuid, setgid and
  // sticky, so an extra special bit would fail too.
  EXPECT_EQ(info.st_mode & 07777, 0755u);

  // Started, a chunk for each 1000 bytes, finished.
  ASSERT_EQ(events.size(), 2 + (artifact_.size() + 999) / 1000);
  EXPECT_EQ(std::get<DownloadStarted>(events.front()).content_length, artifact_.size());
  // The chunk lengths must sum to the artifact's size, which shows that no chunk went unreported
  // or was reported twice. The loop skips the first and last events, and std::get throws if one in
  // between is not a progress event.
  uint64_t received = 0;
  for (size_t i = 1; i + 1 < events.size(); ++i) {
    received += std::get<DownloadProgress>(events[i]).chunk_length;
  }
  EXPECT_EQ(received, artifact_.size());
  EXPECT_TRUE(std::holds_alternative<DownloadFinished>(events.back()));
}

// One way to spoil an update and the exact text the user gets for it. The members are functions
// because the table is built before a fixture exists: keys and served files are only there once
// the test runs.
struct RefusalCase {
  const char* name;
  // Takes the fixture so that a row can choose the key, the comment and the signature format.
  std::function<std::string(UpdaterInstall&)> signature;
  std::function<void(MemoryTransport&)> tamper;  // after signing
  const char* text;
  // The default lets rows that keep the standard program leave this member out.
  std::function<std::string()> artifact = nullptr;  // served and signed instead of the program
};

class UpdaterRefusal : public UpdaterInstall, public ::testing::WithParamInterface<RefusalCase> {};

// The order is fixed: serve the row's own file, sign it, and only then tamper with the transport.
// Tampering before signing would not show a mismatch caused by the server, and serving after
// signing would make every such row fail on its signature instead of its own reason.
TEST_P(UpdaterRefusal, LeavesTheExecutableByteForByte) {
  const RefusalCase& c = GetParam();
  if (c.artifact) serve(c.artifact());
  std::string signature = c.signature(*this);
  if (c.tamper) c.tamper(*transport_);
  Status installed = updater().download_and_install(offer(signature), [](const DownloadEvent&) {});
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), c.text);
  expect_untouched();
}

// Signs whatever is served at that moment with the configured key and the default comment, so the
// signature itself is valid.
auto by_release = [](UpdaterInstall& t) { return t.signature_by(t.key_); };
// Makes a signer for a given trusted comment, still with the configured key. The returned function
// keeps only the pointer, so the comment must outlive it, as string literals do.
auto signed_as = [](const char* comment) {
  return [comment](UpdaterInstall& t) { return t.signature_by(t.key_, false, comment); };
};
constexpr const char* kPlatformMismatch =
    "서명된 플랫폼이 이 컴퓨터의 플랫폼과 달라서 설치하지 않아요.";
constexpr const char* kNotAProgramHere =
    "내려받은 파일이 이 컴퓨터에서 실행할 수 있는 프로그램이 아니라서 설치하지 않아요.";
constexpr const char* kDoesNotStart =
    "내려받은 프로그램이 이 컴퓨터에서 시작되지 않아서 설치하지 않아요.";

// Each row breaks one thing and leaves the rest valid, so the expected text shows which check
// refused. In the rows with a file of their own the signature, version and platform all hold, and
// only the downloaded program can be the cause. FlippedArtifactByte writes at index 5000, so the
// default program has to be longer than that. The last argument turns the row's name into the
// test's name, which must be unique and made of letters and digits.
INSTANTIATE_TEST_SUITE_P(
    Tampering, UpdaterRefusal,
    ::testing::Values(
        RefusalCase{"FlippedArtifactByte", by_release,
                    [](MemoryTransport& server) { server.artifact[5000] ^= 0x01; },
                    "업데이트 서명이 올바르지 않아요."},
        RefusalCase{
            "FlippedSignatureByte",
            [](UpdaterInstall& fixture) { return flip_in_signature_line(by_release(fixture)); },
            nullptr, "업데이트 서명이 올바르지 않아요."},
        RefusalCase{
            "FlippedTrustedComment",
            [](UpdaterInstall& fixture) { return flip_in_trusted_comment(by_release(fixture)); },
            nullptr, "업데이트 서명이 올바르지 않아요."},
        RefusalCase{
            "AnotherKeyId",
            [](UpdaterInstall& fixture) { return fixture.signature_by(fixture.other_key_); },
            nullptr, "업데이트 서명의 키가 설정된 공개 키와 달라요."},
        RefusalCase{"Unsigned", [](UpdaterInstall&) { return std::string(); }, nullptr,
                    "서명이 없는 업데이트는 설치하지 않아요."},
        RefusalCase{"NotASignatureFile",
                    [](UpdaterInstall&) { return to_base64("untrusted comment: x\n"); }, nullptr,
                    "업데이트 서명이 올바르지 않아요."},
        RefusalCase{
            "LegacySignature",
            [](UpdaterInstall& fixture) { return fixture.signature_by(fixture.key_, true); },
            nullptr, "옛 방식으로 서명된 업데이트는 설치하지 않아요."},
        RefusalCase{"DownloadCutOffHalfWay", by_release,
                    [](MemoryTransport& server) { server.cut_after = server.artifact.size() / 2; },
                    "업데이트를 내려받지 못했어요."},
        // The build of another platform, signed as what it is, offered in this platform's entry.
        RefusalCase{"NoPlatformField", signed_as("timestamp:1\tversion:0.7.32"), nullptr,
                    kPlatformMismatch},
        RefusalCase{"AnotherPlatform",
                    signed_as("timestamp:1\tversion:0.7.32\tplatform:linux-aarch64"), nullptr,
                    kPlatformMismatch},
        RefusalCase{"WindowsPlatform",
                    signed_as("timestamp:1\tversion:0.7.32\tplatform:windows-x86_64"), nullptr,
                    kPlatformMismatch},
        RefusalCase{"TwoPlatformFields",
                    signed_as("version:0.7.32\tplatform:linux-x86_64\tplatform:linux-aarch64"),
                    nullptr, kPlatformMismatch},
        RefusalCase{"EmptyPlatformField", signed_as("version:0.7.32\tplatform:"), nullptr,
                    kPlatformMismatch},
        RefusalCase{"PlatformOtherCase", signed_as("version:0.7.32\tplatform:Linux-x86_64"),
                    nullptr, kPlatformMismatch},
        RefusalCase{"PlatformWithSuffix", signed_as("version:0.7.32\tplatform:linux-x86_64-v2"),
                    nullptr, kPlatformMismatch},
        // Signed for this platform, and still no program that runs here.
        RefusalCase{"WindowsProgram", by_release, nullptr, kNotAProgramHere,
                    [] { return testing::pe_image(); }},
        RefusalCase{"OtherMachineProgram", by_release, nullptr, kNotAProgramHere,
                    [] { return testing::elf_image({.machine = testing::other_machine()}); }},
        RefusalCase{"ShellScript", by_release, nullptr, kNotAProgramHere,
                    [] { return testing::script_image(); }},
        RefusalCase{"SharedObject", by_release, nullptr, kNotAProgramHere,
                    [] { return testing::elf_image({.interpreter = false}); }},
        // A program of this machine by its format, and still one that does not start here.
        RefusalCase{"MissingLibrary", by_release, nullptr, kDoesNotStart,
                    [] { return read_file(testing::kMissingLibraryProgram); }},
        RefusalCase{"MissingInterpreter", by_release, nullptr, kDoesNotStart,
                    [] { return read_file(testing::kMissingInterpreterProgram); }},
        RefusalCase{"FailingSelfCheck", by_release, nullptr, kDoesNotStart,
                    [] { return read_file(testing::kFailingProgram); }}),
    [](const ::testing::TestParamInfo<RefusalCase>& param) { return param.param.name; });

// Another key and a missing signature can both be recognised from the offer alone, so neither may
// cost a download. Both attempts use the same transport, whose counter must still be zero at the
// end.
TEST_F(UpdaterInstall, ASignatureRefusedUpFrontDownloadsNothing) {
  (void)updater().download_and_install(offer(signature_by(other_key_)), {});
  (void)updater().download_and_install(offer(""), {});
  EXPECT_EQ(transport_->downloads(), 0);
}

// One answer of the server and what the check should make of it.
struct CheckCase {
  long status;
  const char* manifest;
  std::optional<std::string> offered;  // nullopt: no update
};

// The running version is 0.7.31. Only an answer with a higher version is an offer; an equal one, a
// lower one and status 204 are all a successful check without an update.
TEST_F(UpdaterInstall, CheckOffersOnlyANewerBuild) {
  const char* newer =
      R"({"version":"0.7.32","pubDate":"2026-12-16","platforms":{"linux-x86_64":{"url":"https://o/p","signature":"c2ln"}}})";
  const char* same =
      R"({"version":"0.7.31","platforms":{"linux-x86_64":{"url":"https://o/p","signature":"c2ln"}}})";
  // 0.7.3 is below 0.7.31 because 3 is less than 31 as a number.
  const char* older =
      R"({"version":"0.7.3","platforms":{"linux-x86_64":{"url":"https://o/p","signature":"c2ln"}}})";
  for (const CheckCase& c :
       {CheckCase{200, newer, "0.7.32"}, CheckCase{200, same, std::nullopt},
        CheckCase{200, older, std::nullopt}, CheckCase{204, "", std::nullopt}}) {
    transport_->status = c.status;
    transport_->manifest = c.manifest;
    auto checked = updater().check();
    ASSERT_TRUE(checked) << checked.error();
    // An assertion and not an expectation, because the lines below dereference the offer whenever
    // the row expects one.
    ASSERT_EQ(checked->has_value(), c.offered.has_value()) << c.manifest;
    if (c.offered) {
      EXPECT_EQ((*checked)->version, *c.offered);
      EXPECT_EQ((*checked)->pub_date, "2026-12-16");
      EXPECT_EQ((*checked)->artifact_url, "https://o/p");
    }
  }
  // A server error has to come back as a failure, not as "no update", or the user would be told
  // the program is current.
  transport_->status = 500;
  EXPECT_FALSE(updater().check());
}

TEST_F(UpdaterInstall, AMalformedConfiguredKeyRefusesEveryInstall) {
  // updater() reads key_ when it is called, so this bad text becomes the configured key. The
  // refusal must name the public key as the problem, not the signature or a different key.
  key_.public_key = "bm90IGEga2V5";
  Status installed = updater().download_and_install(offer(signature_by(key_)), {});
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "업데이트 공개 키가 올바르지 않아요.");
  expect_untouched();
}

// What the signature names, what the manifest offers and what runs: only the offered version,
// signed as itself and newer than the running one, is installed; every refusal comes before the
// download.
struct VersionCase {
  const char* name;
  // Without the platform, which the test appends to every row after a tab.
  const char* trusted_comment;
  const char* offered;
  const char* running;
  const char* refusal;  // nullptr: installed
};

class SignedVersion : public UpdaterInstall, public ::testing::WithParamInterface<VersionCase> {};

// Signs the row's comment, offers the row's version and installs over the row's running version.
// The artifact and the key are good throughout, so the outcome depends on the three versions
// alone.
TEST_P(SignedVersion, InstallsOnlyTheOfferedVersionSignedAsItselfAndNewer) {
  const VersionCase& c = GetParam();
  // Signed for this platform: only the version decides.
  std::string signature = testing::sign_file(
      key_, dir_.path() / "artifact", std::string(c.trusted_comment) + "\tplatform:linux-x86_64");
  auto offered_version = config::parse_semantic_version(c.offered);
  ASSERT_TRUE(offered_version);
  // The first text is rebuilt from the parsed version and so lacks build metadata, while the
  // second is the offered text exactly as written.
  OfferedUpdate offered{version_text(*offered_version),
                        c.offered,
                        "",
                        "",
                        "https://orilune.example/downloads/pomizell",
                        signature};
  Status installed = updater(c.running).download_and_install(offered, {});
  // A row without a refusal ends here; the checks further down hold only when nothing was
  // installed.
  if (c.refusal == nullptr) {
    ASSERT_TRUE(installed) << installed.error();
    EXPECT_EQ(read_file(executable_), artifact_);
    return;
  }
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), c.refusal);
  EXPECT_EQ(transport_->downloads(), 0);
  expect_untouched();
}

constexpr const char* kMismatch = "서명된 버전이 업데이트 정보의 버전과 달라서 설치하지 않아요.";
constexpr const char* kNotNewer = "서명된 버전이 지금 버전보다 새롭지 않아서 설치하지 않아요.";

// With 0.7.31 running, a manifest naming 0.7.99 looks newer, yet a signature made for 0.7.31 gives
// a mismatch. When both name 0.7.30 they agree, and the comparison with the running version
// refuses instead; 0.7.31-rc.1 also falls there, since a pre-release ranks below its release. The
// signed text must equal the offered one character by character: a leading zero, build metadata or
// a trailing space is a mismatch, and so is a repeated field, even with equal values. Only tabs
// separate fields.
INSTANTIATE_TEST_SUITE_P(
    Table, SignedVersion,
    ::testing::Values(
        VersionCase{"SignedAsOffered", "timestamp:1\tfile:pomizell\tversion:0.7.32", "0.7.32",
                    "0.7.31", nullptr},
        VersionCase{"VersionFieldAlone", "version:0.7.32", "0.7.32", "0.7.31", nullptr},
        VersionCase{"PreReleaseSignedAsOffered", "timestamp:1\tversion:0.8.0-rc.1", "0.8.0-rc.1",
                    "0.7.31", nullptr},
        VersionCase{"OldBuildOfferedAsNew", "timestamp:1\tversion:0.0.1", "0.7.32", "0.7.31",
                    kMismatch},
        VersionCase{"RunningBuildOfferedAsNewer", "timestamp:1\tversion:0.7.31", "0.7.99", "0.7.31",
                    kMismatch},
        VersionCase{"SignedNewerThanOffered", "timestamp:1\tversion:0.7.33", "0.7.32", "0.7.31",
                    kMismatch},
        VersionCase{"SignedOlderThanRunning", "timestamp:1\tversion:0.7.30", "0.7.30", "0.7.31",
                    kNotNewer},
        VersionCase{"SignedEqualToRunning", "timestamp:1\tversion:0.7.31", "0.7.31", "0.7.31",
                    kNotNewer},
        VersionCase{"PreReleaseOfTheRunningVersion", "version:0.7.31-rc.1", "0.7.31-rc.1", "0.7.31",
                    kNotNewer},
        VersionCase{"NoVersionField", "timestamp:1\tfile:pomizell", "0.7.32", "0.7.31", kMismatch},
        VersionCase{"TwoVersionFields", "version:0.7.32\tversion:0.7.32", "0.7.32", "0.7.31",
                    kMismatch},
        VersionCase{"EmptyVersionField", "timestamp:1\tversion:", "0.7.32", "0.7.31", kMismatch},
        VersionCase{"FieldsSeparatedBySpaces", "timestamp:1 file:pomizell version:0.7.32", "0.7.32",
                    "0.7.31", kMismatch},
        VersionCase{"PreReleaseDropped", "version:0.7.32", "0.7.32-rc.1", "0.7.31", kMismatch},
        VersionCase{"PreReleaseAdded", "version:0.7.32-rc.1", "0.7.32", "0.7.31", kMismatch},
        VersionCase{"LeadingZero", "version:0.7.032", "0.7.32", "0.7.31", kMismatch},
        VersionCase{"BuildMetadataCounts", "version:0.7.32+b.1", "0.7.32", "0.7.31", kMismatch},
        VersionCase{"SpaceAfterTheVersion", "version:0.7.32 ", "0.7.32", "0.7.31", kMismatch}),
    [](const ::testing::TestParamInfo<VersionCase>& param) { return param.param.name; });

// Replays the running build's valid signature under a higher version number. The check compares
// only the manifest's version and so offers 0.7.99; the install then finds 0.7.31 in the signed
// comment and stops before the download.
TEST_F(UpdaterInstall, AReplayedRunningBuildIsOfferedByTheCheckButNeverDownloaded) {
  transport_->manifest =
      nlohmann::json{
          {"version", "0.7.99"},
          {"platforms",
           {{"linux-x86_64",
             {{"url", "https://o/p"},
              {"signature",
               testing::sign_file(key_, dir_.path() / "artifact",
                                  "timestamp:1\tversion:0.7.31\tplatform:linux-x86_64")}}}}}}
          .dump();
  Updater subject = updater();
  auto offered = subject.check();
  // Two layers: the check must have succeeded, and it must have found an update. The double
  // dereference below relies on both.
  ASSERT_TRUE(offered && offered->has_value());
  EXPECT_EQ((*offered)->offered_version, "0.7.99");
  Status installed = subject.download_and_install(**offered, {});
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), kMismatch);
  EXPECT_EQ(transport_->downloads(), 0);
  expect_untouched();
}

// A manifest that is too large did arrive, so the error must speak of update information that
// can't be read, not of a server that can't be reached.
TEST_F(UpdaterInstall, AManifestPastItsLimitIsUnreadableNotUnreachable) {
  transport_->manifest_over_limit = true;
  auto offered = updater().check();
  ASSERT_FALSE(offered);
  EXPECT_EQ(offered.error(), "업데이트 정보를 읽지 못했어요.");
}

}  // namespace
}  // namespace pomizell::update
