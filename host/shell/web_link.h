// What the URL opener hands to the desktop: only http and https addresses go to the default
// browser. Any other scheme would reach whatever the desktop registers for it (file:, smb: and
// ssh: open files, mount shares or start sessions). Pure; any thread.
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pomizell::shell {

// The standard serialization of `address` when it parses as an absolute http or https URL; none
// otherwise. The serialization, not the text as given, is what gets opened, so that the desktop
// reads the same scheme as this check.
std::optional<std::string> web_link(std::string_view address);

}  // namespace pomizell::shell
