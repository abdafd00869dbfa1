// The one display of the run.
#pragma once

namespace pomizell::shell::gtk {

// Initialises GTK on the X11 display: Wayland lets no program place its windows or keep them above
// others; XWayland does. Call on the main thread; once it has succeeded, later calls answer at
// once.
bool open_display();

}  // namespace pomizell::shell::gtk
