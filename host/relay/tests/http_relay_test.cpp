// The relay against the fake game server on loopback.
#include "relay/http_relay.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <chrono>
#include <filesystem>
#include <fstream>
#include <future>
#include <set>
#include <thread>
#include <vector>

#include "build_settings.h"
#include "fake_server.h"
#include "relay/http_client.h"
#include "relay/server_allowlist.h"

namespace pomizell::relay {
namespace {

using nlohmann::json;
using testing::FakeServer;

class HttpRelayTest : public ::testing::Test {
 protected:
  static void SetUpTestSuite() { server_ = new FakeServer(); }
  static void TearDownTestSuite() {
    delete server_;
    server_ = nullptr;
  }

  void SetUp() override {
    ASSERT_TRUE(server_->running()) << "the fake server did not start";
    server_->reset();
    Result<HttpState> created = HttpState::create(server_->client_options());
    ASSERT_TRUE(created.ok());
    state_.emplace(std::move(created).value());
  }

  static std::string url(const std::string& path) { return server_->origin() + path; }

  HttpAnswer send(const std::string& method, const std::string& path,
                  std::optional<json> body = std::nullopt) {
    return http_request(*state_, HttpRequest{method, url(path), std::move(body)});
  }

  // Sends and returns the parsed HttpResponse; fails the test when the command fails.
  json send_ok(const std::string& method, const std::string& path,
               std::optional<json> body = std::nullopt) {
    const HttpAnswer result = send(method, path, std::move(body));
    EXPECT_TRUE(result.ok()) << path << ": " << (result.ok() ? "" : result.error());
    return result.ok() ? json(*result) : json();
  }

  // start_http_request, as the page's calls go, waiting here for the answer.
  HttpAnswer start_and_wait(const HttpRequest& request) {
    std::promise<HttpAnswer> answer;
    std::future<HttpAnswer> answered = answer.get_future();
    start_http_request(*state_, request,
                       [&answer](HttpAnswer result) { answer.set_value(std::move(result)); });
    return answered.get();
  }

  static json route(const std::string& path, json fields) {
    fields["path"] = path;
    return fields;
  }

  static json last_request() {
    const json log = server_->log();
    return log.empty() ? json() : log.back();
  }

