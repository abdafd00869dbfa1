// The shared libcurl client inside HttpState: every transfer of the run goes through one libcurl
// multi handle, so calls never wait for each other. Open connections and DNS answers stay in the
// multi handle's caches and are reused; cookies and TLS sessions are shared.
// One thread at a time drives the multi handle, under drive_mutex_: the relay thread, or a caller
// of send() that found nobody driving and performs on its own thread, with no thread hop. Every
// libcurl handle is only touched by the driving thread, so the share needs no locks of its own.
// start() and send() may be called from any thread; send() not from a `done` callback, which runs
// with drive_mutex_ held.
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
  // exactly once, on the thread driving the transfers (the relay thread, or a caller of send()),
  // or on this thread when the client has stopped.
  void start(ClientRequest request, Deadline deadline, TransferDone done);
  // The request's answer. When no other thread drives the transfers, this thread does until its
  // own is done (and answers the others that end meanwhile); otherwise the relay thread does.
  TransferResult send(ClientRequest request, Deadline deadline);
  // Ends every transfer in flight (each answers kStopped), refuses new ones, ends the thread.
  void stop();

 private:
  struct Transfer;

  Client() = default;
  bool configure_handle(CURL* easy) const;
  bool configure_request(Transfer& transfer) const;
  // The functions below need drive_mutex_.
  // A set-up handle, idle or new; nullptr when none can be made.
  CurlEasy acquire();
  void release(CurlEasy easy);
  void admit(std::unique_ptr<Transfer> transfer);
  void admit_queued();
  // One round of libcurl's work: admits what was queued, moves every transfer on and answers
  // those that ended. False once the client is stopping.
  bool drive_once();
  void wait_for_work();
  void finish(CURL* easy, CURLcode code);
  void end_all(TransferFailure failure);

  void run();
  // The caller of send() holding drive_mutex_: drives until its own transfer has ended.
  TransferResult drive_own(ClientRequest request, Deadline deadline);
  // Marks this thread as driving; false once the client is stopping.
  bool begin_driving();
  // Whether transfers are left to drive; when none is, the thread stops driving.
  bool go_on_driving();
  // A caller stops driving and asks the relay thread for the transfers left, if any.
  void hand_over();

  HttpStateOptions options_;
  CurlShare share_;
  CurlSlist resolve_;
  CurlSlist headers_without_body_;
  CurlSlist headers_with_json_;
  CurlMulti multi_;

  std::mutex queue_mutex_;
  std::condition_variable relay_wanted_;
  std::vector<std::unique_ptr<Transfer>> queued_;
  bool stopping_ = false;
  bool relay_needed_ = false;
  // A thread holds drive_mutex_ and may be waiting in curl_multi_poll for its transfers.
  bool driving_ = false;
  // Held by the thread that drives the transfers; it owns what follows and every libcurl handle.
  std::mutex drive_mutex_;
  // Handles go before the multi handle and the share they were used with.
  std::vector<CurlEasy> idle_;
  std::vector<std::unique_ptr<Transfer>> running_;
  std::thread thread_;
};

}  // namespace pomizell::relay
