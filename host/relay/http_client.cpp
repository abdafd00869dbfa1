#include "relay/http_client.h"

#include <algorithm>
#include <climits>
#include <exception>
#include <future>
#include <mutex>
#include <string_view>
#include <system_error>

#include <unistd.h>

#include "common/thread_name.h"
#include "relay/curl_sockets.h"
#include "relay/response_head.h"

namespace pomizell::relay {
namespace {

constexpr std::string_view kAcceptHeader =
    "Accept: application/json, application/xml, text/xml, */*";

bool curl_ready() {
  static const bool ready = curl_global_init(CURL_GLOBAL_DEFAULT) == CURLE_OK;
  return ready;
}

struct TransferState {
  ClientResponse response;
  ResponseHead head;
};

size_t on_header(char* data, size_t size, size_t count, void* user) {
  read_head_line(static_cast<TransferState*>(user)->head, std::string_view(data, size * count));
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  const size_t length = size * count;
  // Returning less than was given ends the transfer as a failure while reading the body.
  if (state->response.body.size() + length > kMaxBodyBytes) return 0;
  try {
    state->response.body.append(data, length);
  } catch (const std::exception&) {
    return 0;
  }
  return length;
}

// libcurl keeps one CA store for every connection of the multi handle only when the trusted
// certificates come from a file alone. A CA directory as well (the build's default on Debian)
// makes each connection load a store of its own and free it again when the connection closes,
// which costs more than the request itself. The directory is dropped only where a file holds the
// certificates to trust: ours, or the build's default bundle when it is there.
bool trusts_a_ca_file(const HttpStateOptions& options) {
  if (!options.extra_ca_file.empty()) return true;
  const curl_version_info_data* info = curl_version_info(CURLVERSION_NOW);
  return info && info->cainfo && *info->cainfo && access(info->cainfo, R_OK) == 0;
}

long milliseconds_left(Deadline deadline) {
  const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(
      deadline - std::chrono::steady_clock::now());
  return std::max<long>(1, static_cast<long>(left.count()));
}

}  // namespace

struct HttpState::Client::Transfer {
  Transfer(ClientRequest client_request, Deadline until)
      : request(std::move(client_request)), deadline(until) {}
  ClientRequest request;
  Deadline deadline;
  TransferDone done;
  CurlEasy easy;
  TransferState state;
};

namespace {

// The request headers of the relay, the same for every call: one list for a request with a JSON
// body and one for a request without (no Content-Type at all), neither asking for 100-continue.
CurlSlist header_list(std::string_view content_type) {
  CurlSlist list;
  for (std::string_view header : {kAcceptHeader, content_type, std::string_view("Expect:")}) {
    curl_slist* appended = curl_slist_append(list.get(), std::string(header).c_str());
    if (!appended) return nullptr;
    (void)list.release();
    list.reset(appended);
  }
  return list;
}

}  // namespace

std::unique_ptr<HttpState::Client> HttpState::Client::create(HttpStateOptions options) {
  if (!curl_ready()) return nullptr;
  std::unique_ptr<Client> client(new Client());
  client->options_ = std::move(options);
  client->share_.reset(curl_share_init());
  client->multi_.reset(curl_multi_init());
  if (!client->share_ || !client->multi_) return nullptr;
  // Every handle that uses the share runs on the one thread that holds drive_mutex_, so the share
  // needs no locks (libcurl does not support sharing cookies between threads that run at once).
  // It holds what handles of one multi handle would not share otherwise: the cookies and the TLS
  // sessions. Connections and DNS answers stay in the multi handle's own caches.
  bool ok = true;
  for (curl_lock_data data : {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_SSL_SESSION}) {
    ok = ok && curl_share_setopt(client->share_.get(), CURLSHOPT_SHARE, data) == CURLSHE_OK;
  }
  // Enough open connections for every poll of the page at once.
  ok = ok && curl_multi_setopt(client->multi_.get(), CURLMOPT_MAXCONNECTS, 32L) == CURLM_OK;
  client->headers_without_body_ = header_list("Content-Type:");
  client->headers_with_json_ = header_list("Content-Type: application/json");
  if (!ok || !client->headers_without_body_ || !client->headers_with_json_) return nullptr;
  for (const std::string& entry : client->options_.extra_resolve) {
    curl_slist* appended = curl_slist_append(client->resolve_.get(), entry.c_str());
    if (!appended) return nullptr;
    (void)client->resolve_.release();
    client->resolve_.reset(appended);
  }
  try {
    client->thread_ = std::thread([raw = client.get()] { raw->run(); });
  } catch (const std::system_error&) {
    return nullptr;
  }
  return client;
}

HttpState::Client::~Client() { stop(); }

void HttpState::Client::stop() {
  {
    std::lock_guard lock(queue_mutex_);
    stopping_ = true;
  }
  relay_wanted_.notify_all();
  // A thread driving the transfers wakes from its wait, answers every transfer and lets go.
  if (multi_) curl_multi_wakeup(multi_.get());
  if (thread_.joinable() && thread_.get_id() != std::this_thread::get_id()) thread_.join();
}

bool HttpState::Client::configure_handle(CURL* easy) const {
  const std::string user_agent(kUserAgent);
  bool ok = curl_easy_setopt(easy, CURLOPT_SHARE, share_.get()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "") == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent.c_str()) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
            curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
            open_sockets_close_on_exec(easy);
  if (resolve_) ok = ok && curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve_.get()) == CURLE_OK;
  if (!options_.extra_ca_file.empty()) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, options_.extra_ca_file.c_str()) == CURLE_OK;
  }
  if (trusts_a_ca_file(options_)) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_CAPATH, nullptr) == CURLE_OK;
  }
  return ok;
}

