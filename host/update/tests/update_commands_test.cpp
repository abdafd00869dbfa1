// The one update worker behind the page's commands: calls that come while it runs are answered by
// the work under way or refused, only the latest offer installs, and a stop leaves nothing behind.
#include "update/update_commands.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <future>

#include "memory_transport.h"
#include "minisign_tool.h"
#include "self_check_programs.h"
#include "shell/fake/temp_dir.h"

namespace pomizell::update {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;
using testing::read_file;
using testing::write_file;

// The one answer of a call, awaited by the test.
class AwaitedResponder final : public shell::Responder {
 public:
  // Setting a promise twice throws, so a call answered a second time does not go unnoticed.
  void resolve(const shell::Json& value) override { answer_.set_value({true, value}); }
  void reject(const std::string& text) override { answer_.set_value({false, text}); }

  // `value` holds the result of a resolved call, or the refusal text as a JSON string.
  struct Answer {
    bool resolved = false;
    shell::Json value;
  };
  // To be called once per responder, since `get` empties the future. The limit turns an answer
  // that never comes into a failed expectation instead of a hanging test.
  Answer wait() {
    if (future_.wait_for(10s) != std::future_status::ready) return {false, "no answer"};
    return future_.get();
  }

 private:
  std::promise<Answer> answer_;
  // Taken from `answer_`, which therefore has to be declared before it.
  std::future<Answer> future_ = answer_.get_future();
};

// Runs the real updater over the transport in memory, with an artifact signed by a key made for
// the test. The test keeps its own pointer to the transport, to hold downloads and count them.
class UpdateWorker : public ::testing::Test {
 protected:
  void SetUp() override {
    key_ = testing::make_key(dir_.path(), "release");
    fs::create_directories(executable_.parent_path());
    ::chmod(executable_.parent_path().c_str(), 0755);
    write_file(executable_, "installed build");
    ::chmod(executable_.c_str(), 0755);
    transport_->artifact = read_file(testing::kAnsweringProgram);
    // The tool signs a file, so the bytes the transport will serve are written out first.
    write_file(dir_.path() / "artifact", transport_->artifact);
    // Version and platform here match the manifest and the settings below; with 0.7.31 as the
    // current version, 0.7.32 is an update to offer.
    std::string signature = testing::sign_file(
        key_, dir_.path() / "artifact", "timestamp:1\tversion:0.7.32\tplatform:linux-x86_64");
    transport_->manifest =
        nlohmann::json{
            {"version", "0.7.32"},
            {"platforms", {{"linux-x86_64", {{"url", "https://o/p"}, {"signature", signature}}}}}}
            .dump();
    UpdaterSettings settings;
    // The transport in memory ignores the address, so nothing goes out to the network.
    settings.endpoint = "https://orilune.example/api/pomizell/desktop-update";
    settings.public_key = key_.public_key;
    settings.current_version = *config::parse_semantic_version("0.7.31");
    settings.platform = "linux-x86_64";
    settings.executable = executable_;
    commands_ = std::make_unique<UpdateCommands>(std::make_shared<Updater>(settings, transport_));
  }

  // The worker must be done before the folder and the transport it uses are torn down.
  void TearDown() override { ASSERT_TRUE(commands_->wait_until_idle(10s)); }

  // Makes a fresh offer and returns its number. It uses `EXPECT` because the fatal `ASSERT` macros
  // cannot be used in a function that returns a value.
  uint64_t checked_rid() {
    auto responder = std::make_shared<AwaitedResponder>();
    commands_->check(responder);
    auto answer = responder->wait();
    EXPECT_TRUE(answer.resolved) << answer.value;
    return answer.value.value("rid", uint64_t{0});
  }

  // Returns without waiting, so a test can act while the install runs.
  std::shared_ptr<AwaitedResponder> install(uint64_t rid) {
    auto responder = std::make_shared<AwaitedResponder>();
    commands_->download_and_install({{"rid", rid}}, nullptr, responder);
    return responder;
  }

  // 1 at rest, the executable; 2 while a staged file lies beside it.
  size_t files_in_folder() const {
    return static_cast<size_t>(
        std::distance(fs::directory_iterator(executable_.parent_path()), fs::directory_iterator()));
  }

  shell::TempDir dir_;
  testing::MinisignKey key_;
  fs::path executable_ = dir_.path() / "bin" / "pomizell";
  std::shared_ptr<testing::MemoryTransport> transport_ =
      std::make_shared<testing::MemoryTransport>();
  std::unique_ptr<UpdateCommands> commands_;
};

TEST_F(UpdateWorker, TwoInstallsOfTheOfferAtOnceShareOneDownload) {
  uint64_t rid = checked_rid();
  // Held before the install starts, or the download could be over before the second call comes.
  transport_->hold();
  auto first = install(rid);
  // From here on the first install is surely under way, so the next two calls meet a busy worker.
  transport_->wait_until_held();
  auto second = install(rid);
  auto check = std::make_shared<AwaitedResponder>();
  commands_->check(check);
  // Answered while the download is still held; a check that queued behind the install would run
  // into the time limit of `wait`.
  auto refused = check->wait();
  EXPECT_FALSE(refused.resolved);
  EXPECT_EQ(refused.value, "업데이트를 설치하는 중이에요. 끝난 뒤에 다시 해 주세요.");
  transport_->release();

  for (const auto& responder : {first, second}) {
    auto answer = responder->wait();
    EXPECT_TRUE(answer.resolved) << answer.value;
    EXPECT_TRUE(answer.value.is_null());
  }
  EXPECT_EQ(transport_->downloads(), 1);
  EXPECT_EQ(read_file(executable_), transport_->artifact);
}

TEST_F(UpdateWorker, OnlyTheLatestOfferInstalls) {
  uint64_t older = checked_rid();
  // The manifest has not changed, yet the second check gives a new number and the first one stops
  // being valid.
  uint64_t latest = checked_rid();
  ASSERT_NE(older, latest);
  auto answer = install(older)->wait();
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, "확인하지 않은 업데이트예요. 다시 확인해 주세요.");
  // The refusal comes before the transport is asked for anything.
  EXPECT_EQ(transport_->downloads(), 0);
  EXPECT_TRUE(install(latest)->wait().resolved);
  // An installed offer is spent.
  EXPECT_FALSE(install(latest)->wait().resolved);
  // Still one: the spent offer was refused without another download.
  EXPECT_EQ(transport_->downloads(), 1);
}

TEST_F(UpdateWorker, AStopDuringTheDownloadLeavesNoStagedFileAndRefusesLaterCalls) {
  uint64_t rid = checked_rid();
  transport_->hold();
  auto installing = install(rid);
  transport_->wait_until_held();
  EXPECT_EQ(files_in_folder(), 2u);  // the executable and the staged file

  // The test never calls `release`, so the held download can end only by the transport being
  // stopped.
  commands_->stop(10s);
  auto answer = installing->wait();
  EXPECT_FALSE(answer.resolved);
  EXPECT_EQ(answer.value, "프로그램이 끝나는 중이라 업데이트를 멈췄어요.");
  EXPECT_EQ(files_in_folder(), 1u);
  EXPECT_EQ(read_file(executable_), "installed build");

  // A stop is final: a check made after it is refused too.
  auto later = std::make_shared<AwaitedResponder>();
  commands_->check(later);
  EXPECT_FALSE(later->wait().resolved);
}

}  // namespace
}  // namespace pomizell::update
