// Each window's extended style word as it was before its first opacity change, by native handle.
#pragma once

#include <cstdint>
#include <map>

#include "layout/breakable_lock.h"
#include "shell/layered_window.h"

namespace pomizell::windows {

using OriginalStyles = std::map<shell::NativeWindowHandle, std::uint32_t>;

// Taken alone, by the opacity command only; broken for good when a holder failed while holding it.
class WindowOpacityStyles : public layout::BreakableLock<OriginalStyles> {};

}  // namespace pomizell::windows