bool HttpState::Client::configure_request(Transfer& transfer) const {
  CURL* easy = transfer.easy.get();
  const ClientRequest& request = transfer.request;
  bool ok =
      curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
      curl_easy_setopt(
          easy, CURLOPT_HTTPHEADER,
          request.json_body ? headers_with_json_.get() : headers_without_body_.get()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_PRIVATE, &transfer) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_HEADERDATA, &transfer.state) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_WRITEDATA, &transfer.state) == CURLE_OK &&
      // The limit counts from the call, not from the moment the transfer starts.
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, milliseconds_left(transfer.deadline)) == CURLE_OK;
  if (request.json_body) {
    ok = ok &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(request.json_body->size())) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.json_body->data()) == CURLE_OK;
  } else if (request.method == HttpMethod::post()) {
    // A POST without body still says Content-Length: 0; the header list removes curl's form type.
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "") == CURLE_OK;
  } else {
    // A handle that sent a body before sends none now.
    ok = ok && curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L) == CURLE_OK;
  }
  return ok &&
         curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.token().c_str()) == CURLE_OK;
}

CurlEasy HttpState::Client::acquire() {
  if (!idle_.empty()) {
    CurlEasy easy = std::move(idle_.back());
    idle_.pop_back();
    return easy;
  }
  // A handle is set up once and then only told each request's own options: setting up the
  // cookie engine again on a reused handle kept a list of libcurl's for every reuse.
  CurlEasy easy(curl_easy_init());
  if (easy && !configure_handle(easy.get())) easy.reset();
  return easy;
}

void HttpState::Client::release(CurlEasy easy) {
  constexpr size_t kMaxIdleHandles = 32;
  curl_easy_setopt(easy.get(), CURLOPT_PRIVATE, nullptr);
  if (idle_.size() >= kMaxIdleHandles) return;
  try {
    idle_.push_back(std::move(easy));
  } catch (const std::exception&) {
    // The handle goes; its transfer is answered all the same.
  }
}

void HttpState::Client::start(ClientRequest request, Deadline deadline, TransferDone done) {
  std::unique_ptr<Transfer> transfer;
  try {
    transfer = std::make_unique<Transfer>(std::move(request), deadline);
  } catch (const std::exception&) {
    return done({});
  }
  transfer->done = std::move(done);
  bool wake_driver = false;
  {
    std::unique_lock lock(queue_mutex_);
    if (stopping_) {
      lock.unlock();
      return transfer->done({std::nullopt, TransferFailure::kStopped});
    }
    queued_.push_back(std::move(transfer));
    relay_needed_ = true;
    wake_driver = driving_;
  }
  relay_wanted_.notify_one();
  // A thread driving the transfers now takes this one in at once instead of after its wait.
  if (wake_driver) curl_multi_wakeup(multi_.get());
}

TransferResult HttpState::Client::send(ClientRequest request, Deadline deadline) {
  std::unique_lock drive(drive_mutex_, std::try_to_lock);
  if (drive.owns_lock()) {
    try {
      return drive_own(std::move(request), deadline);
    } catch (const std::exception&) {
      return {};
    }
  }
  std::promise<TransferResult> answer;
  std::future<TransferResult> answered = answer.get_future();
  start(std::move(request), deadline,
        [&answer](TransferResult result) { answer.set_value(std::move(result)); });
  return answered.get();
}

TransferResult HttpState::Client::drive_own(ClientRequest request, Deadline deadline) {
  std::optional<TransferResult> own;
  auto transfer = std::make_unique<Transfer>(std::move(request), deadline);
  transfer->done = [&own](TransferResult result) { own = std::move(result); };
  if (!begin_driving()) return {std::nullopt, TransferFailure::kStopped};
  admit(std::move(transfer));
  while (!own) {
    if (!drive_once()) {
      end_all(TransferFailure::kStopped);
      break;
    }
    if (!own) wait_for_work();
  }
  hand_over();
  return std::move(*own);
}

bool HttpState::Client::begin_driving() {
  std::lock_guard lock(queue_mutex_);
  driving_ = true;
  return !stopping_;
}

bool HttpState::Client::go_on_driving() {
  std::lock_guard lock(queue_mutex_);
  if (!running_.empty() || !queued_.empty()) return true;
  driving_ = false;
  return false;
}