  static FakeServer* server_;
  std::optional<HttpState> state_;
};

FakeServer* HttpRelayTest::server_ = nullptr;

constexpr char kSnapshot[] = "/api/pomizell/desktop-snapshot";
constexpr char kBgm[] = "/api/pomizell/bgm";
constexpr char kMessages[] = "/api/pomizell/messages";
constexpr char kTelemetry[] = "/api/pomizell/desktop-telemetry";

TEST_F(HttpRelayTest, AnswersTheResponseAsCompactJsonInKeyOrder) {
  server_->add_routes({route(
      kBgm, {{"body", "{\"tracks\":[]}"}, {"headers", {{"Content-Type", "application/json"}}}})});
  const HttpAnswer result = send("GET", kBgm);
  ASSERT_TRUE(result.ok()) << result.error();
  EXPECT_EQ(result->dump(),
            "{\"status\":200,\"body\":\"{\\\"tracks\\\":[]}\",\"contentType\":"
            "\"application/json\",\"finalUrl\":\"" +
                url(kBgm) + "\"}");
}

TEST_F(HttpRelayTest, SendsUserAgentAcceptAndNoBodyForAGet) {
  send_ok("GET", kSnapshot);
  const json request = last_request();
  EXPECT_EQ(request["method"], "GET");
  EXPECT_EQ(request["url"], kSnapshot);
  EXPECT_EQ(request["headers"]["user-agent"], "PomizellDesktop/0.7.31");
  EXPECT_EQ(request["headers"]["accept"], "application/json, application/xml, text/xml, */*");
  EXPECT_FALSE(request["headers"].contains("content-type"));
  EXPECT_EQ(request["body"], "");
}

TEST_F(HttpRelayTest, EveryStatusResolvesAndNoRedirectIsFollowed) {
  struct StatusCase {
    int status;
    std::string body;
  };
  const std::vector<StatusCase> cases = {
      {201, "made"},
      {204, ""},
      {301, "moved"},
      {302, "found"},
      {404, "{\"error\":\"none\"}"},
      {418, "teapot"},
      {500, "broken"},
      {503, ""},
      {599, "odd"},
  };
  for (const StatusCase& test : cases) {
    server_->reset();
    json fields = {{"status", test.status}, {"body", test.body}};
    if (test.status / 100 == 3) {
      fields["headers"] = {{"Location", url("/api/pomizell/dialogue")}};
    }
    server_->add_routes({route(kBgm, fields)});
    const json response = send_ok("GET", kBgm);
    EXPECT_EQ(response["status"], test.status);
    EXPECT_EQ(response["body"], test.body);
    EXPECT_EQ(response["finalUrl"], url(kBgm));
    EXPECT_EQ(server_->log().size(), 1u) << "status " << test.status;
  }
}

TEST_F(HttpRelayTest, ContentTypeByTheVisibleAsciiRule) {
  struct TypeCase {
    json headers;
    std::string expected;
  };
  const std::vector<TypeCase> cases = {
      {json::object(), ""},
      {{{"Content-Type", "text/plain; charset=utf-8"}}, "text/plain; charset=utf-8"},
      {{{"Content-Type", "text/plain;\tcharset=utf-8"}}, "text/plain;\tcharset=utf-8"},
      {{{"Content-Type", "text/plain; name=\u00e9"}}, ""},
      {{{"Content-Type", "text/\u0080plain"}}, ""},
      {{{"Content-Type", "  application/json  "}}, "application/json"},
      {{{"Content-Type", {"text/first", "text/second"}}}, "text/first"},
  };
  for (const TypeCase& test : cases) {
    server_->reset();
    server_->add_routes({route(kBgm, {{"body", "x"}, {"headers", test.headers}})});
    EXPECT_EQ(send_ok("GET", kBgm)["contentType"], test.expected) << test.headers.dump();
  }
}

TEST_F(HttpRelayTest, InvalidUtf8InTheBodyBecomesReplacementCharacters) {
  // "ok", 0xFF, "!", 0xC3 (cut short), "\u00e9"
  server_->add_routes({route(kBgm, {{"bodyBase64", "b2v/IcPDqQ=="}})});
  EXPECT_EQ(send_ok("GET", kBgm)["body"], "ok\xEF\xBF\xBD!\xEF\xBF\xBD\xC3\xA9");
}

TEST_F(HttpRelayTest, BodyIsSentAsCompactJsonWithSortedKeys) {
  const Result<HttpRequest> request =
      read_http_request("{\"method\":\"POST\",\"url\":\"" + url(kMessages) +
                        "\",\"body\":{\"b\":1,\"a\":{\"z\":[1, 2],\"y\":null},\"B\":\"\u00e9\"}}");
  ASSERT_TRUE(request.ok());
  ASSERT_TRUE(http_request(*state_, *request).ok());
  const json sent = last_request();
  EXPECT_EQ(sent["body"], "{\"B\":\"\u00e9\",\"a\":{\"y\":null,\"z\":[1,2]},\"b\":1}");
  EXPECT_EQ(sent["headers"]["content-type"], "application/json");
}

TEST_F(HttpRelayTest, NullBodySendsNoBodyAndNoContentType) {
  for (const std::string& text : {"[\"POST\",\"" + url(kTelemetry) + "\",null]",
                                  "{\"method\":\"POST\",\"url\":\"" + url(kTelemetry) + "\"}"}) {
    server_->reset();
    const Result<HttpRequest> request = read_http_request(text);
    ASSERT_TRUE(request.ok());
    ASSERT_TRUE(http_request(*state_, *request).ok());
    const json sent = last_request();
    EXPECT_EQ(sent["method"], "POST");
    EXPECT_EQ(sent["body"], "");
    EXPECT_FALSE(sent["headers"].contains("content-type")) << sent["headers"].dump();
  }
}

TEST_F(HttpRelayTest, RefusalsComeBeforeAnyRequest) {
  struct RefusalCase {
    std::string method;
    std::string url;
    std::string_view expected;
  };
  const std::vector<RefusalCase> cases = {
      {"GET", "not a url", kInvalidUrlText},
      {"GE T", "not a url", kInvalidUrlText},
      {"GET", url(kSnapshot) + "?", kRefusedUrlText},
      {"GET", "http://orilune.example/api/pomizell/bgm", kRefusedUrlText},
      {"GE T", url(kSnapshot), kUnsupportedMethodText},
      {"", url(kSnapshot), kUnsupportedMethodText},
      {"get", url(kSnapshot), kMethodNotAllowedText},
      {"POST", url(kSnapshot), kMethodNotAllowedText},
      {"GET", url(kMessages), kMethodNotAllowedText},
      {"DELETE", url(kMessages), kMethodNotAllowedText},
  };
  for (const RefusalCase& test : cases) {
    const HttpAnswer result =
        http_request(*state_, HttpRequest{test.method, test.url, std::nullopt});
    ASSERT_FALSE(result.ok()) << test.method << " " << test.url;
    EXPECT_EQ(result.error(), test.expected) << test.method << " " << test.url;
  }
  EXPECT_TRUE(server_->log().empty());
}

TEST_F(HttpRelayTest, CookiesGoWithLaterCallsAndEndWithTheClient) {
  server_->add_routes({route(
      kBgm, {{"headers", {{"Set-Cookie", {"session=abc; Path=/", "theme=dark; Path=/api"}}}}})});
  send_ok("GET", kBgm);
  EXPECT_FALSE(last_request()["headers"].contains("cookie"));

  // Another thread uses the same client and sees the cookies.
  std::thread([this] { send_ok("GET", kSnapshot); }).join();
  const std::string cookie = last_request()["headers"].value("cookie", "");
  EXPECT_NE(cookie.find("session=abc"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("theme=dark"), std::string::npos) << cookie;

  // A new client, as after a restart, has none.
  Result<HttpState> restarted = HttpState::create(server_->client_options());
  ASSERT_TRUE(restarted.ok());
  ASSERT_TRUE(http_request(*restarted, HttpRequest{"GET", url(kSnapshot), std::nullopt}).ok());
  EXPECT_FALSE(last_request()["headers"].contains("cookie"));
}

TEST_F(HttpRelayTest, SequentialCallsReuseTheConnectionAndConcurrentCallsAllSucceed) {
  for (int i = 0; i < 3; ++i) send_ok("GET", kSnapshot);
  std::set<int> sequential_ports;
  for (const json& entry : server_->log()) sequential_ports.insert(entry["remotePort"].get<int>());
  EXPECT_EQ(sequential_ports.size(), 1u) << "sequential calls opened new connections";

  server_->reset();
  constexpr int kThreads = 8;
  constexpr int kCallsEach = 5;
  std::vector<std::future<int>> workers;
  for (int t = 0; t < kThreads; ++t) {
    workers.push_back(std::async(std::launch::async, [this] {
      int ok = 0;
      for (int i = 0; i < kCallsEach; ++i) ok += send("GET", kSnapshot).ok();
      return ok;
    }));
  }
  int succeeded = 0;
  for (auto& worker : workers) succeeded += worker.get();
  EXPECT_EQ(succeeded, kThreads * kCallsEach);
  EXPECT_EQ(server_->log().size(), static_cast<size_t>(kThreads * kCallsEach));
}

TEST_F(HttpRelayTest, UntrustedCertificateOrNoServerFailsToConnect) {
  HttpStateOptions untrusted = server_->client_options();
  untrusted.extra_ca_file.clear();
  Result<HttpState> system_trust = HttpState::create(untrusted);
  ASSERT_TRUE(system_trust.ok());
  const HttpAnswer tls =
      http_request(*system_trust, HttpRequest{"GET", url(kSnapshot), std::nullopt});
  ASSERT_FALSE(tls.ok());
  EXPECT_EQ(tls.error(), kConnectFailedText);

  HttpStateOptions nobody = server_->client_options();
  nobody.extra_resolve = {std::string("orilune.example:1:127.0.0.1")};
  Result<HttpState> closed_port = HttpState::create(nobody);
  ASSERT_TRUE(closed_port.ok());
  const HttpAnswer refused = http_request(
      *closed_port, HttpRequest{"GET", "https://orilune.example:1/api/pomizell/bgm", std::nullopt});
  ASSERT_FALSE(refused.ok());
  EXPECT_EQ(refused.error(), kConnectFailedText);
}

// The CA store loaded for the first connection serves every later one: a new connection reads no
// certificate file, so one opened after the file is gone is trusted all the same. Each connection
// loading and freeing a store of its own was most of an idle program's relay time.
TEST_F(HttpRelayTest, LaterConnectionsTrustTheCaStoreOfTheFirst) {
  const std::filesystem::path folder =
      std::filesystem::temp_directory_path() / ("relay-ca-" + std::to_string(::getpid()));
  std::filesystem::create_directories(folder);
  const std::filesystem::path ca = folder / "ca.pem";
  std::filesystem::copy_file(server_->client_options().extra_ca_file, ca,
                             std::filesystem::copy_options::overwrite_existing);
  HttpStateOptions options = server_->client_options();
  options.extra_ca_file = ca.string();
  Result<HttpState> client = HttpState::create(options);
  ASSERT_TRUE(client.ok());
  ASSERT_TRUE(http_request(*client, HttpRequest{"GET", url(kSnapshot), std::nullopt}).ok());
  std::filesystem::remove_all(folder);

  // Calls held at the server at once: each beyond the first needs a connection of its own.
  server_->reset();
  server_->add_routes({route(kBgm, {{"delayMs", 500}, {"body", "slow"}})});
  std::vector<std::future<HttpAnswer>> calls;
  for (int i = 0; i < 3; ++i) {
    calls.push_back(std::async(std::launch::async, [&client] {
      return http_request(*client, HttpRequest{"GET", url(kBgm), std::nullopt});
    }));
  }
  for (auto& call : calls) {
    const HttpAnswer answer = call.get();
    EXPECT_TRUE(answer.ok()) << answer.error();
  }
  std::set<int> ports;
  for (const json& entry : server_->log()) ports.insert(entry["remotePort"].get<int>());
  EXPECT_GT(ports.size(), 1u) << "the calls did not need new connections";
}

// The two slow cases run side by side, so the test takes about 15 s instead of 30 s.
TEST_F(HttpRelayTest, FifteenSecondLimitForTheHeadAndForTheBody) {
  server_->add_routes({route(kBgm, {{"delayMs", 20'000}, {"body", "late"}}),
                       route(kSnapshot, {{"bodyDelayMs", 20'000}, {"body", "slow body text"}})});
  const auto started = std::chrono::steady_clock::now();
  auto slow_head = std::async(std::launch::async, [this] { return send("GET", kBgm); });
  auto slow_body = std::async(std::launch::async, [this] { return send("GET", kSnapshot); });
  const HttpAnswer head = slow_head.get();
  const HttpAnswer body = slow_body.get();
  const double seconds =
      std::chrono::duration<double>(std::chrono::steady_clock::now() - started).count();
  ASSERT_FALSE(head.ok());
  EXPECT_EQ(head.error(), kConnectFailedText);
  ASSERT_FALSE(body.ok());
  EXPECT_EQ(body.error(), kReadFailedText);
  EXPECT_GE(seconds, 14.5);
  EXPECT_LT(seconds, 19.0);
}

// The sanitizers keep freed memory and shadow every byte, so memory figures mean nothing there.
#if defined(__SANITIZE_ADDRESS__) || defined(__SANITIZE_THREAD__)
constexpr bool kMemoryFiguresHold = false;
#else
constexpr bool kMemoryFiguresHold = true;
#endif

// The process's peak resident memory so far, in bytes.
size_t peak_resident_bytes() {
  std::ifstream status("/proc/self/status");
  std::string line;
  while (std::getline(status, line)) {
    if (line.rfind("VmHWM:", 0) == 0) return std::stoul(line.substr(6)) * 1024;
  }
  return 0;
}

double seconds_since(std::chrono::steady_clock::time_point start) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
}

TEST_F(HttpRelayTest, ConcurrentCallsDoNotWaitForEachOther) {
  server_->add_routes({route(kBgm, {{"delayMs", 2'000}, {"body", "slow"}})});
  auto started = std::chrono::steady_clock::now();
  std::vector<std::future<HttpAnswer>> slow;
  for (int i = 0; i < 8; ++i) {
    slow.push_back(std::async(std::launch::async, [this] { return send("GET", kBgm); }));
  }
  for (auto& call : slow) EXPECT_TRUE(call.get().ok());
  // Bounds that tell apart running together from waiting in turn, on however busy a machine: two
  // of the calls one after the other would already take 4 s, and the stuck call takes 20 s.
  EXPECT_LT(seconds_since(started), 4.0) << "eight 2-second calls ran one after another";

  server_->add_routes({route(kSnapshot, {{"delayMs", 20'000}, {"times", 1}})});
  auto stuck = std::async(std::launch::async, [this] { return send("GET", kSnapshot); });
  std::this_thread::sleep_for(std::chrono::milliseconds(200));
  started = std::chrono::steady_clock::now();
  EXPECT_TRUE(send("GET", kSnapshot).ok());
  EXPECT_LT(seconds_since(started), 10.0) << "a fast call waited for a 20-second one";

  // Stopping the client at shutdown ends the call in flight without waiting for its answer.
  started = std::chrono::steady_clock::now();
  state_->stop();
  const HttpAnswer stopped = stuck.get();
  ASSERT_FALSE(stopped.ok());
  EXPECT_EQ(stopped.error(), kStoppedText);
  EXPECT_LT(seconds_since(started), 10.0);
  const HttpAnswer after_stop = send("GET", kSnapshot);
  ASSERT_FALSE(after_stop.ok());
  EXPECT_EQ(after_stop.error(), kStoppedText);
}

TEST_F(HttpRelayTest, ABodyPastTheLimitIsNotRead) {
  const size_t at_rest = peak_resident_bytes();
  server_->add_routes({route(kSnapshot, {{"streamBytes", kMaxBodyBytes}}),
                       route(kBgm, {{"streamBytes", 200'000'000}, {"times", 1}}),
                       route(kSnapshot, {{"streamBytes", -1}, {"times", 1}})});
  for (const char* path : {kBgm, kSnapshot}) {
    const HttpAnswer answer = send("GET", path);
    ASSERT_FALSE(answer.ok()) << path;
    EXPECT_EQ(answer.error(), kReadFailedText) << path;
  }
  if (kMemoryFiguresHold) {
    EXPECT_LT(peak_resident_bytes() - at_rest, 100u << 20);
  }
  const HttpAnswer at_the_limit = send("GET", kSnapshot);
  ASSERT_TRUE(at_the_limit.ok()) << at_the_limit.error();
  EXPECT_EQ((*at_the_limit)["body"].get_ref<const std::string&>().size(), kMaxBodyBytes);
}

// How many times the kernel has switched the relay threads of this process in and out.
long relay_thread_switches() {
  long total = 0;
  for (const auto& task : std::filesystem::directory_iterator("/proc/self/task")) {
    std::ifstream comm(task.path() / "comm");
    std::string name;
    if (!std::getline(comm, name) || name != "pomizell-relay") continue;
    std::ifstream status(task.path() / "status");
    for (std::string line; std::getline(status, line);) {
      for (std::string_view key : {"voluntary_ctxt_switches:", "nonvoluntary_ctxt_switches:"}) {
        if (line.starts_with(key)) total += std::stol(line.substr(key.size()));
      }
    }
  }
  return total;
}

// The relay threads' switches once they have gone back to sleep: the answer reaches the caller
// before the relay thread has finished with the transfer, so the count settles a moment later.
long settled_relay_thread_switches() {
  long before = relay_thread_switches();
  for (int look = 0; look < 20; ++look) {
    std::this_thread::sleep_for(std::chrono::milliseconds(150));
    const long now = relay_thread_switches();
    if (now == before) return now;
    before = now;
  }
  return before;
}

// A caller that waits for its answer performs the request on its own thread when nobody else is
// driving, so the relay thread sleeps through it; a started call wakes it.
TEST_F(HttpRelayTest, AnIdleRelayThreadSleepsUntilAStartedCallWakesIt) {
  send_ok("GET", kSnapshot);
  const long after_the_call = settled_relay_thread_switches();
  ASSERT_GT(after_the_call, 0) << "no relay thread found";
  std::this_thread::sleep_for(std::chrono::milliseconds(2500));
  EXPECT_EQ(relay_thread_switches(), after_the_call);
  send_ok("GET", kSnapshot);
  EXPECT_EQ(relay_thread_switches(), after_the_call)
      << "a waited-for call went to the relay thread";
  EXPECT_TRUE(start_and_wait(HttpRequest{"GET", url(kSnapshot), std::nullopt}).ok());
  EXPECT_GT(relay_thread_switches(), after_the_call);
}

int remote_port(const json& entry) { return entry["remotePort"].get<int>(); }

// Calls waited for on their caller's thread and calls started for the relay thread are one
// client: the same cookies and the same open connection, whichever thread drives.
TEST_F(HttpRelayTest, StartedAndWaitedCallsShareCookiesAndTheConnection) {
  server_->add_routes({route(kBgm, {{"headers", {{"Set-Cookie", "session=abc; Path=/"}}}})});
  ASSERT_TRUE(start_and_wait(HttpRequest{"GET", url(kBgm), std::nullopt}).ok());
  send_ok("GET", kSnapshot);
  EXPECT_EQ(last_request()["headers"].value("cookie", ""), "session=abc");

  server_->add_routes({route(kBgm, {{"headers", {{"Set-Cookie", "theme=dark; Path=/"}}}})});
  send_ok("GET", kBgm);
  ASSERT_TRUE(start_and_wait(HttpRequest{"GET", url(kSnapshot), std::nullopt}).ok());
  const std::string cookie = last_request()["headers"].value("cookie", "");
  EXPECT_NE(cookie.find("session=abc"), std::string::npos) << cookie;
  EXPECT_NE(cookie.find("theme=dark"), std::string::npos) << cookie;

  std::set<int> ports;
  for (const json& entry : server_->log()) ports.insert(remote_port(entry));
  EXPECT_EQ(ports.size(), 1u) << "the two ways of calling opened connections of their own";
}

// Whoever drives, a call that arrives meanwhile is answered without waiting for a slow one: a
// started call while a waiting caller drives its slow call, and a waited-for call while the relay
// thread drives a slow started one.
TEST_F(HttpRelayTest, ACallArrivingWhileASlowOneIsDrivenDoesNotWaitForIt) {
  struct ArrivalCase {
    const char* slow_one;
    bool slow_started;
    bool arriving_started;
  };
  const std::vector<ArrivalCase> cases = {
      {"waited-for slow call, started call arrives", false, true},
      {"started slow call, waited-for call arrives", true, false},
      {"waited-for slow call, waited-for call arrives", false, false},
  };
  const auto call = [this](bool started, const char* path) {
    const HttpRequest request{"GET", url(path), std::nullopt};
    return started ? start_and_wait(request) : http_request(*state_, request);
  };
  for (const ArrivalCase& test : cases) {
    server_->reset();
    server_->add_routes({route(kBgm, {{"delayMs", 3'000}, {"body", "slow"}})});
    auto slow = std::async(std::launch::async, [&] { return call(test.slow_started, kBgm); });
    std::this_thread::sleep_for(std::chrono::milliseconds(200));
    const auto started = std::chrono::steady_clock::now();
    const HttpAnswer fast = call(test.arriving_started, kSnapshot);
    EXPECT_TRUE(fast.ok()) << test.slow_one;
    EXPECT_LT(seconds_since(started), 2.0) << test.slow_one << ": the fast call waited";
    const HttpAnswer slow_answer = slow.get();
    ASSERT_TRUE(slow_answer.ok()) << test.slow_one;
    EXPECT_EQ((*slow_answer)["body"], "slow") << test.slow_one;
  }
}

struct ResponseUrlCase {
  std::string response_url;
  HttpMethod method;
  std::string expected;  // the final URL, or the failure text
};

// The response's URL is judged as the request's was: the text that was sent stands as it is, and
// any other text goes through both checks again, with the response's own text for the method rule.
TEST(ResponseUrlCheck, TheSentUrlStandsAndAnyOtherTextIsJudgedAgain) {
  const std::string origin(build_settings::kServerOrigin);
  const std::string sent = origin + kSnapshot;
  const std::vector<ResponseUrlCase> cases = {
      {sent, HttpMethod::get(), sent},
      {"HTTPS://" + origin.substr(8) + "/api/pomizell/./bgm", HttpMethod::get(), origin + kBgm},
      {sent + "?page=2", HttpMethod::get(), std::string(kRefusedUrlText)},
      {"http://" + origin.substr(8) + kSnapshot, HttpMethod::get(), std::string(kRefusedUrlText)},
      {"/api/pomizell/bgm", HttpMethod::get(), std::string(kInvalidUrlText)},
      {origin + kMessages, HttpMethod::get(), std::string(kRedirectedText)},
  };
  for (const ResponseUrlCase& test : cases) {
    const Result<std::string> checked = check_response_url(test.response_url, sent, test.method);
    EXPECT_EQ(checked.ok() ? *checked : checked.error(), test.expected) << test.response_url;
  }
}

}  // namespace
}  // namespace pomizell::relay
