// Relay benchmark: the round trip of http_request against the fake game server on loopback, side
// by side with a plain libcurl request of the same URL on one reused handle, in the same run. Then
// the same for a started call (start_http_request, as the page's calls go: the relay thread
// answers it). Then concurrent relay calls, counting the connections the server saw. run.sh starts
// the server.
//
//   bench_relay --port N --ca ca.pem [--rounds 300] [--threads 8] [--calls 25]
#include <curl/curl.h>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <future>
#include <memory>
#include <set>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "relay/http_relay.h"
#include "relay/http_state.h"

namespace {

using Clock = std::chrono::steady_clock;
using pomizell::relay::HttpRequest;
using pomizell::relay::HttpState;

// The name goes into every URL, but no DNS lookup is needed, because both sides get a resolve
// entry that pins it to 127.0.0.1.
constexpr const char* kHost = "orilune.example";
constexpr const char* kPath = "/api/pomizell/desktop-snapshot";

struct Options {
  int port = 0;
  std::string ca_file;
  int rounds = 300;
  int threads = 8;
  int calls = 25;
};

bool read_options(int argc, char** argv, Options& options) {
  // Options are read as name and value pairs. A last name without a value is never looked at, so
  // "--port 8443 --ca ca.pem --rounds" runs with the default 300 rounds.
  for (int i = 1; i + 1 < argc; i += 2) {
    const std::string name = argv[i];
    const char* value = argv[i + 1];
    if (name == "--port") {
      options.port = std::atoi(value);
    } else if (name == "--ca") {
      options.ca_file = value;
    } else if (name == "--rounds") {
      options.rounds = std::atoi(value);
    } else if (name == "--threads") {
      options.threads = std::atoi(value);
    } else if (name == "--calls") {
      options.calls = std::atoi(value);
    } else {
      return false;
    }
  }
  // atoi gives 0 for text that is not a number, so this check also turns away "--rounds abc". The
  // later code relies on it: percentile needs at least one timing.
  return options.port > 0 && !options.ca_file.empty() && options.rounds > 0 &&
         options.threads > 0 && options.calls > 0;
}

std::string origin(const Options& options) {
  return std::string("https://") + kHost + ":" + std::to_string(options.port);
}

std::string resolve_entry(const Options& options) {
  return std::string(kHost) + ":" + std::to_string(options.port) + ":127.0.0.1";
}

struct CurlEasyCleanup {
  void operator()(CURL* handle) const { curl_easy_cleanup(handle); }
};
struct CurlSlistFree {
  void operator()(curl_slist* list) const { curl_slist_free_all(list); }
};

// libcurl may call this several times for one body, so it appends. Returning any count other than
// the bytes received would make libcurl abort the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

// The baseline: one easy handle, set up once and reused, so its connection stays open.
class PlainClient {
 public:
  explicit PlainClient(const Options& options)
      : easy_(curl_easy_init()),
        resolve_(curl_slist_append(nullptr, resolve_entry(options).c_str())),
        headers_(
            curl_slist_append(nullptr, "Accept: application/json, application/xml, text/xml, */*")),
        origin_(origin(options)),
        ca_file_(options.ca_file) {}

  bool ready() const { return easy_ && resolve_ && headers_; }

  // One request whose answer is a 200; its body goes to `body`.
  bool get(const std::string& path, std::string& body) { return perform(path, nullptr, body); }
  bool post(const std::string& path, const std::string& json, std::string& body) {
    return perform(path, &json, body);
  }

 private:
  // Sets every option anew but keeps the handle, since the handle owns the open connection and a
  // fresh one would pay for a TCP and TLS handshake on each call. With `json` null it sends a GET,
  // otherwise a POST.
  bool perform(const std::string& path, const std::string* json, std::string& body) {
    CURL* easy = easy_.get();
    const std::string url = origin_ + path;
    body.clear();
    curl_easy_setopt(easy, CURLOPT_URL, url.c_str());
    curl_easy_setopt(easy, CURLOPT_RESOLVE, resolve_.get());
    curl_easy_setopt(easy, CURLOPT_CAINFO, ca_file_.c_str());
    curl_easy_setopt(easy, CURLOPT_HTTPHEADER, headers_.get());
    curl_easy_setopt(easy, CURLOPT_WRITEFUNCTION, &collect);
    curl_easy_setopt(easy, CURLOPT_WRITEDATA, &body);
    curl_easy_setopt(easy, CURLOPT_NOSIGNAL, 1L);
    if (json) {
      // The size has to be set before COPYPOSTFIELDS, which copies that many bytes at once.
      // Without it libcurl would measure the text with strlen.
      curl_easy_setopt(easy, CURLOPT_POSTFIELDSIZE, static_cast<long>(json->size()));
      curl_easy_setopt(easy, CURLOPT_COPYPOSTFIELDS, json->c_str());
    } else {
      // Options stick to a reused handle, so after a POST this switches it back to GET. The
      // control client does just that when it reads the log after a reset.
      curl_easy_setopt(easy, CURLOPT_HTTPGET, 1L);
    }
    long status = 0;
    return curl_easy_perform(easy) == CURLE_OK &&
           curl_easy_getinfo(easy, CURLINFO_RESPONSE_CODE, &status) == CURLE_OK && status == 200;
  }

