/*
 * Turns a requested opacity into an alpha byte, which then selects restoring or layering the
 * window, both done under the style map's lock.
 */
#include "windows/window_opacity.h"

#include <algorithm>
#include <cmath>

namespace pomizell::windows {

std::uint8_t opacity_alpha(double opacity) {
  // NaN is tested first because std::clamp would not limit it; it becomes 0.35, giving alpha 89.
  double limited =
      std::isnan(opacity) ? kLowestOpacity : std::clamp(opacity, kLowestOpacity, kHighestOpacity);
  double alpha = std::round(limited * 255.0);  // halves away from zero
  return static_cast<std::uint8_t>(std::clamp(alpha, 0.0, 255.0));
}

Status set_window_opacity(shell::LayeredWindow& window, WindowOpacityStyles& styles,
                          double opacity) {
  std::optional<shell::NativeWindowHandle> handle = window.native_handle();
  if (!handle) return fail(kOpacityChangeFailedText);
  std::uint8_t alpha = opacity_alpha(opacity);

  auto originals = styles.lock();
  if (!originals) return fail(kOpacityLockBrokenText);
  // Read before the style changes; try_emplace below ignores it when the handle already has an
  // entry, so repeated calls keep the first style.
  std::uint32_t current = window.extended_style();
  // Rounding brings values just under 1.0 here too: 0.999 gives 254.745, hence 255.
  if (alpha == 255) {
    auto remembered = (*originals)->find(*handle);
    if (remembered != (*originals)->end()) {
      window.set_extended_style(remembered->second);
      (*originals)->erase(remembered);
    }
    return {};
  }
  (*originals)->try_emplace(*handle, current);
  window.set_extended_style(current | shell::kLayeredWindowStyle);
  if (!window.set_layered_alpha(alpha)) return fail(kOpacityChangeFailedText);
  return {};
}

}  // namespace pomizell::windows
