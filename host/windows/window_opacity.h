// Window translucency through the layered-window style, and the way back to full opacity.
#pragma once

#include <cstdint>

#include "common/result.h"
#include "shell/layered_window.h"
#include "windows/window_opacity_styles.h"

namespace pomizell::windows {

inline constexpr double kLowestOpacity = 0.35;
inline constexpr double kHighestOpacity = 1.0;

inline constexpr char kOpacityChangeFailedText[] = "창 투명도를 변경하지 못했어요.";
inline constexpr char kOpacityLockBrokenText[] = "창 투명도 상태를 잠그지 못했어요.";

// The opacity limited to 0.35..1.0, times 255, rounded half away from zero, limited to 0..255.
std::uint8_t opacity_alpha(double opacity);

// Makes the window translucent, remembering its style before the first change; at full opacity
// the remembered style is written back and forgotten.
Status set_window_opacity(shell::LayeredWindow& window, WindowOpacityStyles& styles,
                          double opacity);

}  // namespace pomizell::windows