  std::unique_ptr<CURL, CurlEasyCleanup> easy_;
  std::unique_ptr<curl_slist, CurlSlistFree> resolve_;
  std::unique_ptr<curl_slist, CurlSlistFree> headers_;
  std::string origin_;
  std::string ca_file_;
};

double micros_since(Clock::time_point start) {
  return std::chrono::duration<double, std::micro>(Clock::now() - start).count();
}

double percentile(std::vector<double> values, double fraction) {
  std::sort(values.begin(), values.end());
  const auto index = static_cast<size_t>(fraction * static_cast<double>(values.size() - 1) + 0.5);
  return values[index];
}

bool relay_call(HttpState& state, const std::string& url) {
  return http_request(state, HttpRequest{"GET", url, std::nullopt}).ok();
}

// A started call, its answer waited for here.
bool started_call(HttpState& state, const std::string& url) {
  std::promise<bool> answer;
  std::future<bool> answered = answer.get_future();
  pomizell::relay::start_http_request(
      state, HttpRequest{"GET", url, std::nullopt},
      [&answer](pomizell::relay::HttpAnswer result) { answer.set_value(result.ok()); });
  // Blocks until the callback has delivered its result, so the timing around this call covers the
  // whole round trip and not just the start. If the callback never ran, this would wait forever.
  return answered.get();
}

using RelayCall = bool (*)(HttpState&, const std::string&);

// The number of distinct client ports in the server's log since its last reset.
int connections_seen(PlainClient& control) {
  std::string log_text;
  if (!control.get("/__control/log", log_text)) return -1;
  // The false turns off exceptions: malformed text yields a discarded value, which fails the array
  // check below and is reported as -1, apart from a real count of 0.
  const nlohmann::json log = nlohmann::json::parse(log_text, nullptr, false);
  if (!log.is_array()) return -1;
  std::set<int> ports;
  // The set folds requests that shared a connection into one: ports 50001, 50001 and 50002 count
  // as 2. An entry without "remotePort" counts as port 0.
  for (const nlohmann::json& entry : log) ports.insert(entry.value("remotePort", 0));
  return static_cast<int>(ports.size());
}

bool reset_server(PlainClient& control) {
  std::string ignored;
  return control.post("/__control/reset", "{}", ignored);
}

// Timings are in microseconds, one per round on each side. `failures` adds up both sides, so it
// can't tell which one failed.
struct Sequential {
  std::vector<double> relay;
  std::vector<double> plain;
  int failures = 0;
};

// Alternates which side goes first, so drift of the machine falls on both alike.
Sequential measure_sequential(HttpState& state, PlainClient& plain, const std::string& url,
                              int rounds, RelayCall call = relay_call) {
  Sequential result;
  std::string body;
  // A failed request is still timed and stored, so both lists keep one entry per round. Any
  // failure therefore also distorts the medians, and main reports it and exits with 1.
  const auto time_relay = [&] {
    const Clock::time_point start = Clock::now();
    if (!call(state, url)) ++result.failures;
    result.relay.push_back(micros_since(start));
  };
  const auto time_plain = [&] {
    const Clock::time_point start = Clock::now();
    if (!plain.get(kPath, body)) ++result.failures;
    result.plain.push_back(micros_since(start));
  };
  for (int round = 0; round < rounds; ++round) {
    if (round % 2 == 0) {
      time_relay();
      time_plain();
    } else {
      time_plain();
      time_relay();
    }
  }
  return result;
}

struct Concurrent {
  int failures = 0;
  double seconds = 0;
};

Concurrent measure_concurrent(HttpState& state, const std::string& url, int threads, int calls) {
  // The clock starts before the threads do, so the reported time includes launching them. The
  // defaults make 8 * 25 = 200 calls.
  const Clock::time_point start = Clock::now();
  std::vector<std::future<int>> workers;
  for (int t = 0; t < threads; ++t) {
    // The async policy forces a thread of its own for each worker; the default policy could defer
    // the work until get() and run the workers one after another. The captured references hold
    // because every worker is waited for before this function returns.
    workers.push_back(std::async(std::launch::async, [&state, &url, calls] {
      int failed = 0;
      for (int i = 0; i < calls; ++i) failed += relay_call(state, url) ? 0 : 1;
      return failed;
    }));
  }
  Concurrent result;
  for (auto& worker : workers) result.failures += worker.get();
  result.seconds = micros_since(start) / 1e6;
  return result;
}

}  // namespace

