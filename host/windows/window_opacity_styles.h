// Each window's extended style word as it was before its first opacity change, by native handle.
#pragma once

#include <cstdint>
#include <map>
#include <mutex>

namespace pomizell::windows {

using NativeWindowHandle = std::uintptr_t;

struct WindowOpacityStyles {
  std::mutex lock;
  // True once a holder failed while holding the lock; later users get an error text.
  bool broken = false;
  std::map<NativeWindowHandle, std::int64_t> original_styles;
};

}  // namespace pomizell::windows
