// A window whose page never finished loading would stay hidden (or blank) for the rest of the run:
// eight seconds after a sticky-note or reply window is built, its watchdog removes it unless it is
// visible by then with its page loaded. A visible window whose page is still on its way (a sticky
// note waiting for the pages before it) is looked at again every eight seconds, a few times.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "shell/shell.h"

namespace pomizell::windows {

inline constexpr char kLoadWatchdogThreadName[] = "pomizell-window-load-watchdog";
inline constexpr std::chrono::seconds kLoadWatchdogDelay{8};
inline constexpr int kLoadWatchdogMostLooks = 8;

// The look itself: nothing when no window has the label, or the window is visible with its page
// loaded; true (look again later) when it is visible and its page still on its way; otherwise
// (hidden, its page given up, or either question unanswered) saves it as closed, always-on-top
// kept, and destroys it.
bool watch_window_load(shell::App& app, const std::string& label);

// Starts the detached watchdog thread for the label; a thread that cannot start is not reported. A
// watchdog asked to stop (the program quits) before its time is up looks at nothing.
void spawn_load_watchdog(shell::App& app, const std::string& label);

// For tests: how watchdogs started from now on wait before they look, true when the time is up
// (empty: pause_named_thread), and how many watchdog threads have not ended yet.
using WatchdogWait = std::function<bool(std::chrono::milliseconds)>;
void set_load_watchdog_wait(WatchdogWait wait);
std::size_t running_load_watchdogs();

}  // namespace pomizell::windows
