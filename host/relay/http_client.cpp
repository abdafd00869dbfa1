#include "relay/http_client.h"

#include <cstring>
#include <mutex>
#include <string_view>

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
  int block_status = 0;
  bool head_complete = false;
};

std::string_view trim_http_whitespace(std::string_view text) {
  const auto is_space = [](char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n'; };
  while (!text.empty() && is_space(text.front())) text.remove_prefix(1);
  while (!text.empty() && is_space(text.back())) text.remove_suffix(1);
  return text;
}

bool starts_with_ignoring_case(std::string_view text, std::string_view prefix) {
  if (text.size() < prefix.size()) return false;
  for (size_t i = 0; i < prefix.size(); ++i) {
    const char a = text[i] >= 'A' && text[i] <= 'Z' ? static_cast<char>(text[i] + 32) : text[i];
    if (a != prefix[i]) return false;
  }
  return true;
}

// Reads the status line, Content-Type and the blank line of each header block; a block of an
// interim (1xx) answer is followed by the final one, so each status line starts afresh.
size_t on_header(char* data, size_t size, size_t count, void* user) {
  auto* state = static_cast<TransferState*>(user);
  const std::string_view line(data, size * count);
  if (line.rfind("HTTP/", 0) == 0) {
    state->response.first_content_type.reset();
    const size_t space = line.find(' ');
    state->block_status = space == std::string_view::npos ? 0 : std::atoi(line.data() + space + 1);
  } else if (trim_http_whitespace(line).empty()) {
    if (state->block_status >= 200) state->head_complete = true;
  } else if (starts_with_ignoring_case(line, "content-type:") &&
             !state->response.first_content_type) {
    state->response.first_content_type =
        std::string(trim_http_whitespace(line.substr(std::strlen("content-type:"))));
  }
  return size * count;
}

size_t on_body(char* data, size_t size, size_t count, void* user) {
  static_cast<TransferState*>(user)->response.body.append(data, size * count);
  return size * count;
}

}  // namespace

std::unique_ptr<HttpState::Client> HttpState::Client::create(HttpStateOptions options) {
  if (!curl_ready()) return nullptr;
  std::unique_ptr<Client> client(new Client());
  client->options_ = std::move(options);
  client->share_.reset(curl_share_init());
  if (!client->share_) return nullptr;
  CURLSH* share = client->share_.get();
  bool ok = curl_share_setopt(share, CURLSHOPT_LOCKFUNC, &Client::lock) == CURLSHE_OK &&
            curl_share_setopt(share, CURLSHOPT_UNLOCKFUNC, &Client::unlock) == CURLSHE_OK &&
            curl_share_setopt(share, CURLSHOPT_USERDATA, client.get()) == CURLSHE_OK;
  // No CURL_LOCK_DATA_CONNECT: connections stay with the pooled handle that opened them. A shared
  // connection cache is unsafe across threads, and each transfer trims it to its own MAXCONNECTS
  // (5) counting the connections in use, so with more calls in flight than that every connection
  // was closed as soon as its call ended.
  for (curl_lock_data data :
       {CURL_LOCK_DATA_COOKIE, CURL_LOCK_DATA_DNS, CURL_LOCK_DATA_SSL_SESSION}) {
    ok = ok && curl_share_setopt(share, CURLSHOPT_SHARE, data) == CURLSHE_OK;
  }
  if (!ok) return nullptr;
  for (const std::string& entry : client->options_.extra_resolve) {
    curl_slist* appended = curl_slist_append(client->resolve_.get(), entry.c_str());
    if (!appended) return nullptr;
    (void)client->resolve_.release();
    client->resolve_.reset(appended);
  }
  return client;
}

HttpState::Client::~Client() {
  // Handles go before the share they are attached to.
  idle_.clear();
}

CurlEasy HttpState::Client::acquire() {
  {
    std::lock_guard lock(pool_mutex_);
    if (!idle_.empty()) {
      CurlEasy easy = std::move(idle_.back());
      idle_.pop_back();
      // Options go back to their defaults; open connections, the share and its cookies stay.
      curl_easy_reset(easy.get());
      return easy;
    }
  }
  CurlEasy easy(curl_easy_init());
  if (easy && curl_easy_setopt(easy.get(), CURLOPT_SHARE, share_.get()) != CURLE_OK) easy.reset();
  return easy;
}

void HttpState::Client::release(CurlEasy easy) {
  constexpr size_t kMaxIdleHandles = 8;
  std::lock_guard lock(pool_mutex_);
  if (idle_.size() < kMaxIdleHandles) idle_.push_back(std::move(easy));
}

