// Starts the fake HTTPS game server (tests/peers/game-server) on a free loopback port for one test
// program, with a fresh test CA, and talks to its control endpoint.
#pragma once

#include <sys/types.h>

#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "relay/http_state.h"

namespace pomizell::relay::testing {

class FakeServer {
 public:
  FakeServer();
  ~FakeServer();
  FakeServer(const FakeServer&) = delete;
  FakeServer& operator=(const FakeServer&) = delete;

  bool running() const { return port_ > 0; }
  int port() const { return port_; }
  // "https://orilune.example:PORT"
  std::string origin() const;
  // Client options that resolve the server host to this server and trust its CA.
  HttpStateOptions client_options() const;

  void add_routes(const std::vector<nlohmann::json>& routes);
  void reset();
  nlohmann::json log();

 private:
  nlohmann::json control(const std::string& method, const std::string& path,
                         const std::string& body);

  std::string directory_;
  pid_t pid_ = -1;
  int port_ = 0;
};

}  // namespace pomizell::relay::testing
