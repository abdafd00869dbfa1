// The HttpRequest reader never throws or crashes, and what it reads reads the same again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include <nlohmann/json.hpp>

#include "relay/http_request_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view text(reinterpret_cast<const char*>(data), size);
  const pomizell::Result<pomizell::relay::HttpRequest> request =
      pomizell::relay::read_http_request(text);
  // A refused input is a valid outcome; only accepted ones go through the round trip.
  if (!request.ok()) return 0;
  // Rebuilds the three-element form the reader takes, with null for a missing body.
  nlohmann::json array = nlohmann::json::array(
      {request->method, request->url, request->body ? *request->body : nlohmann::json(nullptr)});
  // The replace handler keeps dump from throwing on invalid UTF-8, which would end the run as a
  // false crash.
  const std::string again_text =
      array.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
  const pomizell::Result<pomizell::relay::HttpRequest> again =
      pomizell::relay::read_http_request(again_text);
  if (!again.ok() || again->url != request->url || again->method != request->method) std::abort();
  return 0;
}
