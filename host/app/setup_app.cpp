/*
 * Prepares the application once at start and answers the tray and handover events that follow. The
 * stored layout is read a single time and feeds two steps: placing the main window and choosing
 * the sticky notes, which then open on named threads of their own. The tray's show item, a left
 * click on its icon and a handover all end in the same layout function.
 */
#include "app/setup_app.h"

#include <algorithm>
#include <string_view>

#include "app/sync_clock.h"
#include "build_settings.h"
#include "commands/link_commands.h"
#include "common/named_thread.h"
#include "layout/main_window.h"
#include "layout/window_layout_capture.h"
#include "layout/window_layout_events.h"
#include "windows/sticky_note_window.h"

namespace pomizell::app {
namespace {

// Without a main window or a stored entry for it, nothing is applied and the window stays as it
// was created.
void apply_stored_main_layout(shell::App& app, const layout::WindowLayoutStore& store) {
  shell::WindowPtr main = app.window(layout::kMainWindowLabel);
  auto entry = store.windows.find(layout::kMainWindowLabel);
  // The stored open flag plays no part: the main window is shown at start in any case.
  if (main && entry != store.windows.end()) layout::apply_window_layout(*main, entry->second);
}

void restore_sticky_note(shell::App& app, const StickyRestore& note) {
  try {
    (void)windows::open_sticky_note_window(app, note.note_id, std::nullopt, std::nullopt,
                                           note.always_on_top);
  } catch (...) {
    // The note stays closed; a restore thread has no one to tell.
  }
}

void reopen_sticky_notes(shell::App& app, const layout::WindowLayoutStore& store) {
  // Each closure takes over its note, as the list is gone once the loop ends, but holds the app by
  // reference, so the app has to outlive the threads.
  for (StickyRestore& note : sticky_notes_to_reopen(store)) {
    (void)spawn_named_thread(kStickyRestoreThreadName,
                             [&app, note = std::move(note)] { restore_sticky_note(app, note); });
  }
}

}  // namespace

std::vector<StickyRestore> sticky_notes_to_reopen(const layout::WindowLayoutStore& store) {
  constexpr std::string_view prefix = layout::kStickyLabelPrefix;
  std::vector<StickyRestore> notes;
  for (const auto& [label, entry] : store.windows) {
    if (!label.starts_with(prefix) || !entry.open) continue;
    std::string_view note_id = std::string_view(label).substr(prefix.size());
    // The id is what follows the first prefix: "sticky-sticky-d4" gives "sticky-d4", which is
    // valid.
    if (!windows::is_note_id(note_id)) continue;
    notes.push_back({std::string(note_id), entry.always_on_top});
  }
  // The map's order changes from run to run; by label the same notes come back every time.
  const auto by_id = [](const StickyRestore& a, const StickyRestore& b) {
    return a.note_id < b.note_id;
  };
  if (notes.size() > kMaxReopenedStickyNotes) {
    // Gathers the 40 smallest ids at the front without ordering the rest; the sort below then
    // orders those that stay.
    std::nth_element(notes.begin(), notes.begin() + kMaxReopenedStickyNotes, notes.end(), by_id);
    notes.resize(kMaxReopenedStickyNotes);
  }
  std::sort(notes.begin(), notes.end(), by_id);
  return notes;
}

shell::TrayOptions tray_options() {
  shell::TrayOptions options;
  options.id = kTrayId;
  options.tooltip = kTrayTooltip;
  options.menu = {
      {"show", "포미젤 보기", false},
      {"launch", "포미젤 실행", false},
      {"", "", true},
      {"quit", "포미젤 종료", false},
  };
  options.menu_on_left_click = false;
  options.on_menu_item = handle_tray_menu_event;
  options.on_icon_event = handle_tray_icon_event;
  return options;
}

Status setup_app(shell::App& app) {
  (void)app.set_process_identity(std::string(build_settings::kApplicationIdentifier));
  (void)start_sync_clock(app);

  layout::remove_stale_layout_temp_files(app);
  layout::WindowLayoutStore store = layout::load_layout_store(app);
  apply_stored_main_layout(app, store);
  reopen_sticky_notes(app, store);

  // The tray's status is the hook's result, while a failed process name or clock does not stop the
  // start.
  return app.create_tray(tray_options());
}

// Ids are compared exactly, and one that matches none of the three does nothing.
void handle_tray_menu_event(shell::App& app, const std::string& item_id) {
  if (item_id == "show") {
    layout::show_main_window(app);
  } else if (item_id == "launch") {
    (void)commands::open_game_page(app);
  } else if (item_id == "quit") {
    app.exit(0);
  }
}

void handle_tray_icon_event(shell::App& app, const shell::TrayIconEvent& event) {
  // A click arrives as a press and a release; acting on the release alone shows the window once.
  if (event.kind == shell::TrayIconEventKind::kClick &&
      event.button == shell::TrayMouseButton::kLeft && event.state == shell::TrayButtonState::kUp) {
    layout::show_main_window(app);
  }
}

void handle_handover(shell::App& app) { layout::show_main_window(app); }

}  // namespace pomizell::app
