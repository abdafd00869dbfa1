/*
 * Runs HTTPS transfers with libcurl, either collecting a small body into a string or streaming a
 * large one to a sink in chunks. Both entry points take a configured easy handle from `prepare`,
 * attach their own callback and state, and block in `perform` until the transfer ends. The
 * callbacks enforce the size limits as bytes arrive and abort by returning 0. The stop flag and
 * the set of running multi handles are shared between threads, so `stop` can end transfers from
 * another thread; nothing clears the flag, so later transfers fail too.
 */
#include <curl/curl.h>

#include <atomic>
#include <memory>
#include <mutex>
#include <set>

#include "relay/curl_sockets.h"
#include "update/update_transport.h"

namespace pomizell::update {
namespace {

struct CurlEasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};
struct CurlMultiCleanup {
  void operator()(CURLM* handle) const { curl_multi_cleanup(handle); }
};
using CurlEasy = std::unique_ptr<CURL, CurlEasyCleanup>;
using CurlMulti = std::unique_ptr<CURLM, CurlMultiCleanup>;
using CurlSlist = std::unique_ptr<curl_slist, CurlSlistFree>;

constexpr long kConnectTimeoutSeconds = 15;
// Bounds a whole fetch, body included; a download has no total limit, only the stall rule below.
constexpr long kCheckTimeoutSeconds = 30;
// A download may take long; one that stalls below 1 byte/s for 30 s is given up.
constexpr long kLowSpeedBytes = 1;
constexpr long kLowSpeedSeconds = 30;
constexpr long kMaxRedirects = 5;
// How long one wait for the sockets may last; a stop wakes it at once.
constexpr int kPollMilliseconds = 1000;

struct TextBody {
  std::string text;
  size_t limit = 0;
  bool too_long = false;
};

size_t write_text(char* data, size_t size, size_t count, void* user) {
  auto* body = static_cast<TextBody*>(user);
  size_t bytes = size * count;
  // The test comes before the append, so the text never grows past the limit: with a limit of 100
  // and 90 held, a piece of 20 sets the flag and 10 more would still fit. Returning 0 for a
  // non-empty piece makes libcurl end the transfer with a write error.
  if (body->text.size() + bytes > body->limit) {
    body->too_long = true;
    return 0;
  }
  body->text.append(data, bytes);
  return bytes;
}

struct DownloadState {
  CURL* easy = nullptr;
  const DownloadSink* sink = nullptr;
  uint64_t limit = 0;
  uint64_t received = 0;
  bool started = false;
  bool refused = false;
};

size_t write_download(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<DownloadState*>(user);
  size_t bytes = size * count;
  // Status and length are judged once, on the first piece of the body, so the sink hears nothing
  // of an error page or of a file announced as too large.
  if (!state->started) {
    long status = 0;
    curl_easy_getinfo(state->easy, CURLINFO_RESPONSE_CODE, &status);
    if (status != 200) {
      state->refused = true;
      return 0;
    }
    curl_off_t length = -1;
    curl_easy_getinfo(state->easy, CURLINFO_CONTENT_LENGTH_DOWNLOAD_T, &length);
    // The announced length only allows an early refusal. It is -1 when the server sends none, so
    // the running count below is what holds the limit.
    if (length > 0 && static_cast<uint64_t>(length) > state->limit) {
      state->refused = true;
      return 0;
    }
    state->started = true;
    if (state->sink->started) {
      state->sink->started(length > 0 ? std::optional<uint64_t>(length) : std::nullopt);
    }
  }
  state->received += bytes;
  // Counted before the piece is handed on, so the sink never receives a byte beyond the limit.
  if (state->received > state->limit) {
    state->refused = true;
    return 0;
  }
  auto* begin = reinterpret_cast<const uint8_t*>(data);
  if (!state->sink->chunk({begin, bytes})) {
    state->refused = true;
    return 0;
  }
  return bytes;
}

class CurlTransport final : public UpdateTransport {
 public:
  explicit CurlTransport(CurlTransportOptions options) : options_(std::move(options)) {
    curl_global_init(CURL_GLOBAL_DEFAULT);
  }

