#include "relay/http_relay.h"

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

std::string write_response(uint16_t status, const std::string& body,
                           const std::string& content_type, const std::string& final_url) {
  nlohmann::ordered_json response;
  response["status"] = status;
  response["body"] = body;
  response["contentType"] = content_type;
  response["finalUrl"] = final_url;
  return response.dump(-1, ' ', false, nlohmann::ordered_json::error_handler_t::replace);
}

}  // namespace

Result<std::string> http_request(HttpState& state, const HttpRequest& request) {
  Result<url::Url> url = validate_server_url(request.url);
  if (!url) return url.failure();
  const std::optional<HttpMethod> method = HttpMethod::parse(request.method);
  if (!method) return fail(std::string(kUnsupportedMethodText));
  if (!is_allowed_api_method(*url, *method)) return fail(std::string(kMethodNotAllowedText));

  ClientRequest client_request{*method, url->href(), std::nullopt};
  if (request.body) client_request.json_body = compact_sorted_json(*request.body);
  TransferResult transfer = state.client().send(client_request, kRequestTimeoutMs);
  if (!transfer.response) {
    return fail(std::string(transfer.failure == TransferFailure::kDuringBody ? kReadFailedText
                                                                             : kConnectFailedText));
  }
  const ClientResponse& response = *transfer.response;

  Result<url::Url> final_url = validate_server_url(response.effective_url);
  if (!final_url) return final_url.failure();
  if (!is_allowed_api_method(*final_url, *method)) return fail(std::string(kRedirectedText));

  return write_response(response.status, url::to_valid_utf8(response.body),
                        content_type_of(response.first_content_type), final_url->href());
}

}  // namespace pomizell::relay
