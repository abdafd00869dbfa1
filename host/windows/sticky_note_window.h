// Sticky notes: one memo of the page in a small framed window of its own, labelled "sticky-"
// followed by the note id. The host knows only the ids; the page reads the memo from its storage.
#pragma once

#include <optional>
#include <string>
#include <string_view>

#include "shell/shell.h"

namespace pomizell::windows {

inline constexpr char kStickyNoteTitle[] = "포미 메모";

inline constexpr char kNoteIdInvalidText[] = "메모 번호가 올바르지 않아요.";
inline constexpr char kStickyWindowFailedText[] = "포스트잇을 꺼내지 못했어요.";
inline constexpr char kStickyTaskFailedText[] = "포스트잇 창 작업을 시작하지 못했어요.";

// 1 to 64 bytes of "-", ASCII digits and ASCII letters.
bool is_note_id(std::string_view note_id);

std::string sticky_note_label(std::string_view note_id);

// A new note window: 300 x 280 with a native frame, in the taskbar, visible at once; at
// (max(x, 0), max(y, 0)) logical pixels when both are given, otherwise centred.
shell::WindowOptions sticky_note_window_options(std::string_view note_id, std::optional<double> x,
                                                std::optional<double> y, bool always_on_top);

// Brings an open note to the front, or builds its window from the stored layout; either way the
// note is then stored as open with the given pin. x and y are physical pixels for a window that
// is already out and logical ones for a new window. It waits for window answers, so the caller
// must hold no lock the UI thread may need.
Status open_sticky_note_window(shell::App& app, std::string_view note_id, std::optional<double> x,
                               std::optional<double> y, bool always_on_top);

// The `open_sticky_note` command's body on the blocking pool: open_sticky_note_window, with a
// failure of the work itself answered as a text.
Status open_sticky_note(shell::App& app, std::string_view note_id, std::optional<double> x,
                        std::optional<double> y, bool always_on_top);

}  // namespace pomizell::windows
