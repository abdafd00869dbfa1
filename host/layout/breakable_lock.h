// A mutex around a value that stays broken once a holder failed while holding it: when a guard is
// left because an exception is passing through, every later lock() is refused for the rest of the
// run, so no one goes on with a value that a failed holder may have left half-changed.
#pragma once

#include <atomic>
#include <exception>
#include <mutex>
#include <optional>
#include <utility>

namespace pomizell::layout {

template <class T>
class BreakableLock {
 public:
  class Guard {
   public:
    Guard(Guard&&) noexcept = default;
    Guard& operator=(Guard&&) = delete;
    ~Guard() {
      if (lock_.owns_lock() && std::uncaught_exceptions() > exceptions_at_entry_) {
        owner_->broken_.store(true);
      }
    }

    T& operator*() const { return owner_->value_; }
    T* operator->() const { return &owner_->value_; }

   private:
    friend class BreakableLock;
    explicit Guard(BreakableLock& owner)
        : owner_(&owner), lock_(owner.mutex_), exceptions_at_entry_(std::uncaught_exceptions()) {}

    BreakableLock* owner_;
    std::unique_lock<std::mutex> lock_;
    int exceptions_at_entry_;
  };

  BreakableLock() = default;
  BreakableLock(const BreakableLock&) = delete;
  BreakableLock& operator=(const BreakableLock&) = delete;

  // Waits for the lock; nothing (and the lock released again) when an earlier holder failed.
  std::optional<Guard> lock() {
    Guard guard(*this);
    if (broken_.load()) return std::nullopt;
    return std::optional<Guard>(std::move(guard));
  }

  bool broken() const { return broken_.load(); }

 private:
  std::mutex mutex_;
  std::atomic<bool> broken_{false};
  T value_{};
};

}  // namespace pomizell::layout
