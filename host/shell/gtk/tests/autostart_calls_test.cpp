// The start-at-login calls: the caller (the UI thread) never waits for the disk, a call is answered
// only once its work is done, and the calls run in the order they came.
#include "shell/gtk/autostart_calls.h"

#include <chrono>
#include <condition_variable>
#include <filesystem>
#include <fstream>
#include <future>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include <gtest/gtest.h>

#include "shell/fake/temp_dir.h"
#include "shell/gtk/autostart_entry.h"

namespace pomizell::shell::gtk {
namespace {

namespace fs = std::filesystem;
using namespace std::chrono_literals;

constexpr char kId[] = "com.example.pomizell";

// The answers of the calls, in the order they arrived: "resolved VALUE" or the text.
class Answers {
 public:
  std::shared_ptr<Responder> responder() { return std::make_shared<Recorder>(*this); }

  // The first `count` answers, or fewer when they have not all come within the limit.
  std::vector<std::string> first(std::size_t count, std::chrono::milliseconds limit = 10s) {
    std::unique_lock lock(mutex_);
    arrived_.wait_for(lock, limit, [&] { return answers_.size() >= count; });
    return answers_;
  }

 private:
  class Recorder final : public Responder {
   public:
    explicit Recorder(Answers& answers) : answers_(answers) {}
    void resolve(const Json& value) override { answers_.add("resolved " + value.dump()); }
    void reject(const std::string& text) override { answers_.add(text); }

   private:
    Answers& answers_;
  };

  void add(std::string answer) {
    {
      std::lock_guard lock(mutex_);
      answers_.push_back(std::move(answer));
    }
    arrived_.notify_all();
  }

  std::mutex mutex_;
  std::condition_variable arrived_;
  std::vector<std::string> answers_;
};

// The entry in a folder of the test's own, its flush held until the test lets it go.
class HeldDisk {
 public:
  AutostartWork work() {
    ReplaceOptions held;
    held.sync = [flushed = flushed_](int fd) {
      flushed.wait();
      return sync_file(fd);
    };
    const fs::path entry = autostart_entry_path(folder_, kId);
    return {[entry]() -> Result<bool> { return fs::exists(entry); },
            [this, held] {
              ran_on_ = std::this_thread::get_id();
              return write_autostart_entry(folder_, kId, "포미젤", "/opt/pomizell/pomizell", held);
            },
            [entry]() -> Status {
              std::error_code error;
              fs::remove(entry, error);
              if (error) return fail("지우지 못했어요.");
              return {};
            }};
  }
  void let_flush() { let_flush_.set_value(); }
  bool has_entry() const { return fs::exists(autostart_entry_path(folder_, kId)); }
  std::thread::id ran_on() const { return ran_on_; }

 private:
  TempDir dir_;
  fs::path folder_ = dir_.path() / "autostart";
  std::promise<void> let_flush_;
  std::shared_future<void> flushed_ = let_flush_.get_future().share();
  std::thread::id ran_on_;
};

TEST(AutostartCalls, TheCallerDoesNotWaitForTheDiskAndTheAnswerWaitsForTheEntry) {
  HeldDisk disk;
  AutostartCalls calls(disk.work());
  Answers answers;
  const std::thread::id caller = std::this_thread::get_id();
  std::future<void> called =
      std::async(std::launch::async, [&] { calls.enable(answers.responder()); });
  const bool returned = called.wait_for(2s) == std::future_status::ready;
  EXPECT_TRUE(returned) << "the call waited for the disk";
  EXPECT_TRUE(answers.first(1, 200ms).empty()) << "answered before the entry was on the disk";

  disk.let_flush();
  called.wait();
  EXPECT_EQ(answers.first(1), std::vector<std::string>{"resolved null"});
  EXPECT_TRUE(disk.has_entry());
  EXPECT_NE(disk.ran_on(), caller);
}

TEST(AutostartCalls, CallsRunInTheOrderTheyCame) {
  HeldDisk disk;
  AutostartCalls calls(disk.work());
  Answers answers;
  std::thread ui([&] {
    calls.enable(answers.responder());
    calls.is_enabled(answers.responder());
    calls.disable(answers.responder());
    calls.is_enabled(answers.responder());
  });
  // Nothing after the held write is answered before it.
  EXPECT_TRUE(answers.first(1, 200ms).empty());
  disk.let_flush();
  ui.join();
  EXPECT_EQ(answers.first(4), (std::vector<std::string>{"resolved null", "resolved true",
                                                        "resolved null", "resolved false"}));
  EXPECT_FALSE(disk.has_entry());
}

TEST(AutostartCalls, AFailedWriteIsAnsweredWithItsText) {
  TempDir dir;
  const fs::path file = dir.path() / "a-file";
  std::ofstream(file) << "not a folder";
  AutostartWork work{[] { return Result<bool>(false); },
                     [file] { return write_autostart_entry(file, kId, "포미젤", "/opt/p"); },
                     [] { return Status(); }};
  AutostartCalls calls(std::move(work));
  Answers answers;
  calls.enable(answers.responder());
  EXPECT_EQ(answers.first(1),
            std::vector<std::string>{"로그인할 때 시작하도록 설정하지 못했어요."});
}

}  // namespace
}  // namespace pomizell::shell::gtk
