/*
 * Checks the setup hook and the tray handlers on a fake app whose layout file is a real one on
 * disk. The filter tests pass stores built in memory straight to sticky_notes_to_reopen. The
 * fixture tests write a layout file where they need one, call setup_app and then look at the
 * windows, the tray and the stored entries. Notes reopen on threads of their own, so tests that
 * expect them wait before they look. The tray tests build on the same fixture, with setup done and
 * the main window hidden.
 */
#include "app/setup_app.h"

#include <algorithm>
#include <chrono>
#include <filesystem>
#include <string>
#include <thread>

#include <gtest/gtest.h>

#include "build_settings.h"
#include "layout/layout_store_writer.h"
#include "layout/tests/layout_test_support.h"
#include "shell/fake/fake_app.h"
#include "windows/tests/watchdog_gate.h"

namespace pomizell::app {
namespace {

using layout::WindowLayout;
using layout::WindowLayoutStore;
using layout::testing_support::register_layout_state;
using layout::testing_support::stored_layout;

// The values are x, y, width, height, the open flag and the always-on-top flag, in that order.
WindowLayout open_entry(bool always_on_top = false) {
  return {10, 20, 300, 280, true, always_on_top};
}

// Covers the edges of the filter: an id of 64 characters passes and one of 65 does not, an
// underscore or a letter outside ASCII is refused, and the prefix is matched with its case. A
// doubled prefix loses its first part only, so "sticky-d4" is a valid id.
TEST(StickyRestoreFilter, ReopensOpenNotesWithAValidIdOnly) {
  WindowLayoutStore store;
  store.windows = {
      {"sticky-a1", open_entry(true)},
      {"sticky-B-2", open_entry()},
      {"sticky-c3", {10, 20, 300, 280, false, false}},
      {"sticky-", open_entry()},
      {"sticky-" + std::string(65, 'x'), open_entry()},
      {"sticky-" + std::string(64, 'x'), open_entry()},
      {"sticky-a_1", open_entry()},
      {"sticky-메모", open_entry()},
      {"sticky-sticky-d4", open_entry()},
      {"Sticky-e5", open_entry()},
      {"pomizell-reply", open_entry()},
      {"main", open_entry()},
  };
  std::vector<StickyRestore> notes = sticky_notes_to_reopen(store);
  // Both lists are sorted by the same rule, so the expected notes can be written down in any
  // order.
  std::sort(notes.begin(), notes.end(),
            [](const auto& a, const auto& b) { return a.note_id < b.note_id; });
  std::vector<StickyRestore> expected = {
      {"B-2", false}, {"a1", true}, {"sticky-d4", false}, {std::string(64, 'x'), false}};
  std::sort(expected.begin(), expected.end(),
            [](const auto& a, const auto& b) { return a.note_id < b.note_id; });
  EXPECT_EQ(notes, expected);
}

TEST(StickyRestoreFilter, ReopensNoMoreNotesThanTheMemoPadHoldsTheSameOnesEachTime) {
  WindowLayoutStore store;
  // Counting from 10000 to 19999 gives every id five digits, so the order by text is the order by
  // number and the first 40 are n10000 to n10039. Even numbers are on top and odd ones are not,
  // which shows that each flag stays with its note.
  for (int i = 0; i < 10'000; ++i) {
    store.windows.emplace("sticky-n" + std::to_string(10'000 + i), open_entry(i % 2 == 0));
  }
  std::vector<StickyRestore> notes = sticky_notes_to_reopen(store);
  ASSERT_EQ(notes.size(), kMaxReopenedStickyNotes);
  EXPECT_EQ(notes.front(), (StickyRestore{"n10000", true}));
  EXPECT_EQ(notes.back(), (StickyRestore{"n10039", false}));
}

TEST(TrayOptions, HasItsIdTooltipAndMenuInOrder) {
  shell::TrayOptions options = tray_options();
  EXPECT_EQ(options.id, "pomizell-tray");
  EXPECT_EQ(options.tooltip, "포미젤");
  EXPECT_FALSE(options.menu_on_left_click);
  ASSERT_EQ(options.menu.size(), 4u);
  EXPECT_EQ(options.menu[0].id, "show");
  EXPECT_EQ(options.menu[0].text, "포미젤 보기");
  EXPECT_EQ(options.menu[1].id, "launch");
  EXPECT_EQ(options.menu[1].text, "포미젤 실행");
  EXPECT_TRUE(options.menu[2].separator);
  EXPECT_EQ(options.menu[3].id, "quit");
  EXPECT_EQ(options.menu[3].text, "포미젤 종료");
  EXPECT_TRUE(options.on_menu_item);
  EXPECT_TRUE(options.on_icon_event);
}

// The sync clock that setup starts runs for the rest of the process, so the app it holds is never
// destroyed.
class SetupAppTest : public ::testing::Test {
 protected:
  SetupAppTest() : app(*new shell::FakeApp) {
    register_layout_state(app);
    shell::WindowOptions options;
    options.label = "main";
    options.width = 430;
    options.height = 690;
    options.centered = true;
    options.focused = false;
    // Added before any test calls setup_app, which looks the main window up by its label.
    main = app.add_window(options);
  }

  // Stores the entries one by one through the layout code's own save function. A failed ASSERT
  // leaves this helper but not the test that called it.
  void write_store(const WindowLayoutStore& store) {
    for (const auto& [label, entry] : store.windows) {
      ASSERT_TRUE(layout::save_window_layout(app, label, entry.x, entry.y, entry.width,
                                             entry.height, entry.open, entry.always_on_top));
    }
  }

  // Looks every millisecond, because a restore thread opens its window at a moment of its own;
  // after ten seconds it answers false instead of hanging.
  bool wait_for_window(const std::string& label) {
    auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(10);
    while (!app.window(label)) {
      if (std::chrono::steady_clock::now() > deadline) return false;
      std::this_thread::sleep_for(std::chrono::milliseconds(1));
    }
    return true;
  }

  shell::FakeApp& app;
  shell::FakeWindowPtr main;
  // Lets a test wait until as many reopened notes as it expects are being watched.
  windows::testing_support::WatchdogGate gate;
};

TEST_F(SetupAppTest, NamesTheProcessAndBuildsTheTray) {
  ASSERT_TRUE(setup_app(app));
  EXPECT_EQ(app.process_identity(), std::string(build_settings::kApplicationIdentifier));
  auto tray = app.tray();
  ASSERT_TRUE(tray);
  EXPECT_EQ(tray->id, "pomizell-tray");
  EXPECT_EQ(tray->menu.size(), 4u);
}

// setup_app drops the status of the process name, so the later steps still run and the tray is
// there.
TEST_F(SetupAppTest, AProcessIdentityThatCannotBeSetIsIgnored) {
  app.fail(shell::AppOp::kSetProcessIdentity);
  EXPECT_TRUE(setup_app(app));
  EXPECT_TRUE(app.tray());
}

TEST_F(SetupAppTest, ATrayThatCannotBeBuiltFailsSetup) {
  app.fail(shell::AppOp::kCreateTray, "알림 영역을 만들지 못했어요.");
  Status setup = setup_app(app);
  ASSERT_FALSE(setup);
  // The tray's failure text comes back unchanged, since setup_app returns that status as it is.
  EXPECT_EQ(setup.error(), "알림 영역을 만들지 못했어요.");
}

// The stored 500 x 700 differs from the fixture's 430 x 690, so the size checked below can come
// only from the entry. Its open flag is false, yet the window has to stay visible.
TEST_F(SetupAppTest, AppliesTheMainEntryEvenWhenStoredAsClosed) {
  write_store({.windows = {{"main", {70, 60, 500, 700, false, false}}}});
  ASSERT_TRUE(setup_app(app));
  shell::FakeWindowState state = main->state();
  EXPECT_EQ(state.position, (shell::PhysicalPosition{70, 60}));
  EXPECT_EQ(state.size, (shell::PhysicalSize{500, 700}));
  EXPECT_FALSE(state.always_on_top);
  EXPECT_TRUE(state.visible);
}

TEST_F(SetupAppTest, WithoutALayoutFileTheMainWindowStaysWhereItIsAndNoNoteOpens) {
  shell::FakeWindowState before = main->state();
  ASSERT_TRUE(setup_app(app));
  EXPECT_EQ(main->state().position, before.position);
  EXPECT_EQ(main->state().size, before.size);
  // The main window came in through add_window and is not counted here, so the list holds reopened
  // notes alone.
  EXPECT_TRUE(app.created_windows().empty());
}

TEST_F(SetupAppTest, ReopensTheNotesThatWereOpenAndNotTheOthers) {
  // Two entries qualify; the third was stored as closed, and the last one lacks the sticky prefix.
  write_store({.windows = {{"sticky-a1", {100, 110, 320, 300, true, true}},
                           {"sticky-B-2", {400, 110, 300, 280, true, false}},
                           {"sticky-c3", {700, 110, 300, 280, false, false}},
                           {"pomizell-reply", {0, 0, 1180, 820, true, false}}}});
  ASSERT_TRUE(setup_app(app));
  ASSERT_TRUE(wait_for_window("sticky-a1"));
  ASSERT_TRUE(wait_for_window("sticky-B-2"));
  // Both restores have to get this far before the checks below read positions and count windows.
  ASSERT_TRUE(gate.wait_for_waiting(2)) << "both reopened notes are watched";

  EXPECT_EQ(app.fake_window("sticky-a1")->state().position, (shell::PhysicalPosition{100, 110}));
  EXPECT_TRUE(app.fake_window("sticky-a1")->state().always_on_top);
  EXPECT_EQ(app.window("sticky-c3"), nullptr);
  EXPECT_EQ(app.window("pomizell-reply"), nullptr);
  EXPECT_EQ(app.created_windows().size(), 2u);
  // Reopening a note leaves the stored flags as they were: open stays open and closed stays
  // closed.
  EXPECT_TRUE(stored_layout(app, "sticky-B-2")->open);
  EXPECT_FALSE(stored_layout(app, "sticky-c3")->open);
}

// Ten times the notes that reopen: the filter's own test above takes ten thousand; here each
// reopened note saves the whole file once, so a smaller file keeps the run short under the
// sanitizers and still shows that the rest stay closed.
TEST_F(SetupAppTest, AFileWithFourHundredOpenNotesReopensFortyAndLeavesTheRestClosed) {
  // Ten times 40 makes 400 notes, with the ids n10000 to n10399.
  constexpr int kOpenNotes = 10 * static_cast<int>(kMaxReopenedStickyNotes);
  WindowLayoutStore store;
  for (int i = 0; i < kOpenNotes; ++i) {
    store.windows.emplace("sticky-n" + std::to_string(10'000 + i), open_entry());
  }
  // The text is made once and written in one go; write_store would run a save for each of the 400
  // entries.
  Result<std::string> text = layout::layout_store_text(store);
  ASSERT_TRUE(text);
  layout::testing_support::write_file(layout::testing_support::layout_file(app), *text);

  ASSERT_TRUE(setup_app(app));
  ASSERT_TRUE(gate.wait_for_waiting(kMaxReopenedStickyNotes)) << "every reopened note is watched";
  EXPECT_EQ(app.created_windows().size(), kMaxReopenedStickyNotes);
  // The 40 smallest ids end at n10039, so n10040 is the first note left closed and n10399 the
  // last.
  EXPECT_TRUE(app.window("sticky-n10039"));
  EXPECT_FALSE(app.window("sticky-n10040"));
  EXPECT_FALSE(app.window("sticky-n10399"));
}

// Two names carry the temporary prefix: a regular file, which setup removes, and a symbolic link,
// which it leaves in place together with the file it points to.
TEST_F(SetupAppTest, RemovesTheTemporaryFilesThatAKilledSaveLeftBehind) {
  const std::filesystem::path folder = layout::testing_support::layout_file(app).parent_path();
  const std::string stale = std::string(layout::kLayoutTempFilePrefix) + "k1ll3dk1ll3d";
  const std::string linked = std::string(layout::kLayoutTempFilePrefix) + "l1nkl1nkl1nk";
  layout::testing_support::write_file(folder / stale, "{\"version\": 2, \"windows\": {}}");
  layout::testing_support::write_file(app.temp_root() / "precious", "the user's own");
  std::filesystem::create_symlink(app.temp_root() / "precious", folder / linked);
  write_store({.windows = {{"main", {70, 60, 500, 700, true, false}}}});

  ASSERT_TRUE(setup_app(app));
  // Waits for the queued saves, so that none still under way changes the folder while it is
  // listed.
  ASSERT_TRUE(layout::wait_for_queued_layout_saves(app, std::chrono::seconds(10)));
  EXPECT_EQ(layout::testing_support::folder_entries(folder),
            (std::vector<std::string>{layout::kLayoutFileName, linked}));
  // The link leads out of the layout folder, so its target is checked as well as the link.
  EXPECT_EQ(layout::testing_support::read_file(app.temp_root() / "precious"), "the user's own");
  EXPECT_EQ(main->state().position, (shell::PhysicalPosition{70, 60}));
}

class TrayHandlersTest : public SetupAppTest {
 protected:
  // Every tray test starts with setup done and the main window hidden. EXPECT is used because
  // GoogleTest's ASSERT macros cannot be used in a constructor.
  TrayHandlersTest() {
    EXPECT_TRUE(setup_app(app));
    EXPECT_TRUE(main->hide());
  }
  bool click(shell::TrayIconEventKind kind, shell::TrayMouseButton button,
             shell::TrayButtonState state) {
    return app.tray_icon_event({kind, button, state});
  }
  // Shown, restored and focused, and stored as open.
  void expect_brought_back() {
    shell::FakeWindowState state = main->state();
    EXPECT_TRUE(state.visible);
    EXPECT_FALSE(state.minimized);
    EXPECT_TRUE(state.focused);
    // Stops here when there is no entry, since the next line reads through the optional.
    ASSERT_TRUE(stored_layout(app, "main"));
    EXPECT_TRUE(stored_layout(app, "main")->open);
  }
};

TEST_F(TrayHandlersTest, ALeftButtonReleaseShowsTheMainWindowAndMarksItOpen) {
  // The window is now hidden and minimized, so the click has to undo both.
  main->user_minimize();
  ASSERT_TRUE(click(shell::TrayIconEventKind::kClick, shell::TrayMouseButton::kLeft,
                    shell::TrayButtonState::kUp));
  expect_brought_back();
}

TEST_F(TrayHandlersTest, EveryOtherIconEventIsIgnored) {
  using Kind = shell::TrayIconEventKind;
  using Button = shell::TrayMouseButton;
  using State = shell::TrayButtonState;
  struct Case {
    Kind kind;
    Button button;
    State state;
  };
  // Each case misses the accepted event, a click with the left button released, in one respect:
  // the first in the state, the next two in the button and the last four in the kind.
  for (Case c :
       {Case{Kind::kClick, Button::kLeft, State::kDown},
        Case{Kind::kClick, Button::kRight, State::kUp},
        Case{Kind::kClick, Button::kMiddle, State::kUp},
        Case{Kind::kDoubleClick, Button::kLeft, State::kUp},
        Case{Kind::kEnter, Button::kLeft, State::kUp}, Case{Kind::kMove, Button::kLeft, State::kUp},
        Case{Kind::kLeave, Button::kLeft, State::kUp}}) {
    ASSERT_TRUE(click(c.kind, c.button, c.state));
  }
  EXPECT_FALSE(main->state().visible);
  // Showing the main window stores it as open, so a missing entry confirms that none of these
  // events did so.
  EXPECT_EQ(stored_layout(app, "main"), std::nullopt);
}

TEST_F(TrayHandlersTest, TheMenuShowsLaunchesAndQuits) {
  // The menu id is "show" in lower case, so this one matches nothing, and neither does the word
  // "separator".
  ASSERT_TRUE(app.choose_tray_item("Show"));
  ASSERT_TRUE(app.choose_tray_item("separator"));
  EXPECT_FALSE(main->state().visible) << "ids are compared exactly";

  ASSERT_TRUE(app.choose_tray_item("show"));
  EXPECT_TRUE(main->state().visible);

  ASSERT_TRUE(app.choose_tray_item("launch"));
  EXPECT_EQ(app.opened_urls(),
            std::vector<std::string>{std::string(build_settings::kServerOrigin) + "/pomizell"});
  // Launching leaves the program running; the exit code appears only after the quit item.
  EXPECT_EQ(app.exit_code(), std::nullopt);

  ASSERT_TRUE(app.choose_tray_item("quit"));
  EXPECT_EQ(app.exit_code(), 0);
}

TEST_F(TrayHandlersTest, AHandoverFromALaterStartBringsTheWidgetBackAsTheShowItemDoes) {
  main->user_minimize();
  // Goes through the UI thread, as the handler requires.
  app.run_on_ui([this] { handle_handover(app); });
  expect_brought_back();
  // A later start that hands over must not end this instance.
  EXPECT_EQ(app.exit_code(), std::nullopt);
}

// The tray handler drops the result of opening the page, so a failure there does not end the
// program.
TEST_F(TrayHandlersTest, AGamePageThatCannotOpenIsDropped) {
  app.fail(shell::AppOp::kOpenUrl);
  EXPECT_TRUE(app.choose_tray_item("launch"));
  EXPECT_EQ(app.exit_code(), std::nullopt);
}

}  // namespace
}  // namespace pomizell::app
