#pragma once

#include <string_view>

namespace pomizell::config {

// Matches a whole text against a pattern in which "*" stands for any run of characters (also "/"
// and the empty run); every other character stands for itself.
bool glob_match(std::string_view pattern, std::string_view text);

}  // namespace pomizell::config
