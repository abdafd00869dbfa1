// The shared libcurl client inside HttpState: one relay thread drives every transfer of the run
// through libcurl's multi interface, so calls never wait for each other. Open connections and DNS
// answers stay in the multi handle's caches and are reused; cookies and TLS sessions are shared.
// start() and send() may be called from any thread; every callback runs on the relay thread.
#pragma once

#include <curl/curl.h>

#include <chrono>
#include <condition_variable>
#include <functional>
#include <memory>
#include <mutex>
#include <optional>
#include <string>
#include <thread>
#include <vector>

#include "relay/http_method.h"
#include "relay/http_state.h"

namespace pomizell::relay {

struct CurlEasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlMultiCleanup {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
struct CurlShareCleanup {
  void operator()(CURLSH* handle) const { curl_share_cleanup(handle); }
};
struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiCleanup>;
using CurlShare = std::unique_ptr<CURLSH, CurlShareCleanup>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

using Deadline = std::chrono::steady_clock::time_point;

// A response body larger than this is not read: no endpoint answers with more than a fraction.
inline constexpr std::size_t kMaxBodyBytes = 16u << 20;

struct ClientRequest {
  HttpMethod method;
  std::string url;
  std::optional<std::string> json_body;
};

struct ClientResponse {
  uint16_t status = 0;
  std::string effective_url;
  std::optional<std::string> first_content_type;  // raw bytes of the value, trimmed
  std::string body;
};

enum class TransferFailure { kBeforeHead, kDuringBody, kStopped };

struct TransferResult {
  std::optional<ClientResponse> response;
  TransferFailure failure = TransferFailure::kBeforeHead;
};

using TransferDone = std::function<void(TransferResult)>;

class HttpState::Client {
 public:
  static std::unique_ptr<Client> create(HttpStateOptions options);
  ~Client();

  // Starts one request that must end by `deadline`; redirects are not followed. `done` is called
  // exactly once, on the relay thread, or on this thread when the client has stopped.
  void start(ClientRequest request, Deadline deadline, TransferDone done);
  // start(), waiting for the answer.
  TransferResult send(const ClientRequest& request, Deadline deadline);
  // Ends every transfer in flight (each answers kStopped), refuses new ones, ends the thread.
  void stop();

 private:
  struct Transfer;

  Client() = default;
  bool configure_handle(CURL* easy) const;
  bool configure_request(Transfer& transfer) const;
  // Relay thread only: a set-up handle, idle or new; nullptr when none can be made.
  CurlEasy acquire();
  void release(CurlEasy easy);

  void run();
  void admit_queued();
  void wait_for_work();
  void finish(CURL* easy, CURLcode code);
  void end_all(TransferFailure failure);

  HttpStateOptions options_;
  CurlShare share_;
  CurlSlist resolve_;
  CurlSlist headers_without_body_;
  CurlSlist headers_with_json_;
  CurlMulti multi_;

  std::mutex queue_mutex_;
  std::vector<std::unique_ptr<Transfer>> queued_;
  bool stopping_ = false;
  // Relay thread only. Handles go before the multi handle and the share they were used with.
  std::vector<CurlEasy> idle_;
  std::vector<std::unique_ptr<Transfer>> running_;
  std::thread thread_;
};

}  // namespace pomizell::relay
