#include "relay/http_relay.h"

#include <chrono>
#include <exception>
#include <future>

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

std::string compact_sorted_json(const nlohmann::json& value) {
  return value.dump(-1, ' ', false, nlohmann::json::error_handler_t::replace);
}

nlohmann::ordered_json write_response(uint16_t status, std::string body, std::string content_type,
                                      std::string final_url) {
  nlohmann::ordered_json response;
  response["status"] = status;
  response["body"] = std::move(body);
  response["contentType"] = std::move(content_type);
  response["finalUrl"] = std::move(final_url);
  return response;
}

HttpAnswer answer_of(const HttpMethod& method, TransferResult transfer) {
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
  Result<url::Url> final_url = validate_server_url(response.effective_url);
  if (!final_url) return final_url.failure();
  if (!is_allowed_api_method(*final_url, method)) return fail(std::string(kRedirectedText));
  return write_response(response.status, url::to_valid_utf8(response.body),
                        content_type_of(response.first_content_type), final_url->href());
}

}  // namespace

void start_http_request(HttpState& state, const HttpRequest& request,
                        std::function<void(HttpAnswer)> done) {
  const auto deadline =
      std::chrono::steady_clock::now() + std::chrono::milliseconds(kRequestTimeoutMs);
  Result<url::Url> url = validate_server_url(request.url);
  if (!url) return done(url.failure());
  const std::optional<HttpMethod> method = HttpMethod::parse(request.method);
  if (!method) return done(fail(std::string(kUnsupportedMethodText)));
  if (!is_allowed_api_method(*url, *method)) return done(fail(std::string(kMethodNotAllowedText)));

  ClientRequest client_request{*method, url->href(), std::nullopt};
  if (request.body) client_request.json_body = compact_sorted_json(*request.body);
  state.client().start(std::move(client_request), deadline,
                       [method = *method, done = std::move(done)](TransferResult transfer) {
                         HttpAnswer answer = fail(std::string(kReadFailedText));
                         try {
                           answer = answer_of(method, std::move(transfer));
                         } catch (const std::exception&) {
                           // For example a body too large to copy: the text stands.
                         }
                         done(std::move(answer));
                       });
}

HttpAnswer http_request(HttpState& state, const HttpRequest& request) {
  std::promise<HttpAnswer> answer;
  std::future<HttpAnswer> answered = answer.get_future();
  start_http_request(state, request,
                     [&answer](HttpAnswer result) { answer.set_value(std::move(result)); });
  return answered.get();
}

}  // namespace pomizell::relay
