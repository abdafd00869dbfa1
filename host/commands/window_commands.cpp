#include "commands/window_commands.h"

namespace pomizell::commands {

Status show_current_window_when_ready(shell::Window& window) {
  if (!window.show()) return fail("창을 표시하지 못했어요.");
  (void)window.set_focus();
  return {};
}

Status close_current_window(shell::App&, shell::Window& window) {
  if (!window.close()) return fail("포스트잇을 닫지 못했어요.");
  return {};
}

}  // namespace pomizell::commands
