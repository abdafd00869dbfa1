// The updater over real HTTPS against the fake game server: a signed build installs with its
// progress; a body cut off half-way and an untrusted certificate change nothing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <future>

#include "minisign_tool.h"
#include "relay/tests/fake_server.h"
#include "self_check_programs.h"
#include "shell/fake/temp_dir.h"
#include "update/updater.h"

namespace pomizell::update {
namespace {

using testing::read_file;
using testing::write_file;

// Holds a fake server and a temporary folder with an installed executable and a signed artifact. A
// test calls `offer` to publish the manifest and the artifact, with a fault in the artifact's
// route if it wants one, and then `updater` for a client that points at that server.
class CurlDownload : public ::testing::Test {
 protected:
  void SetUp() override {
    ASSERT_TRUE(server_.running());
    key_ = testing::make_key(dir_.path(), "release");
    executable_ = dir_.path() / "pomizell";
    write_file(executable_, installed_);
    ::chmod(executable_.c_str(), 0755);
    artifact_ = dir_.path() / "artifact";
    // The build that answers its self-check, made long enough to come in many chunks: the loader
    // never reads the bytes after its image.
    std::string build = read_file(testing::kAnsweringProgram);
    // Pads with zero bytes up to 300,000. A longer program would stay whole, so the lengths
    // expected below rely on the answering program being no larger than that. Signing comes after
    // the padding, since the signature covers the final bytes.
    build.resize(std::max<size_t>(build.size(), 300'000));
    write_file(artifact_, build);
    // The version and platform in this trusted comment agree with the manifest that `offer`
    // publishes.
    signature_ = testing::sign_file(
        key_, artifact_, "timestamp:1\tfile:pomizell\tversion:0.7.32\tplatform:linux-x86_64");
  }

  // `artifact_route` carries the faults a test wants, such as a cut-off body or a status; the path
  // and file are filled in here. An empty argument starts as JSON null and becomes an object at
  // the first assignment.
  void offer(nlohmann::json artifact_route) {
    std::string url = server_.origin() + "/downloads/pomizell-0.7.32";
    nlohmann::json manifest = {
        {"version", "0.7.32"},
        {"pubDate", "2026-12-16T09:00:00Z"},
        {"platforms", {{"linux-x86_64", {{"url", url}, {"signature", signature_}}}}}};
    artifact_route["path"] = "/downloads/pomizell-0.7.32";
    artifact_route["file"] = artifact_.string();
    server_.add_routes(
        {{{"path", "/api/pomizell/desktop-update"}, {"json", manifest}}, artifact_route});
  }

  Updater updater(bool trust_server = true) {
    relay::HttpStateOptions client = server_.client_options();
    // Without the extra authority file, nothing vouches for the fake server's certificate. The
    // name resolution stays the same, so a failure then comes from the certificate alone.
    CurlTransportOptions options{"PomizellDesktop/0.7.31", client.extra_resolve,
                                 trust_server ? client.extra_ca_file : ""};
    UpdaterSettings settings;
    settings.endpoint = server_.origin() + "/api/pomizell/desktop-update";
    settings.public_key = key_.public_key;
    // One patch version below the offered 0.7.32, so that the check finds an update.
    settings.current_version = *config::parse_semantic_version("0.7.31");
    settings.platform = "linux-x86_64";
    settings.executable = executable_;
    return Updater(settings, make_curl_transport(options));
  }

  relay::testing::FakeServer server_;
  shell::TempDir dir_;
  testing::MinisignKey key_;
  std::filesystem::path executable_;
  std::filesystem::path artifact_;
  std::string signature_;
  std::string installed_ = "installed build";
};

TEST_F(CurlDownload, ASignedBuildInstallsWithItsLengthAndEveryChunk) {
  offer({});
  Updater subject = updater();
  auto offered = subject.check();
  ASSERT_TRUE(offered) << offered.error();
  ASSERT_TRUE(offered->has_value());
  uint64_t announced = 0;
  uint64_t received = 0;
  bool finished = false;
  Status installed = subject.download_and_install(**offered, [&](const DownloadEvent& event) {
    if (auto* started = std::get_if<DownloadStarted>(&event)) {
      // A missing length becomes 0, which the expectation of 300,000 below turns into a failure.
      announced = started->content_length.value_or(0);
    }
    // Each event carries the length of its own chunk, not a running total, so the sum matches the
    // announced length only if no chunk goes unreported.
    if (auto* progress = std::get_if<DownloadProgress>(&event)) received += progress->chunk_length;
    if (std::holds_alternative<DownloadFinished>(event)) finished = true;
  });
  ASSERT_TRUE(installed) << installed.error();
  EXPECT_EQ(announced, 300'000u);
  EXPECT_EQ(received, 300'000u);
  EXPECT_TRUE(finished);
  EXPECT_EQ(read_file(executable_), read_file(artifact_));
  auto log = server_.log();
  ASSERT_FALSE(log.empty());
  EXPECT_EQ(log.back()["headers"]["user-agent"], "PomizellDesktop/0.7.31");
}

TEST_F(CurlDownload, ABodyCutOffHalfWayLeavesTheExecutable) {
  offer({{"cutOff", true}});
  Updater subject = updater();
  auto offered = subject.check();
  // The fault sits in the artifact's route alone, so the check itself still has to succeed and
  // offer the build.
  ASSERT_TRUE(offered && offered->has_value());
  Status installed = subject.download_and_install(**offered, {});
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "업데이트를 내려받지 못했어요.");
  EXPECT_EQ(read_file(executable_), installed_);
  // A staged file left behind would be a sixth entry in the folder.
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            5);  // the executable, the artifact, its signature and the key pair
}

TEST_F(CurlDownload, AnArtifactThatIsNotFoundInstallsNothing) {
  offer({{"status", 404}});
  Updater subject = updater();
  auto offered = subject.check();
  ASSERT_TRUE(offered && offered->has_value());
  EXPECT_FALSE(subject.download_and_install(**offered, {}));
  EXPECT_EQ(read_file(executable_), installed_);
}

TEST_F(CurlDownload, AnUntrustedCertificateFailsTheCheck) {
  offer({});
  auto offered = updater(false).check();
  ASSERT_FALSE(offered);
  EXPECT_EQ(offered.error(), "업데이트 서버에 연결하지 못했어요.");
}

// A stop (the program quits) ends a download that waits for the server at once, not when the
// server or the stall limit would, and the staged file goes with it.
TEST_F(CurlDownload, AStopEndsATrickledDownloadAndLeavesNoStagedFile) {
  // The server's delay of 120 seconds is far longer than the 10 seconds allowed after the stop, so
  // an install that ends in time was ended by the stop and not by the server.
  offer({{"bodyDelayMs", 120'000}});
  Updater subject = updater();
  auto offered = subject.check();
  ASSERT_TRUE(offered && offered->has_value());
  std::promise<void> under_way;
  bool reported = false;
  // The async policy gives the install a thread of its own; a deferred one would not start until
  // `get`, and the wait for the first chunk would time out.
  auto install = std::async(std::launch::async, [&] {
    return subject.download_and_install(**offered, [&](const DownloadEvent& event) {
      // A promise can be fulfilled once only and throws on a second `set_value`, so later chunks
      // are ignored.
      if (std::holds_alternative<DownloadProgress>(event) && !reported) {
        reported = true;
        under_way.set_value();
      }
    });
  });
  // Waiting for the first chunk makes sure that the stop meets a download in progress and not one
  // that has yet to begin.
  ASSERT_EQ(under_way.get_future().wait_for(std::chrono::seconds(20)), std::future_status::ready);
  subject.stop();
  ASSERT_EQ(install.wait_for(std::chrono::seconds(10)), std::future_status::ready);
  Status installed = install.get();
  ASSERT_FALSE(installed);
  EXPECT_EQ(installed.error(), "프로그램이 끝나는 중이라 업데이트를 멈췄어요.");
  EXPECT_EQ(read_file(executable_), installed_);
  EXPECT_EQ(std::distance(std::filesystem::directory_iterator(dir_.path()),
                          std::filesystem::directory_iterator()),
            5);
}

TEST_F(CurlDownload, AManifestPastItsLimitIsUnreadableNotUnreachable) {
  offer({});
  // The same path as the manifest from `offer`, now with a body one byte over the limit. The
  // server answers, so the error has to be the one for unreadable data and not the one for a
  // failed connection.
  server_.add_routes({{{"path", "/api/pomizell/desktop-update"},
                       {"body", std::string(kMaxManifestBytes + 1, ' ')}}});
  auto offered = updater().check();
  ASSERT_FALSE(offered);
  EXPECT_EQ(offered.error(), "업데이트 정보를 읽지 못했어요.");
}

}  // namespace
}  // namespace pomizell::update
