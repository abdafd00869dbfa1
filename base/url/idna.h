// Domain to ASCII: UTS #46 processing (non-transitional, no STD3 rules, no DNS length check).
#pragma once

#include <optional>
#include <string>
#include <string_view>

namespace pomizell::url {

// The ASCII form of a UTF-8 domain, or nullopt when UTS #46 processing refuses it or the result is
// empty.
std::optional<std::string> domain_to_ascii(std::string_view domain);

}  // namespace pomizell::url
