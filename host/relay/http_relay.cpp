/*
 * Turns a request into one transfer on the shared client and the transfer's result into the
 * answer. check_request refuses a bad URL or method before anything is sent and returns the
 * request with a separate copy of its URL. The started and the waiting form differ in how they get
 * the TransferResult; both hand it to guarded_answer_of, which has the response's URL judged
 * before the JSON is built. The deadline is taken before the checks, so their time counts towards
 * the limit.
 */
#include "relay/http_relay.h"

#include <chrono>
#include <exception>

#include "relay/http_client.h"
#include "relay/server_allowlist.h"
#include "url/percent_encoding.h"

namespace pomizell::relay {
namespace {

// Visible ASCII and tab only; anything else reads as no Content-Type.
std::string content_type_of(const std::optional<std::string>& header) {
  if (!header) return "";
  for (char c : *header) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 0x20 || byte > 0x7E)) return "";
  }
  return *header;
}

// The plain json type holds object keys sorted, so {"b":1,"a":2} goes out as {"a":2,"b":1}; indent
// -1 leaves out whitespace. With `replace`, invalid UTF-8 in a string becomes U+FFFD instead of
// making dump() throw.
std::string compact_sorted_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

// ordered_json keeps insertion order, so the order of these assignments is the key order of the
// answer.
nlohmann::ordered_json write_response(uint16_t status, std::string body, std::string content_type,
                                      std::string final_url) {
  nlohmann::ordered_json response;
  response["status"] = status;
  response["body"] = std::move(body);
  response["contentType"] = std::move(content_type);
  response["finalUrl"] = std::move(final_url);
  return response;
}

HttpAnswer answer_of(const HttpMethod& method, std::string sent_url, TransferResult transfer) {
  if (!transfer.response) {
    switch (transfer.failure) {
      case TransferFailure::kDuringBody:
        return fail(std::string(kReadFailedText));
      case TransferFailure::kStopped:
        return fail(std::string(kStoppedText));
      case TransferFailure::kBeforeHead:
        break;
    }
    return fail(std::string(kConnectFailedText));
  }
  ClientResponse& response = *transfer.response;
  Result<std::string> final_url =
      check_response_url(response.effective_url, std::move(sent_url), method);
  if (!final_url) return final_url.failure();
  // The body is repaired first because dump() with its default error handler throws on invalid
  // UTF-8.
  return write_response(response.status, url::make_valid_utf8(std::move(response.body)),
                        content_type_of(response.first_content_type), std::move(*final_url));
}

}  // namespace

Result<std::string> check_response_url(const std::string& response_url, std::string sent_url,
                                       const HttpMethod& method) {
  // Without redirects the response's URL is the one that was sent: the same text passes both
  // checks as it did before the request, so only another text is judged again.
  if (response_url == sent_url) return sent_url;
  Result<url::Url> checked = validate_server_url(response_url);
  if (!checked) return checked.failure();
  if (!is_allowed_api_method(*checked, method)) return fail(std::string(kRedirectedText));
  return checked->href();
}

namespace {

// A request that passed the checks before sending: what the client sends, and what the answer is
// judged with.
struct CheckedRequest {
  ClientRequest client_request;
  // A second copy, because client_request is moved into the client before the answer is compared
  // with this URL.
  std::string sent_url;
};

// Steps 1 to 3 and the request the client sends: the parsed URL is written once and goes along.
Result<CheckedRequest> check_request(const HttpRequest& request) {
  // The URL is judged first, so a request with both a bad URL and a bad method answers with the
  // URL's failure.
  Result<url::Url> url = validate_server_url(request.url);
  if (!url) return url.failure();
  std::optional<HttpMethod> method = HttpMethod::parse(request.method);
  if (!method) return fail(std::string(kUnsupportedMethodText));
  if (!is_allowed_api_method(*url, *method)) return fail(std::string(kMethodNotAllowedText));
  std::string sent_url = url->href();
  CheckedRequest checked{{std::move(*method), sent_url, std::nullopt}, sent_url};
  if (request.body) checked.client_request.json_body = compact_sorted_json(*request.body);
  return checked;
}

// steady_clock does not follow changes of the system time, so the 15,000 ms stay 15 seconds.
Deadline deadline_from_now() {
  return std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
}

// For a started request this runs inside the client's callback, where an exception would unwind
// into the driving thread.
HttpAnswer guarded_answer_of(const HttpMethod& method, std::string sent_url,
                             TransferResult transfer) {
  try {
    return answer_of(method, std::move(sent_url), std::move(transfer));
  } catch (const std::exception&) {
    // For example a body too large to copy.
    return fail(std::string(kReadFailedText));
  }
}

}  // namespace

void start_http_request(HttpState& state, const HttpRequest& request,
                        std::function<void(HttpAnswer)> done) {
  const Deadline deadline = deadline_from_now();
  Result<CheckedRequest> checked = check_request(request);
  if (!checked) return done(checked.failure());
  // Copied before client_request is moved from; the callback needs it to judge the response's URL.
  HttpMethod method = checked->client_request.method;
  state.client().start(std::move(checked->client_request), deadline,
                       [method = std::move(method), sent_url = std::move(checked->sent_url),
                        done = std::move(done)](TransferResult transfer) mutable {
                         done(guarded_answer_of(method, std::move(sent_url), std::move(transfer)));
                       });
}

HttpAnswer http_request(HttpState& state, const HttpRequest& request) {
  const Deadline deadline = deadline_from_now();
  Result<CheckedRequest> checked = check_request(request);
  if (!checked) return checked.failure();
  const HttpMethod method = checked->client_request.method;
  TransferResult transfer = state.client().send(std::move(checked->client_request), deadline);
  return guarded_answer_of(method, std::move(checked->sent_url), std::move(transfer));
}

}  // namespace pomizell::relay
