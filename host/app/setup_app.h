// The setup hook: runs once on the UI thread when the application is ready. It names the process
// towards the desktop, starts the sync clock, puts the main window where it was, reopens the
// sticky notes that were open at the last exit and builds the tray.
#pragma once

#include <cstddef>
#include <string>
#include <vector>

#include "layout/window_layout_file.h"
#include "shell/shell.h"

namespace pomizell::app {

inline constexpr char kTrayId[] = "pomizell-tray";
inline constexpr char kTrayTooltip[] = "포미젤";
inline constexpr char kStickyRestoreThreadName[] = "pomizell-sticky-restore";

// A sticky note that was open when the program last ran.
struct StickyRestore {
  std::string note_id;
  bool always_on_top = false;
  friend bool operator==(const StickyRestore&, const StickyRestore&) = default;
};

// At most as many notes as the memo pad holds memos are reopened: a file with more open entries
// (planted, or left by a fault) would otherwise cost a window and a thread each at every start.
inline constexpr std::size_t kMaxReopenedStickyNotes = 40;

// The notes to reopen, by label: entries labelled "sticky-" and a valid note id that are stored
// as open, the first kMaxReopenedStickyNotes of them; the others stay closed.
std::vector<StickyRestore> sticky_notes_to_reopen(const layout::WindowLayoutStore& store);

// The tray icon with its menu: show, launch, a separator, quit. The icon stays empty here: the
// shell gives the tray the application's default window icon.
shell::TrayOptions tray_options();

// Fails only when the tray cannot be built.
Status setup_app(shell::App& app);

// On the UI thread, for every menu event and every event of the tray icon.
void handle_tray_menu_event(shell::App& app, const std::string& item_id);
void handle_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event);
// On the UI thread, when a later start of the program in this session hands over: the widget
// comes forward as the tray's show item brings it.
void handle_handover(shell::App& app);

}  // namespace pomizell::app
