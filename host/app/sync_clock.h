// Every 60 seconds, asks every page to synchronise.
#pragma once

#include <chrono>

#include "shell/shell.h"

namespace pomizell::app {

inline constexpr std::chrono::seconds kSyncInterval{60};

// Starts the detached thread "pomizell-desktop-sync-clock", which runs until the program quits
// (stop_named_threads); false when it cannot be started.
bool start_sync_clock(shell::App& app, std::chrono::milliseconds interval = kSyncInterval);

}  // namespace pomizell::app
