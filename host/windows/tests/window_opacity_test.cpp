/*
 * Checks how an opacity is turned into a layered window's alpha, and how the window's first style
 * is remembered and put back. A recording window stands in for the Windows calls, while
 * WindowOpacityStyles keeps the first style per window handle behind a lock. The entry lives from
 * the first change until full opacity is set again.
 */
#include "windows/window_opacity.h"

#include <gtest/gtest.h>

#include <stdexcept>
#include <vector>

namespace pomizell::windows {
namespace {

// A layered window as the Windows calls see it: a style word, an alpha that only takes while the
// layered flag is set, and a log of the calls.
class RecordingLayeredWindow : public shell::LayeredWindow {
 public:
  std::optional<shell::NativeWindowHandle> native_handle() override { return handle; }
  std::uint32_t extended_style() override { return style; }
  void set_extended_style(std::uint32_t value) override {
    calls.push_back("set_extended_style");
    style = value;
  }
  bool set_layered_alpha(std::uint8_t value) override {
    calls.push_back("set_layered_alpha");
    // Refusing the alpha while the flag is missing makes a wrong order visible: the style has to
    // be set first.
    if (fail_alpha || !(style & shell::kLayeredWindowStyle)) return false;
    alpha = value;
    return true;
  }

  std::optional<shell::NativeWindowHandle> handle = 0x1234;
  std::uint32_t style = 0x00000088;  // a tool window that stays on top
  std::optional<std::uint8_t> alpha;
  bool fail_alpha = false;
  std::vector<std::string> calls;
};

TEST(OpacityAlphaTest, LimitsAndRoundsHalfAwayFromZero) {
  // The alpha is the opacity times 255 after limiting to 0.35 and 1: 0.5 gives 127.5 and so 128,
  // 0.7 gives 178.5 and so 179, while 0 and -3 both count as 0.35, 89.25, and give 89.
  struct Case {
    double opacity;
    int alpha;
  } cases[] = {{0.35, 89}, {0.5, 128}, {0.7, 179}, {0.95, 242},  {0, 89},
               {-3, 89},   {1.0, 255}, {2.0, 255}, {0.999, 255}, {0.6, 153}};
  for (const Case& c : cases) EXPECT_EQ(opacity_alpha(c.opacity), c.alpha) << c.opacity;
}

TEST(WindowOpacityTest, RemembersTheOriginalStyleUntilFullyOpaqueAgain) {
  RecordingLayeredWindow window;
  WindowOpacityStyles styles;
  const std::uint32_t original = window.style;

  ASSERT_TRUE(set_window_opacity(window, styles, 0.5));
  EXPECT_EQ(window.alpha, 128);
  EXPECT_EQ(window.style, original | shell::kLayeredWindowStyle);
  EXPECT_EQ((**styles.lock()).at(0x1234), original);

  // By now the window's style already holds the layered flag. Storing it again would lose the
  // first style, and full opacity could not bring it back.
  ASSERT_TRUE(set_window_opacity(window, styles, 0.6));
  EXPECT_EQ(window.alpha, 153);
  EXPECT_EQ((**styles.lock()).at(0x1234), original) << "the second change keeps the first style";

  ASSERT_TRUE(set_window_opacity(window, styles, 1.0));
  EXPECT_EQ(window.style, original);
  EXPECT_TRUE((**styles.lock()).empty());
}

TEST(WindowOpacityTest, FullOpacityOnAnUntouchedWindowChangesNothing) {
  RecordingLayeredWindow window;
  WindowOpacityStyles styles;
  ASSERT_TRUE(set_window_opacity(window, styles, 1.0));
  // With no remembered style there is nothing to restore, so not even the style is written.
  EXPECT_TRUE(window.calls.empty());
  EXPECT_TRUE((**styles.lock()).empty());
}

TEST(WindowOpacityTest, FailureTexts) {
  WindowOpacityStyles styles;
  RecordingLayeredWindow no_handle;
  no_handle.handle.reset();
  auto missing = set_window_opacity(no_handle, styles, 0.5);
  ASSERT_FALSE(missing);
  EXPECT_EQ(missing.error(), kOpacityChangeFailedText);
  EXPECT_TRUE(no_handle.calls.empty());

  RecordingLayeredWindow refuses;
  refuses.fail_alpha = true;
  auto refused = set_window_opacity(refuses, styles, 0.5);
  ASSERT_FALSE(refused);
  EXPECT_EQ(refused.error(), kOpacityChangeFailedText);
  // The style is changed before the alpha is refused. Keeping the entry means the first style is
  // still known for a later return to full opacity.
  EXPECT_EQ((**styles.lock()).count(0x1234), 1u) << "the style and the entry stay changed";
}

TEST(WindowOpacityTest, ABrokenLockTouchesNothing) {
  WindowOpacityStyles styles;
  try {
    // The exception unwinds past the held guard, which leaves the lock broken. The next change
    // must then fail before its first call on the window.
    auto guard = styles.lock();
    throw std::runtime_error("a holder fails");
  } catch (const std::runtime_error&) {
  }
  RecordingLayeredWindow window;
  auto result = set_window_opacity(window, styles, 0.5);
  ASSERT_FALSE(result);
  EXPECT_EQ(result.error(), kOpacityLockBrokenText);
  EXPECT_TRUE(window.calls.empty());
}

}  // namespace
}  // namespace pomizell::windows
