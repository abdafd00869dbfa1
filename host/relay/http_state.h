// HttpState: the one HTTP client of the server relay, shared by every request of the run.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "common/result.h"

namespace pomizell::relay {

inline constexpr std::string_view kUserAgent = "PomizellDesktop/0.7.31";
// Why the client could not be built; start-up puts it after its own "failed to create http client".
inline constexpr std::string_view kClientSetupFailedText =
    "libcurl's handles or the relay thread could not be made";

// The product uses the defaults. Tests point the client at their fake server with extra
// host:port:address entries and trust its CA; nothing in the program sets these from outside.
struct HttpStateOptions {
  std::vector<std::string> extra_resolve;
  std::string extra_ca_file;
};

// Cookies live in memory only, shared by every request; DNS answers, TLS sessions and idle
// connections are shared too, so requests from any thread reuse them. Safe to use from many
// threads; the transfers themselves run on one thread at a time: the client's relay thread, or a
// caller that waits for its answer and finds nobody else driving them.
class HttpState {
 public:
  static Result<HttpState> create(HttpStateOptions options = {});

  HttpState(HttpState&&) noexcept;
  HttpState& operator=(HttpState&&) noexcept;
  ~HttpState();

  class Client;
  Client& client() { return *client_; }

  // At shutdown: every call in flight ends at once with its failure text and later calls fail
  // too; the relay thread ends. Safe from any thread, more than once.
  void stop();

 private:
  explicit HttpState(std::unique_ptr<Client> client);
  std::unique_ptr<Client> client_;
};

}  // namespace pomizell::relay
