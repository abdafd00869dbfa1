// An update transport in memory: the manifest and the artifact a test sets, downloads counted, and
// a download that can be held half-way until the test lets it go or the transport is stopped.
#pragma once

#include <algorithm>
#include <condition_variable>
#include <mutex>
#include <optional>
#include <string>

#include "update/update_transport.h"

namespace pomizell::update::testing {

class MemoryTransport final : public UpdateTransport {
 public:
  long status = 200;
  std::string manifest;
  bool manifest_over_limit = false;
  std::string artifact;
  std::optional<size_t> cut_after;  // the connection ends after this many bytes

  Result<FetchedText> fetch(const std::string&, size_t) override {
    if (manifest_over_limit) return FetchedText{status, "", true};
    return FetchedText{status, manifest};
  }

  Status download(const std::string&, uint64_t, const DownloadSink& sink) override {
    {
      std::lock_guard lock(mutex_);
      ++downloads_;
      changed_.notify_all();
    }
    sink.started(artifact.size());
    size_t end = cut_after.value_or(artifact.size());
    for (size_t at = 0; at < end; at += 1000) {
      if (at >= artifact.size() / 2 && !wait_while_held())
        return fail(std::string(kDownloadFailedText));
      auto* bytes = reinterpret_cast<const uint8_t*>(artifact.data()) + at;
      if (!sink.chunk({bytes, std::min<size_t>(1000, end - at)})) return fail("stopped");
    }
    if (cut_after) return fail(std::string(kDownloadFailedText));
    return {};
  }

  void stop() override {
    std::lock_guard lock(mutex_);
    stopped_ = true;
    changed_.notify_all();
  }

  // Downloads stop half-way until `release`.
  void hold() {
    std::lock_guard lock(mutex_);
    held_ = true;
  }
  void release() {
    std::lock_guard lock(mutex_);
    held_ = false;
    changed_.notify_all();
  }
  // Waits until a download is held half-way.
  void wait_until_held() {
    std::unique_lock lock(mutex_);
    changed_.wait(lock, [this] { return waiting_; });
  }
  int downloads() const {
    std::lock_guard lock(mutex_);
    return downloads_;
  }

 private:
  // False when the transport was stopped meanwhile.
  bool wait_while_held() {
    std::unique_lock lock(mutex_);
    waiting_ = held_;
    changed_.notify_all();
    changed_.wait(lock, [this] { return !held_ || stopped_; });
    waiting_ = false;
    return !stopped_;
  }

  mutable std::mutex mutex_;
  std::condition_variable changed_;
  int downloads_ = 0;
  bool held_ = false;
  bool waiting_ = false;
  bool stopped_ = false;
};

}  // namespace pomizell::update::testing
