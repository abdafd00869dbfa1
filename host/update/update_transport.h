// How the updater reaches the update endpoint and the artifacts: https only, TLS verified, outside
// the server relay and its allowlist. Safe to use from any thread; one call per thread at a time.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "common/result.h"
#include "update/update_texts.h"

namespace pomizell::update {

struct FetchedText {
  long status = 0;
  std::string body;
  bool over_limit = false;  // the body went past its limit; `body` then holds nothing
};

struct DownloadSink {
  // Once, when the answer's head has arrived: its length when the server gives one.
  std::function<void(std::optional<uint64_t> length)> started;
  // Each piece of the body in order; false stops the download as failed.
  std::function<bool(std::span<const uint8_t> bytes)> chunk;
};

class UpdateTransport {
 public:
  virtual ~UpdateTransport() = default;
  // GET `url`; answers the status and a body of at most `max_bytes`, or that it was longer.
  virtual Result<FetchedText> fetch(const std::string& url, size_t max_bytes) = 0;
  // GET `url` with status 200 and the whole body (at most `max_bytes`) handed to `sink`; a body
  // shorter than its announced length fails.
  virtual Status download(const std::string& url, uint64_t max_bytes, const DownloadSink& sink) = 0;
  // Ends every transfer under way at once, as failed, and fails every later one. Any thread.
  virtual void stop() = 0;
};

// The product uses the defaults; tests point it at their fake server and trust its CA.
struct CurlTransportOptions {
  std::string user_agent;
  std::vector<std::string> extra_resolve;  // "host:port:address"
  std::string extra_ca_file;
};

std::shared_ptr<UpdateTransport> make_curl_transport(CurlTransportOptions options);

}  // namespace pomizell::update
