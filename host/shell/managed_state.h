// One value of each registered type for the whole run, handed out by type.
#pragma once

#include <cassert>
#include <memory>
#include <mutex>
#include <string>
#include <typeindex>
#include <unordered_map>
#include <vector>

namespace pomizell::shell {

class ManagedState {
 public:
  // Registers the value of type T; false when T is registered already (the first value stays).
  template <class T>
  bool manage(std::shared_ptr<T> value, std::string name) {
    std::lock_guard lock(mutex_);
    auto [it, inserted] = values_.try_emplace(std::type_index(typeid(T)), std::move(value));
    if (inserted) order_.push_back(std::move(name));
    return inserted;
  }

  template <class T>
  T* try_get() {
    std::lock_guard lock(mutex_);
    auto it = values_.find(std::type_index(typeid(T)));
    return it == values_.end() ? nullptr : static_cast<T*>(it->second.get());
  }

  template <class T>
  T& get() {
    T* value = try_get<T>();
    assert(value && "managed state requested before it was registered");
    return *value;
  }

  // The names given at registration, in registration order.
  std::vector<std::string> registration_order() const {
    std::lock_guard lock(mutex_);
    return order_;
  }

 private:
  mutable std::mutex mutex_;
  std::unordered_map<std::type_index, std::shared_ptr<void>> values_;
  std::vector<std::string> order_;
};

}  // namespace pomizell::shell
