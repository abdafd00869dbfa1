// A channel of capacity 1 that carries at most one message from one sender to one receiver. A
// sender dropped without sending closes the channel, so the receiver never waits for a message that
// can no longer come; a receiver that gives up closes it too, and a later send then fails.
#pragma once

#include <chrono>
#include <condition_variable>
#include <memory>
#include <mutex>
#include <optional>
#include <utility>

namespace pomizell::notifications {

enum class ReceiveEnd { kReceived, kTimedOut, kClosed };

template <class T>
struct Received {
  ReceiveEnd end = ReceiveEnd::kClosed;
  std::optional<T> value;  // set when end is kReceived
};

template <class T>
class OnceChannel {
  struct Shared {
    std::mutex mutex;
    std::condition_variable changed;
    std::optional<T> message;
    bool closed = false;
  };

 public:
  class Sender {
   public:
    explicit Sender(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    Sender(Sender&&) noexcept = default;
    Sender& operator=(Sender&&) noexcept = default;
    Sender(const Sender&) = delete;
    Sender& operator=(const Sender&) = delete;
    ~Sender() { close(); }

    // False when a message was sent already or the receiver has gone.
    bool send(T message) {
      if (!shared_) return false;
      std::lock_guard lock(shared_->mutex);
      if (shared_->closed || shared_->message) return false;
      shared_->message = std::move(message);
      shared_->changed.notify_all();
      return true;
    }

   private:
    void close() {
      if (!shared_) return;
      std::lock_guard lock(shared_->mutex);
      shared_->closed = true;
      shared_->changed.notify_all();
    }

    std::shared_ptr<Shared> shared_;
  };

  class Receiver {
   public:
    explicit Receiver(std::shared_ptr<Shared> shared) : shared_(std::move(shared)) {}
    Receiver(Receiver&&) noexcept = default;
    Receiver& operator=(Receiver&&) noexcept = default;
    Receiver(const Receiver&) = delete;
    Receiver& operator=(const Receiver&) = delete;
    ~Receiver() { give_up(); }

    // Waits at most `limit`; after a time-out the channel is closed for the sender.
    template <class Rep, class Period>
    Received<T> receive_for(std::chrono::duration<Rep, Period> limit) {
      std::unique_lock lock(shared_->mutex);
      bool arrived = shared_->changed.wait_for(lock, limit, [this] { return ready(); });
      if (!arrived) {
        shared_->closed = true;
        return {ReceiveEnd::kTimedOut, std::nullopt};
      }
      return take();
    }

    // Waits without a limit, until the message comes or the sender has gone.
    Received<T> receive() {
      std::unique_lock lock(shared_->mutex);
      shared_->changed.wait(lock, [this] { return ready(); });
      return take();
    }

   private:
    bool ready() const { return shared_->message.has_value() || shared_->closed; }

    // Called with the lock held and ready() true.
    Received<T> take() {
      shared_->closed = true;
      if (!shared_->message) return {ReceiveEnd::kClosed, std::nullopt};
      return {ReceiveEnd::kReceived, std::exchange(shared_->message, std::nullopt)};
    }

    void give_up() {
      if (!shared_) return;
      std::lock_guard lock(shared_->mutex);
      shared_->closed = true;
    }

    std::shared_ptr<Shared> shared_;
  };

  static std::pair<Sender, Receiver> open() {
    auto shared = std::make_shared<Shared>();
    return {Sender(shared), Receiver(shared)};
  }
};

}  // namespace pomizell::notifications
