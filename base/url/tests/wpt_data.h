// Loading the web-platform-tests URL data files (tests/data/) at test time.
#pragma once

#include <string>

#include <nlohmann/json.hpp>

namespace pomizell::url::testing {

// Reads tests/data/<name>. Lone UTF-16 surrogate escapes, which the JSON reader refuses, are read
// as U+FFFD, the way a browser turns such a string into a URL text.
nlohmann::json load_wpt_file(const std::string& name);

}  // namespace pomizell::url::testing