  Result<FetchedText> fetch(const std::string& url, size_t max_bytes) override {
    CurlSlist resolve;
    CurlEasy easy = prepare(url, resolve);
    if (!easy) return fail(std::string(kUnreachableText));
    TextBody body;
    body.limit = max_bytes;
    curl_easy_setopt(easy.get(), CURLOPT_TIMEOUT, kCheckTimeoutSeconds);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, write_text);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &body);
    CURLcode code = perform(easy.get());
    FetchedText fetched;
    curl_easy_getinfo(easy.get(), CURLINFO_RESPONSE_CODE, &fetched.status);
    // Looked at before the result code, because the aborted write also makes `perform` return an
    // error, and the caller is to learn that the body was too long and not that the server was
    // unreachable.
    if (body.too_long) {
      fetched.over_limit = true;
      return fetched;
    }
    if (code != CURLE_OK) return fail(std::string(kUnreachableText));
    // Any HTTP status gets this far, since only transport errors fail; the caller has to judge
    // `status` itself.
    fetched.body = std::move(body.text);
    return fetched;
  }

  Status download(const std::string& url, uint64_t max_bytes, const DownloadSink& sink) override {
    CurlSlist resolve;
    CurlEasy easy = prepare(url, resolve);
    if (!easy) return fail(std::string(kDownloadFailedText));
    DownloadState state;
    state.easy = easy.get();
    state.sink = &sink;
    state.limit = max_bytes;
    curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_LIMIT, kLowSpeedBytes);
    curl_easy_setopt(easy.get(), CURLOPT_LOW_SPEED_TIME, kLowSpeedSeconds);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEFUNCTION, write_download);
    curl_easy_setopt(easy.get(), CURLOPT_WRITEDATA, &state);
    CURLcode code = perform(easy.get());
    // An empty body never reaches the write callback.
    if (code == CURLE_OK && !state.started) return fail(std::string(kDownloadFailedText));
    if (code != CURLE_OK || state.refused) return fail(std::string(kDownloadFailedText));
    return {};
  }

  void stop() override {
    std::lock_guard lock(active_mutex_);
    // Set under the lock that `perform` registers under: a transfer either sees the flag before it
    // starts or is already in the set and gets woken.
    stopped_ = true;
    for (CURLM* multi : active_) curl_multi_wakeup(multi);
  }

 private:
  // Runs one transfer through a multi handle of its own, so that `stop` can wake its wait.
  CURLcode perform(CURL* easy) {
    CurlMulti multi(curl_multi_init());
    if (!multi || curl_multi_add_handle(multi.get(), easy) != CURLM_OK) return CURLE_FAILED_INIT;
    {
      std::lock_guard lock(active_mutex_);
      if (stopped_) {
        curl_multi_remove_handle(multi.get(), easy);
        return CURLE_ABORTED_BY_CALLBACK;
      }
      active_.insert(multi.get());
    }
    CURLcode result = CURLE_ABORTED_BY_CALLBACK;
    while (!stopped_) {
      int running = 0;
      if (curl_multi_perform(multi.get(), &running) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
      // The multi handle holds a single transfer, so none running means this one is over. Its own
      // outcome is in the message; `CURLM_OK` speaks only for the multi handle.
      if (running == 0) {
        int left = 0;
        CURLMsg* message = curl_multi_info_read(multi.get(), &left);
        result = message != nullptr && message->msg == CURLMSG_DONE ? message->data.result
                                                                    : CURLE_FAILED_INIT;
        break;
      }
      if (curl_multi_poll(multi.get(), nullptr, 0, kPollMilliseconds, nullptr) != CURLM_OK) {
        result = CURLE_FAILED_INIT;
        break;
      }
    }
    {
      // Taken out of the set before the multi handle is destroyed on return, so that `stop` cannot
      // wake a freed handle.
      std::lock_guard lock(active_mutex_);
      active_.erase(multi.get());
    }
    curl_multi_remove_handle(multi.get(), easy);
    return result;
  }

  // Builds the handle with the settings both kinds of transfer share. libcurl does not copy the
  // `resolve` list, so the caller owns it and declares it before the easy handle, which makes it
  // outlive that handle.
  CurlEasy prepare(const std::string& url, CurlSlist& resolve) const {
    CurlEasy easy(curl_easy_init());
    if (!easy) return nullptr;
    CURL* e = easy.get();
    curl_easy_setopt(e, CURLOPT_URL, url.c_str());
    curl_easy_setopt(e, CURLOPT_PROTOCOLS_STR, "https");
    // Redirects are followed, so the scheme is restricted for their targets as well; otherwise an
    // https address could lead to a plain http one.
    curl_easy_setopt(e, CURLOPT_REDIR_PROTOCOLS_STR, "https");
    curl_easy_setopt(e, CURLOPT_FOLLOWLOCATION, 1L);
    curl_easy_setopt(e, CURLOPT_MAXREDIRS, kMaxRedirects);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYPEER, 1L);
    curl_easy_setopt(e, CURLOPT_SSL_VERIFYHOST, 2L);
    curl_easy_setopt(e, CURLOPT_CONNECTTIMEOUT, kConnectTimeoutSeconds);
    // Keeps libcurl from using signals for timeouts, which would be unsuitable in a process with
    // several threads.
    curl_easy_setopt(e, CURLOPT_NOSIGNAL, 1L);
    curl_easy_setopt(e, CURLOPT_FAILONERROR, 0L);
    if (!relay::open_sockets_close_on_exec(e)) return nullptr;
    if (!options_.user_agent.empty()) {
      curl_easy_setopt(e, CURLOPT_USERAGENT, options_.user_agent.c_str());
    }
    if (!options_.extra_ca_file.empty()) {
      curl_easy_setopt(e, CURLOPT_CAINFO, options_.extra_ca_file.c_str());
    }
    for (const std::string& entry : options_.extra_resolve) {
      // An append may return a new head, so ownership is released to the call and taken back from
      // its result.
      resolve.reset(curl_slist_append(resolve.release(), entry.c_str()));
    }
    if (resolve) curl_easy_setopt(e, CURLOPT_RESOLVE, resolve.get());
    return easy;
  }

  CurlTransportOptions options_;
  std::mutex active_mutex_;
  std::set<CURLM*> active_;  // the multi handles of the transfers under way
  std::atomic<bool> stopped_ = false;
};

}  // namespace

std::shared_ptr<UpdateTransport> make_curl_transport(CurlTransportOptions options) {
  return std::make_shared<CurlTransport>(std::move(options));
}

}  // namespace pomizell::update
