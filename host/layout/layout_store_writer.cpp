/*
 * Builds the JSON tree in the order it is to be printed, since the ordered JSON type keeps
 * insertion order, and then dumps it to text. Labels are sorted first so that the map's own order
 * never shows.
 */
#include "layout/layout_store_writer.h"

#include <algorithm>
#include <vector>

#include <nlohmann/json.hpp>

namespace pomizell::layout {

namespace {

using OrderedJson = nlohmann::ordered_json;

OrderedJson entry_json(const WindowLayout& layout) {
  OrderedJson entry = OrderedJson::object();
  entry["x"] = layout.x;
  entry["y"] = layout.y;
  entry["width"] = layout.width;
  entry["height"] = layout.height;
  entry["open"] = layout.open;
  entry["alwaysOnTop"] = layout.always_on_top;
  return entry;
}

}  // namespace

Result<std::string> layout_store_text(const WindowLayoutStore& store) {
  std::vector<const std::string*> labels;
  labels.reserve(store.windows.size());
  for (const auto& [label, layout] : store.windows) labels.push_back(&label);
  // Only pointers to the map's keys are sorted, so no label is copied here. The order is by bytes,
  // not by number: "sticky-10" comes before "sticky-2".
  std::sort(labels.begin(), labels.end(),
            [](const std::string* a, const std::string* b) { return *a < *b; });

  // Appended in one ordered pass: the labels are unique already, and a keyed insert would search
  // the whole object each time.
  OrderedJson windows = OrderedJson::object();
  auto& members = windows.get_ref<OrderedJson::object_t&>();
  members.reserve(labels.size());
  for (const std::string* label : labels) {
    members.emplace_back(*label, entry_json(store.windows.at(*label)));
  }
  OrderedJson root = OrderedJson::object();
  root["version"] = store.version;
  root["windows"] = std::move(windows);
  try {
    // The strict handler throws on invalid UTF-8 instead of replacing it, so a damaged label is
    // never written under another name.
    return root.dump(2, ' ', /*ensure_ascii=*/false, OrderedJson::error_handler_t::strict);
  } catch (const OrderedJson::type_error&) {
    return fail(kLayoutFormatFailedText);
  }
}

}  // namespace pomizell::layout
