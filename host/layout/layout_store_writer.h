// The layout file's text: pretty-printed JSON with a two-space indent, the keys in a fixed order,
// non-ASCII characters as UTF-8, and no line break after the final brace.
#pragma once

#include <string>

#include "common/result.h"
#include "layout/window_layout_file.h"

namespace pomizell::layout {

inline constexpr char kLayoutFormatFailedText[] = "창 배치를 저장할 형식을 만들지 못했어요.";

// The text of the store; labels are written in byte order, so equal stores give equal files.
// Fails when a label is not valid UTF-8.
Result<std::string> layout_store_text(const WindowLayoutStore& store);

}  // namespace pomizell::layout
