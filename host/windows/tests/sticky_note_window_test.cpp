/*
 * Checks the opening of note windows: which ids are accepted, how a new window is placed and
 * stored, and how a note already out is brought back. Most tests call open_sticky_note_window on a
 * fake app, then compare the created options, the window's state and the layout stored under the
 * label. What was asked for and what came of it can differ, since a stored layout or centring may
 * move the window after it is created. The gate holds the load watchdogs, so they change nothing
 * while a test body runs.
 */
#include "windows/sticky_note_window.h"

#include <gtest/gtest.h>

#include "layout/tests/layout_test_support.h"
#include "shell/fake/fake_app.h"
#include "windows/tests/watchdog_gate.h"

namespace pomizell::windows {
namespace {

using layout::testing_support::register_layout_state;
using layout::testing_support::stored_layout;
using testing_support::WatchdogGate;

class StickyNoteTest : public ::testing::Test {
 protected:
  StickyNoteTest() { register_layout_state(app); }

  // EXPECT and not ASSERT, because a fatal assertion can only be used in a function returning
  // void. With no window created, empty options are returned and front() is not called on an empty
  // list.
  shell::WindowOptions only_created_options() {
    auto created = app.created_windows();
    EXPECT_EQ(created.size(), 1u);
    return created.empty() ? shell::WindowOptions{} : created.front();
  }

