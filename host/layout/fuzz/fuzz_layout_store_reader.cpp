// The layout file's reader never throws or crashes; every entry it gives back is usable, and the
// text the writer makes of it reads back as the same store.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "layout/layout_store_reader.h"
#include "layout/layout_store_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace pomizell::layout;
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  WindowLayoutStore store = read_layout_store(text);
  if (store.version != kLayoutStoreVersion) std::abort();
  for (const auto& [label, layout] : store.windows) {
    if (label.empty() || label.size() > kMaxLabelBytes) std::abort();
    if (layout.width < kMinLayoutWidth || layout.width > kMaxLayoutLength ||
        layout.height < kMinLayoutHeight || layout.height > kMaxLayoutLength) {
      std::abort();
    }
  }
  auto written = layout_store_text(store);
  if (written && read_layout_store(*written) != store) std::abort();
  return 0;
}
