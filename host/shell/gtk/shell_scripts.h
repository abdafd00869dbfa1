// The scripts the shell puts into every page of the embedded interface.
#pragma once

#include <string>

namespace pomizell::shell::gtk {

std::string bridge_script(const std::string& window_label, const std::string& bridge_key);
std::string link_click_script();
std::string notification_script();

}  // namespace pomizell::shell::gtk