// One pass's table: the relay's and plain libcurl's medians and p90, and their ratio.
void print_pass(const char* relay_name, const char* ratio_name, const char* note,
                const Sequential& pass) {
  const double relay_median = percentile(pass.relay, 0.5);
  const double plain_median = percentile(pass.plain, 0.5);
  std::printf("%-24s %10s %10s\n", "", "median us", "p90 us");
  std::printf("%-24s %10.0f %10.0f\n", relay_name, relay_median, percentile(pass.relay, 0.9));
  std::printf("%-24s %10.0f %10.0f\n", "libcurl, reused handle", plain_median,
              percentile(pass.plain, 0.9));
  // With medians of 220 and 200 us this prints a ratio of 1.100 and an overhead of 20 us.
  std::printf("ratio %s/plain at the median: %.3f%s, relay overhead %.0f us\n", ratio_name,
              relay_median / plain_median, note, relay_median - plain_median);
}

int main(int argc, char** argv) {
  Options options;
  if (!read_options(argc, argv, options)) {
    std::fprintf(stderr,
                 "usage: bench_relay --port N --ca ca.pem [--rounds N] [--threads N] "
                 "[--calls N]\n");
    return 2;
  }
  // Has to come before the first easy handle and before other threads start, as libcurl's global
  // set-up is not thread-safe everywhere.
  if (curl_global_init(CURL_GLOBAL_DEFAULT) != CURLE_OK) return 1;

  pomizell::relay::HttpStateOptions client_options;
  // The relay gets the same pinned address and CA file as the plain client, so both sides reach
  // the same server.
  client_options.extra_resolve = {resolve_entry(options)};
  client_options.extra_ca_file = options.ca_file;
  pomizell::Result<HttpState> state = HttpState::create(client_options);
  PlainClient plain(options);
  // A client of its own for the log and reset requests, which keeps them off the plain client's
  // handle and its measured connection.
  PlainClient control(options);
  if (!state.ok() || !plain.ready() || !control.ready()) {
    std::fprintf(stderr, "could not set up the clients\n");
    return 1;
  }
  const std::string url = origin(options) + kPath;

  // Warm-up: connections, TLS sessions and caches on both sides.
  measure_sequential(*state, plain, url, 20);
  // Drops the warm-up from the server's log, and is the first point where an unreachable server
  // stops the run, because the warm-up's failures are discarded.
  if (!reset_server(control)) {
    std::fprintf(stderr, "the fake server does not answer at %s\n", origin(options).c_str());
    return 1;
  }

  const Sequential sequential = measure_sequential(*state, plain, url, options.rounds);
  const Sequential started = measure_sequential(*state, plain, url, options.rounds, started_call);
  // Read before the next reset, so it covers both sequential passes. Their connections can be the
  // ones opened in the warm-up, since the clients live on.
  const int sequential_connections = connections_seen(control);
  std::printf("GET %s, %d rounds each, alternating\n", kPath, options.rounds);
  print_pass("http_request (relay)", "relay", " (target under 1.1)", sequential);
  std::printf("then start_http_request, %d rounds each, alternating\n", options.rounds);
  print_pass("start_http_request", "started", "", started);
  std::printf("server connections during the sequential rounds: %d (1 relay + 1 plain expected)\n",
              sequential_connections);

  // Empties the log again so that the count below covers the concurrent calls alone.
  reset_server(control);
  const Concurrent concurrent = measure_concurrent(*state, url, options.threads, options.calls);
  const int concurrent_connections = connections_seen(control);
  std::printf("concurrent: %d threads x %d relay calls in %.2f s, %d server connections\n",
              options.threads, options.calls, concurrent.seconds, concurrent_connections);

  const int failures = sequential.failures + started.failures + concurrent.failures;
  if (failures > 0) std::printf("failed requests: %d\n", failures);
  curl_global_cleanup();
  return failures == 0 ? 0 : 1;
}