void HttpState::Client::lock(CURL*, curl_lock_data data, curl_lock_access, void* self) {
  static_cast<Client*>(self)->locks_[data].lock();
}

void HttpState::Client::unlock(CURL*, curl_lock_data data, void* self) {
  static_cast<Client*>(self)->locks_[data].unlock();
}

bool HttpState::Client::configure(CURL* easy, const ClientRequest& request, curl_slist* headers,
                                  long timeout_ms) const {
  const std::string user_agent(kUserAgent);
  bool ok =
      curl_easy_setopt(easy, CURLOPT_URL, request.url.c_str()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_PROTOCOLS_STR, "https") == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_FOLLOWLOCATION, 0L) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_COOKIEFILE, "") == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_USERAGENT, user_agent.c_str()) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_TIMEOUT_MS, timeout_ms) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L) == CURLE_OK &&
      curl_easy_setopt(easy, CURLOPT_CUSTOMREQUEST, request.method.token().c_str()) == CURLE_OK;
  if (resolve_) ok = ok && curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve_.get()) == CURLE_OK;
  if (!options_.extra_ca_file.empty()) {
    ok = ok && curl_easy_setopt(easy, CURLOPT_CAINFO, options_.extra_ca_file.c_str()) == CURLE_OK;
  }
  if (request.json_body) {
    ok = ok &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE_LARGE,
                          static_cast<curl_off_t>(request.json_body->size())) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDS, request.json_body->data()) == CURLE_OK;
  } else if (request.method == HttpMethod::post()) {
    // A POST without body still says Content-Length: 0; the header list removes curl's form type.
    ok = ok && curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, 0L) == CURLE_OK &&
         curl_easy_setopt(easy, CURLOPT_POSTFIELDS, "") == CURLE_OK;
  }
  return ok;
}

TransferResult HttpState::Client::send(const ClientRequest& request, long timeout_ms) {
  CurlEasy easy = acquire();
  if (!easy) return {};
  TransferResult result = transfer(easy.get(), request, timeout_ms);
  release(std::move(easy));
  return result;
}

TransferResult HttpState::Client::transfer(CURL* easy, const ClientRequest& request,
                                           long timeout_ms) const {
  CurlSlist headers(curl_slist_append(nullptr, std::string(kAcceptHeader).c_str()));
  const auto add_header = [&headers](const char* header) {
    if (!headers) return;
    curl_slist* appended = curl_slist_append(headers.get(), header);
    if (!appended) headers.reset();
  };
  add_header(request.json_body ? "Content-Type: application/json" : "Content-Type:");
  add_header("Expect:");
  if (!headers) return {};

  TransferState state;
  const bool configured = configure(easy, request, headers.get(), timeout_ms) &&
                          curl_easy_setopt(easy, CURLOPT_HEADERFUNCTION, &on_header) == CURLE_OK &&
                          curl_easy_setopt(easy, CURLOPT_HEADERDATA, &state) == CURLE_OK &&
                          curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &on_body) == CURLE_OK &&
                          curl_easy_setopt(easy, CURLOPT_WRITEDATA, &state) == CURLE_OK;
  if (!configured) return {};

  // The header list must outlive the transfer and not a later reuse of the handle.
  const bool performed = curl_easy_perform(easy) == CURLE_OK;
  curl_easy_setopt(easy, CURLOPT_HTTPHEADER, nullptr);
  if (!performed) {
    return {std::nullopt,
            state.head_complete ? TransferFailure::kDuringBody : TransferFailure::kBeforeHead};
  }
  long status = 0;
  char* effective_url = nullptr;
  if (curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) != CURLE_OK ||
      curl_easy_getinfo(easy, CURLINFO_EFFECTIVE_URL, &effective_url) != CURLE_OK ||
      !effective_url || status <= 0 || status > 0xFFFF) {
    return {std::nullopt, TransferFailure::kBeforeHead};
  }
  state.response.status = static_cast<uint16_t>(status);
  state.response.effective_url = effective_url;
  return {std::move(state.response), TransferFailure::kBeforeHead};
}

HttpState::HttpState(std::unique_ptr<Client> client) : client_(std::move(client)) {}
HttpState::HttpState(HttpState&&) noexcept = default;
HttpState& HttpState::operator=(HttpState&&) noexcept = default;
HttpState::~HttpState() = default;

Result<HttpState> HttpState::create(HttpStateOptions options) {
  std::unique_ptr<Client> client = Client::create(std::move(options));
  if (!client) return fail(std::string(kCreateClientFailedText));
  return HttpState(std::move(client));
}

}  // namespace pomizell::relay
