// The reader of outside JSON never throws or crashes, however deep the text; what it reads is
// nested at most the limit deep and reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "common/json_reader.h"

namespace {

int depth_of(const nlohmann::json& value) {
  if (!value.is_structured()) return 0;
  int deepest = 0;
  for (const nlohmann::json& item : value) deepest = std::max(deepest, depth_of(item));
  return deepest + 1;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const auto read = pomizell::read_json(text, {.mark_lone_surrogates = true});
  if (!read.ok()) return 0;
  if (depth_of(*read.value) > pomizell::kMaxJsonDepth) std::abort();
  const auto again = pomizell::read_json(
      read.value->dump(-1, ' ', false, nlohmann::json::error_handler_t::replace));
  if (!again.ok() || *again.value != *read.value) std::abort();
  return 0;
}
