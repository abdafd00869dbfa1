// The shared libcurl client inside HttpState and the one request it sends for the relay.
#pragma once

#include <curl/curl.h>

#include <array>
#include <mutex>
#include <optional>
#include <string>
#include <vector>

#include "relay/http_method.h"
#include "relay/http_state.h"

namespace pomizell::relay {

struct CurlEasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlShareCleanup {
  void operator()(CURLSH* handle) const { curl_share_cleanup(handle); }
};
struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlShare = std::unique_ptr<CURLSH, CurlShareCleanup>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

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

enum class TransferFailure { kBeforeHead, kDuringBody };

struct TransferResult {
  std::optional<ClientResponse> response;
  TransferFailure failure = TransferFailure::kBeforeHead;
};

class HttpState::Client {
 public:
  static std::unique_ptr<Client> create(HttpStateOptions options);
  ~Client();

  // Sends one request and reads the whole answer; redirects are not followed.
  TransferResult send(const ClientRequest& request, long timeout_ms);

 private:
  Client() = default;
  static void lock(CURL*, curl_lock_data data, curl_lock_access, void* self);
  static void unlock(CURL*, curl_lock_data data, void* self);
  TransferResult transfer(CURL* easy, const ClientRequest& request, long timeout_ms) const;
  bool configure(CURL* easy, const ClientRequest& request, curl_slist* headers,
                 long timeout_ms) const;

  // A handle of the pool, reset, or a new one on the share; nullptr when none can be made.
  CurlEasy acquire();
  void release(CurlEasy easy);

  HttpStateOptions options_;
  std::array<std::mutex, CURL_LOCK_DATA_LAST> locks_;
  CurlShare share_;
  CurlSlist resolve_;
  // Idle easy handles with their open connections. libcurl's shared connection cache is not safe
  // across threads (a known libcurl bug), so connections are reused by reusing the handle that
  // holds them, one thread at a time.
  std::mutex pool_mutex_;
  std::vector<CurlEasy> idle_;
};

}  // namespace pomizell::relay
