// The application/x-www-form-urlencoded parser of the URL Standard.
#pragma once

#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace pomizell::url {

using NameValuePairs = std::vector<std::pair<std::string, std::string>>;

// Pieces split at "&" (empty ones skipped), name and value split at the first "=", "+" read as a
// space, percent escapes decoded, invalid UTF-8 replaced by U+FFFD.
NameValuePairs parse_form_urlencoded(std::string_view input);

}  // namespace pomizell::url
