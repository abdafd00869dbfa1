// The relay command http_request: one allowlisted request to the server on the shared client.
#pragma once

#include <string>

#include "common/result.h"
#include "relay/http_request_reader.h"
#include "relay/http_state.h"

namespace pomizell::relay {

inline constexpr std::string_view kUnsupportedMethodText = "지원하지 않는 요청 방식이에요.";
inline constexpr std::string_view kMethodNotAllowedText =
    "이 API에서 허용하지 않는 요청 방식이에요.";
inline constexpr std::string_view kConnectFailedText = "포미젤 서버에 연결하지 못했어요.";
inline constexpr std::string_view kRedirectedText = "서버가 허용되지 않는 주소로 이동했어요.";
inline constexpr std::string_view kReadFailedText = "서버 응답을 읽지 못했어요.";

// The limit from the start of connecting until the last body byte.
inline constexpr long kRequestTimeoutMs = 15'000;

// Sends the request and answers the HttpResponse as compact JSON text with the keys status, body,
// contentType, finalUrl in that order; or fails with one of the seven user-facing texts. Blocks
// until the answer is read: call it on a worker thread. Any number of calls may run at once.
Result<std::string> http_request(HttpState& state, const HttpRequest& request);

}  // namespace pomizell::relay