  shell::FakeApp app;
  // Must stay below the app: members are destroyed in reverse order, and the gate waits for the
  // watchdogs to end.
  WatchdogGate gate;
};

struct NoteIdCase {
  const char* name;
  std::string note_id;
  bool accepted;
};

class NoteIdTest : public StickyNoteTest, public ::testing::WithParamInterface<NoteIdCase> {};

TEST_P(NoteIdTest, OnlyDashesDigitsAndAsciiLettersUpTo64Bytes) {
  const NoteIdCase& c = GetParam();
  EXPECT_EQ(is_note_id(c.note_id), c.accepted);
  // The same id goes through the whole opening, so an id the check refuses must also leave no
  // window behind.
  Status opened = open_sticky_note_window(app, c.note_id, std::nullopt, std::nullopt, false);
  EXPECT_EQ(opened.ok(), c.accepted);
  if (c.accepted) {
    EXPECT_NE(app.window("sticky-" + c.note_id), nullptr);
  } else {
    EXPECT_EQ(opened.error(), "메모 번호가 올바르지 않아요.");
    EXPECT_TRUE(app.created_windows().empty());
  }
}

// max_64 is three runs of ten characters with a dash each, 33 bytes, plus 31 times Z: exactly 64,
// the longest id allowed, with len_65 just beyond it. The limit and the check work on bytes, so
// the accented letter and the Hangul fail on bytes outside ASCII. The slash case would otherwise
// end up in the page path.
INSTANTIATE_TEST_SUITE_P(
    Ids, NoteIdTest,
    ::testing::Values(
        NoteIdCase{"short", "a1", true}, NoteIdCase{"dashes", "B-2", true},
        NoteIdCase{"max_64", "ABCDEFGHIJ-abcdefghij-0123456789-" + std::string(31, 'Z'), true},
        NoteIdCase{"empty", "", false}, NoteIdCase{"len_65", std::string(65, 'a'), false},
        NoteIdCase{"underscore", "a_1", false}, NoteIdCase{"blank", "a 1", false},
        NoteIdCase{"hangul", "메모", false}, NoteIdCase{"latin_accent", "caf\xc3\xa9", false},
        NoteIdCase{"slash", "a/../b", false}),
    [](const auto& test_case) { return std::string(test_case.param.name); });

TEST_F(StickyNoteTest, ANewNoteIsAFramedCentredWindowInTheTaskbarStoredAsOpen) {
  ASSERT_TRUE(open_sticky_note_window(app, "a1", std::nullopt, std::nullopt, true));
  const shell::WindowOptions options = only_created_options();
  EXPECT_EQ(options.label, "sticky-a1");
  EXPECT_EQ(options.title, "포미 메모");
  auto* page = std::get_if<shell::LocalPage>(&options.page);
  ASSERT_NE(page, nullptr);
  EXPECT_EQ(page->path, "index.html#sticky/a1");
  EXPECT_EQ(options.width, 300);
  EXPECT_EQ(options.height, 280);
  EXPECT_EQ(options.min_width, 220);
  EXPECT_EQ(options.min_height, 190);
  EXPECT_TRUE(options.centered);
  EXPECT_TRUE(options.visible);
  EXPECT_TRUE(options.decorations);
  EXPECT_TRUE(options.resizable);
  EXPECT_FALSE(options.transparent);
  EXPECT_FALSE(options.skip_taskbar);
  EXPECT_TRUE(options.always_on_top);

  shell::FakeWindowPtr window = app.fake_window("sticky-a1");
  // Centred in a 1920 x 1080 area: (1920 - 300) / 2 = 810 and (1080 - 280) / 2 = 400.
  EXPECT_EQ(window->state().position, (shell::PhysicalPosition{810, 400}));
  auto stored = stored_layout(app, "sticky-a1");
  ASSERT_TRUE(stored);
  // The order is x, y, width, height, open, pin.
  EXPECT_EQ(*stored, (layout::WindowLayout{810, 400, 300, 280, true, true}));
  EXPECT_TRUE(gate.wait_for_waiting(1)) << "a new window gets a load watchdog";
}

TEST_F(StickyNoteTest, AGivenPlaceIsLogicalAndKeptOnScreen) {
  ASSERT_TRUE(open_sticky_note_window(app, "a1", -50.0, 100.0, false));
  const shell::WindowOptions options = only_created_options();
  EXPECT_FALSE(options.centered);
  // max(-50, 0) gives 0, while 100 is already in range and passes unchanged.
  EXPECT_EQ(options.x, 0.0);
  EXPECT_EQ(options.y, 100.0);
}

TEST_F(StickyNoteTest, OnlyOneCoordinateMeansCentred) {
  ASSERT_TRUE(open_sticky_note_window(app, "a1", 30.0, std::nullopt, false));
  const shell::WindowOptions options = only_created_options();
  EXPECT_TRUE(options.centered);
  // The single x is dropped altogether, not kept beside the centring.
  EXPECT_FALSE(options.x);
}

TEST_F(StickyNoteTest, AWindowOffEveryMonitorIsCentred) {
  // 5000 passes the lower limit of 0 and is used for creation; the window then has no current
  // monitor, which is what leads to centring.
  ASSERT_TRUE(open_sticky_note_window(app, "a1", 5000.0, 5000.0, false));
  EXPECT_EQ(app.fake_window("sticky-a1")->state().position, (shell::PhysicalPosition{810, 400}));
}

TEST_F(StickyNoteTest, ANoteClosedBeforeTakesItsStoredPlaceAndTheRequestsPin) {
  // Stored as closed and pinned, the opposite of what the request below asks for, so the final
  // entry shows that both flags were rewritten while place and size were kept.
  ASSERT_TRUE(layout::save_window_layout(app, "sticky-a1", 120, 90, 410, 330, false, true));
  ASSERT_TRUE(open_sticky_note_window(app, "a1", std::nullopt, std::nullopt, false));
  shell::FakeWindowState state = app.fake_window("sticky-a1")->state();
  EXPECT_EQ(state.position, (shell::PhysicalPosition{120, 90}));
  EXPECT_EQ(state.size, (shell::PhysicalSize{410, 330}));
  EXPECT_FALSE(state.always_on_top) << "the request wins over the stored pin";
  EXPECT_EQ(stored_layout(app, "sticky-a1"),
            (layout::WindowLayout{120, 90, 410, 330, true, false}));
}

TEST_F(StickyNoteTest, ANoteAlreadyOutIsBroughtToTheFrontNotOpenedTwice) {
  ASSERT_TRUE(open_sticky_note_window(app, "a1", std::nullopt, std::nullopt, false));
  shell::FakeWindowPtr window = app.fake_window("sticky-a1");
  // Minimized and hidden, so that both unminimize and show have something to do.
  window->user_minimize();
  ASSERT_TRUE(window->hide());
  // Lets the first watchdog record its delay now, so the count of 1 at the end does not hang on
  // thread timing.
  ASSERT_TRUE(gate.wait_for_waiting(1));

  ASSERT_TRUE(open_sticky_note_window(app, "a1", 10.5, -10.5, true));
  EXPECT_EQ(app.created_windows().size(), 1u);
  shell::FakeWindowState state = window->state();
  EXPECT_FALSE(state.minimized);
  EXPECT_TRUE(state.visible);
  EXPECT_TRUE(state.focused);
  EXPECT_TRUE(state.always_on_top);
  // 10.5 becomes 11 and -10.5 becomes -11. The limit at 0 belongs to new windows only, so the
  // negative y stays.
  EXPECT_EQ(state.position, (shell::PhysicalPosition{11, -11})) << "physical, halves away from 0";
  auto stored = stored_layout(app, "sticky-a1");
  ASSERT_TRUE(stored);
  EXPECT_TRUE(stored->open);
  EXPECT_TRUE(stored->always_on_top);
  EXPECT_EQ(gate.delays().size(), 1u) << "no second watchdog for a window that is out";
}

TEST_F(StickyNoteTest, FarCoordinatesOfAnOpenNoteAreClamped) {
  ASSERT_TRUE(open_sticky_note_window(app, "a1", std::nullopt, std::nullopt, false));
  // The second call finds the window and takes the path that converts to 32-bit coordinates; 1e12
  // lies far outside that range and stops at its ends.
  ASSERT_TRUE(open_sticky_note_window(app, "a1", 1e12, -1e12, false));
  EXPECT_EQ(app.fake_window("sticky-a1")->state().position,
            (shell::PhysicalPosition{INT32_MAX, INT32_MIN}));
}

TEST_F(StickyNoteTest, FailedFollowUpsOfAnOpenNoteStillAnswerSuccess) {
  ASSERT_TRUE(open_sticky_note_window(app, "a1", std::nullopt, std::nullopt, false));
  shell::FakeWindowPtr window = app.fake_window("sticky-a1");
  // Failing kOuterPosition makes the saving of the layout fail too. The answer is still success
  // because the note's window exists, and none of these results is passed on.
  for (auto op :
       {shell::WindowOp::kSetAlwaysOnTop, shell::WindowOp::kUnminimize, shell::WindowOp::kShow,
        shell::WindowOp::kSetFocus, shell::WindowOp::kOuterPosition}) {
    window->fail(op);
  }
  EXPECT_TRUE(open_sticky_note_window(app, "a1", 1.0, 2.0, true));
}

TEST_F(StickyNoteTest, AWindowTheShellCannotBuildIsReported) {
  app.fail(shell::AppOp::kCreateWindow);
  Status opened = open_sticky_note_window(app, "a1", std::nullopt, std::nullopt, false);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "포스트잇을 꺼내지 못했어요.");
  // The failure returns before the save, so a note that never came out is not stored as open.
  EXPECT_EQ(stored_layout(app, "sticky-a1"), std::nullopt);
}

TEST_F(StickyNoteTest, AShellThatThrowsIsAnsweredWithTheTaskText) {
  app.throw_on(shell::AppOp::kCreateWindow);
  // Calls the outer function: open_sticky_note_window has no handler of its own and would let the
  // exception through.
  Status opened = open_sticky_note(app, "a1", std::nullopt, std::nullopt, false);
  ASSERT_FALSE(opened);
  EXPECT_EQ(opened.error(), "포스트잇 창 작업을 시작하지 못했어요.");
}

TEST_F(StickyNoteTest, AnUnreadableLayoutFileIsNoStoredEntry) {
  // Text that does not parse must not stop the opening; the note gets the default size as if it
  // had never been stored.
  layout::testing_support::write_file(layout::testing_support::layout_file(app), "{not json");
  ASSERT_TRUE(open_sticky_note_window(app, "a1", std::nullopt, std::nullopt, false));
  EXPECT_EQ(app.fake_window("sticky-a1")->state().size, (shell::PhysicalSize{300, 280}));
}

}  // namespace
}  // namespace pomizell::windows
