// The relay command http_request: one allowlisted request to the server on the shared client.
#pragma once

#include <functional>
#include <string>

#include <nlohmann/json.hpp>

#include "common/result.h"
#include "relay/http_method.h"
#include "relay/http_request_reader.h"
#include "relay/http_state.h"

namespace pomizell::relay {

inline constexpr std::string_view kUnsupportedMethodText = "지원하지 않는 요청 방식이에요.";
inline constexpr std::string_view kMethodNotAllowedText =
    "이 API에서 허용하지 않는 요청 방식이에요.";
inline constexpr std::string_view kConnectFailedText = "포미젤 서버에 연결하지 못했어요.";
inline constexpr std::string_view kRedirectedText = "서버가 허용되지 않는 주소로 이동했어요.";
inline constexpr std::string_view kReadFailedText = "서버 응답을 읽지 못했어요.";
inline constexpr std::string_view kStoppedText = "프로그램이 끝나는 중이라 요청을 멈췄어요.";

// The limit from the call until the last body byte.
inline constexpr long kRequestTimeoutMs = 15'000;

// The HttpResponse with the keys status, body, contentType, finalUrl in that order, or one of the
// relay's user-facing texts.
using HttpAnswer = Result<nlohmann::ordered_json>;

// The response's URL through the two checks of the request's (the URL rule, then the method rule,
// whose failure here is kRedirectedText), as the URL parser writes it. `sent_url` is the request's
// URL as the parser wrote it; both checks are pure.
Result<std::string> check_response_url(const std::string& response_url, std::string sent_url,
                                       const HttpMethod& method);

// Starts the request and returns at once; `done` gets the answer exactly once, on the thread that
// drives the client's transfers (the relay thread unless an http_request caller does), or on this
// thread for a request refused before it is sent. Any number of calls may run at once and none
// waits for another.
void start_http_request(HttpState& state, const HttpRequest& request,
                        std::function<void(HttpAnswer)> done);

// The same request, waiting for the answer; when no other thread drives the client's transfers the
// caller performs it on its own thread, with no hop to the relay thread and back. Not from the
// `done` of a started request.
HttpAnswer http_request(HttpState& state, const HttpRequest& request);

}  // namespace pomizell::relay
