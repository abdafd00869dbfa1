// Reading the layout file's text. The reader is strict: a key given twice, a number with a fraction
// or an exponent, a missing key, a value of the wrong kind or anything after the closing brace
// makes the whole text invalid. Entries that are valid JSON but unusable are then filtered out.
#pragma once

#include <optional>
#include <string_view>

#include "layout/window_layout_file.h"

namespace pomizell::layout {

inline constexpr std::size_t kMaxLabelBytes = 80;
inline constexpr uint32_t kMinLayoutWidth = 220;
inline constexpr uint32_t kMinLayoutHeight = 180;
inline constexpr uint32_t kMaxLayoutLength = 4000;

// The store the text holds, exactly as written (its version too); nothing when it is not a store.
std::optional<WindowLayoutStore> parse_layout_store(std::string_view text);

// Drops every entry whose label is empty or longer than 80 bytes, or whose width is outside
// 220..4000 or height outside 180..4000.
void retain_valid_layouts(WindowLayoutStore& store);

// What the file's text gives the host: the parsed and filtered store with version 2, or an empty
// store when the text is not a store.
WindowLayoutStore read_layout_store(std::string_view text);

}  // namespace pomizell::layout