void HttpState::Client::hand_over() {
  {
    std::lock_guard lock(queue_mutex_);
    driving_ = false;
    if (running_.empty() && queued_.empty()) return;
    relay_needed_ = true;
  }
  relay_wanted_.notify_one();
}

void HttpState::Client::admit(std::unique_ptr<Transfer> transfer) {
  try {
    running_.reserve(running_.size() + 1);
  } catch (const std::exception&) {
    return transfer->done({});
  }
  transfer->easy = acquire();
  if (!transfer->easy || !configure_request(*transfer) ||
      curl_multi_add_handle(multi_.get(), transfer->easy.get()) != CURLM_OK) {
    return transfer->done({});
  }
  running_.push_back(std::move(transfer));
}

void HttpState::Client::admit_queued() {
  std::vector<std::unique_ptr<Transfer>> admitted;
  {
    std::lock_guard lock(queue_mutex_);
    admitted.swap(queued_);
  }
  for (auto& transfer : admitted) admit(std::move(transfer));
}

bool HttpState::Client::drive_once() {
  {
    std::lock_guard lock(queue_mutex_);
    if (stopping_) return false;
  }
  admit_queued();
  int running = 0;
  curl_multi_perform(multi_.get(), &running);
  int left = 0;
  while (CURLMsg* message = curl_multi_info_read(multi_.get(), &left)) {
    if (message->msg != CURLMSG_DONE) continue;
    try {
      finish(message->easy_handle, message->data.result);
    } catch (const std::exception&) {
      // The answer could not be made; the caller's own guard answers for it.
    }
  }
  return true;
}

void HttpState::Client::finish(CURL* easy, CURLcode code) {
  auto it = std::find_if(running_.begin(), running_.end(),
                         [easy](const auto& transfer) { return transfer->easy.get() == easy; });
  if (it == running_.end()) return;
  std::unique_ptr<Transfer> transfer = std::move(*it);
  running_.erase(it);
  curl_multi_remove_handle(multi_.get(), easy);

  TransferResult result;
  long status = 0;
  char* effective_url = nullptr;
  if (code != CURLE_OK) {
    result.failure =
        transfer->state.head.complete ? TransferFailure::kDuringBody : TransferFailure::kBeforeHead;
  } else if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK &&
             curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective_url) == CURLE_OK &&
             effective_url && status > 0 && status <= 0xFFFF) {
    transfer->state.response.status = static_cast<uint16_t>(status);
    transfer->state.response.effective_url = effective_url;
    transfer->state.response.first_content_type =
        std::move(transfer->state.head.first_content_type);
    result.response = std::move(transfer->state.response);
  }
  release(std::move(transfer->easy));
  transfer->done(std::move(result));
}

void HttpState::Client::end_all(TransferFailure failure) {
  {
    std::lock_guard lock(queue_mutex_);
    for (auto& transfer : queued_) running_.push_back(std::move(transfer));
    queued_.clear();
  }
  for (auto& transfer : running_) {
    if (transfer->easy) curl_multi_remove_handle(multi_.get(), transfer->easy.get());
    transfer->done({std::nullopt, failure});
  }
  running_.clear();
  idle_.clear();
}

// Sleeps until a call or the stop asks for the relay thread, then drives the transfers until none
// is left. An idle relay does not wake at all, and while a caller drives, the thread stays asleep.
void HttpState::Client::run() {
  name_current_thread("pomizell-relay");
  for (;;) {
    {
      std::unique_lock lock(queue_mutex_);
      relay_wanted_.wait(lock, [this] { return stopping_ || relay_needed_; });
      relay_needed_ = false;
    }
    std::lock_guard drive(drive_mutex_);
    bool stopping = !begin_driving();
    while (!stopping) {
      stopping = !drive_once();
      if (stopping || !go_on_driving()) break;
      wait_for_work();
    }
    if (stopping) return end_all(TransferFailure::kStopped);
  }
}

// Sleeps until libcurl has something to do (a socket of a transfer, or its own next timeout, the
// deadlines included) or a new call or the stop wakes the driving thread (curl_multi_wakeup).
void HttpState::Client::wait_for_work() {
  long timeout_ms = -1;
  if (curl_multi_timeout(multi_.get(), &timeout_ms) != CURLM_OK) timeout_ms = 1000;
  const int wait_ms =
      timeout_ms < 0 || timeout_ms > INT_MAX ? INT_MAX : static_cast<int>(timeout_ms);
  curl_multi_poll(multi_.get(), nullptr, 0, wait_ms, nullptr);
}

HttpState::HttpState(std::unique_ptr<Client> client) : client_(std::move(client)) {}
void HttpState::stop() {
  if (client_) client_->stop();
}
HttpState::HttpState(HttpState&&) noexcept = default;
HttpState& HttpState::operator=(HttpState&&) noexcept = default;
HttpState::~HttpState() = default;

Result<HttpState> HttpState::create(HttpStateOptions options) {
  std::unique_ptr<Client> client = Client::create(std::move(options));
  if (!client) return fail(std::string(kClientSetupFailedText));
  return HttpState(std::move(client));
}

}  // namespace pomizell::relay
