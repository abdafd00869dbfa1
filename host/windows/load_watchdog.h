// A window whose page never finished loading would stay hidden (or blank) for the rest of the run:
// eight seconds after a sticky-note or reply window is built, its watchdog removes it when it is
// hidden by then. A visible window whose page is still on its way (a sticky note waiting for the
// pages before it) is looked at again every eight seconds, a few times; one whose page the shell
// gave up has it loaded once more at once, and after that only when it is next shown: a note the
// user sees stays out, and open in the layout file, whatever became of its page.
#pragma once

#include <chrono>
#include <cstddef>
#include <functional>
#include <string>

#include "shell/shell.h"

namespace pomizell::windows {

inline constexpr char kLoadWatchdogThreadName[] = "pomizell-window-load-watchdog";
// How long a new window's page has before its window is looked at: a reply page of the server
// that has not shown within 8 s of its window is not coming. The same pace serves the later looks.
inline constexpr std::chrono::seconds kLoadWatchdogDelay{8};
// Looks at a visible window whose page is on its way: 64 s, enough for a note's page given up,
// loaded again and given up once more (two rounds of two 8 s attempts) behind a few other pages.
inline constexpr int kLoadWatchdogMostLooks = 8;

enum class WatchdogLook {
  kDone,         // nothing more to look at
  kLookAgain,    // visible, its page on its way
  kLoadedAgain,  // visible, its page given up: asked to load it once more
};

// The look itself: done when no window has the label, or the window is visible with its page
// loaded; look again when it is visible and its page on its way; when it is visible and its page
// given up, loads it again (where `may_load_again`, else leaves it as it is, done). Otherwise
// (hidden, or either question unanswered) saves it as closed, always-on-top kept, and destroys it.
WatchdogLook watch_window_load(shell::App& app, const std::string& label, bool may_load_again);

// Starts the detached watchdog thread for the label; a thread that cannot start is not reported. A
// watchdog asked to stop (the program quits) before its time is up looks at nothing.
void spawn_load_watchdog(shell::App& app, const std::string& label);

// For tests: how watchdogs started from now on wait before they look, true when the time is up
// (empty: pause_named_thread), and how many watchdog threads have not ended yet.
using WatchdogWait = std::function<bool(std::chrono::milliseconds)>;
void set_load_watchdog_wait(WatchdogWait wait);
std::size_t running_load_watchdogs();

}  // namespace pomizell::windows
