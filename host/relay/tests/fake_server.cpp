/*
 * Runs the Node game server as a child process and drives it over HTTPS. The constructor makes a
 * temporary folder, has a script put certificates there, forks the server and learns its port from
 * a pipe. Routes, reset and log then all go through control(), which makes one blocking curl
 * request under the real host name, resolved to loopback. The destructor ends the child before
 * deleting the folder.
 */
#include "fake_server.h"

#include <curl/curl.h>
#include <poll.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <stdexcept>
#include <vector>

#include "build_settings.h"

namespace pomizell::relay::testing {
namespace {

std::string source_dir() {
  const char* root = std::getenv("POMIZELL_SOURCE_DIR");
  if (!root) throw std::runtime_error("POMIZELL_SOURCE_DIR is not set");
  return root;
}

// Reads the server's first output line, {"port": N}, waiting at most ten seconds.
int read_port(int fd) {
  std::string line;
  char c = 0;
  while (line.find('\n') == std::string::npos) {
    pollfd waiting{fd, POLLIN, 0};
    // If the server exits before finishing the line, the pipe reports end of file, read returns 0
    // and the port stays 0.
    if (poll(&waiting, 1, 10'000) <= 0 || read(fd, &c, 1) != 1) return 0;
    line.push_back(c);
  }
  // With exceptions off, malformed JSON gives a discarded value, which is not an object and so
  // also ends as port 0.
  const nlohmann::json message = nlohmann::json::parse(line, nullptr, false);
  return message.is_object() ? message.value("port", 0) : 0;
}

// curl treats any return other than the full byte count as a write error and aborts the transfer.
size_t collect(char* data, size_t size, size_t count, void* out) {
  static_cast<std::string*>(out)->append(data, size * count);
  return size * count;
}

}  // namespace

// Each early return leaves port_ at 0, so running() is false; a missing POMIZELL_SOURCE_DIR throws
// instead.
FakeServer::FakeServer() {
  // mkdtemp overwrites the X's in place, so this has to be a writable array.
  char folder[] = "/tmp/pomizell-fake-server-XXXXXX";
  if (!mkdtemp(folder)) return;
  directory_ = folder;
  const std::string root = source_dir();
  const std::string make_cert =
      "'" + root + "/tests/peers/game-server/gen-cert.sh' '" + directory_ + "'";
  if (std::system(make_cert.c_str()) != 0) return;

  int out[2];
  if (pipe(out) != 0) return;
  const std::string script = root + "/tests/peers/game-server/server.js";
  const std::string cert = directory_ + "/server.pem";
  const std::string key = directory_ + "/server-key.pem";
  pid_ = fork();
  if (pid_ == 0) {
    dup2(out[1], STDOUT_FILENO);
    // Standard output now holds its own copy of the write end, so the child needs neither original
    // descriptor.
    close(out[0]);
    close(out[1]);
    execlp("node", "node", script.c_str(), "--cert", cert.c_str(), "--key", key.c_str(), "--port",
           "0", static_cast<char*>(nullptr));
    // Reached only when node could not be started. _exit skips the exit handlers and stdio buffers
    // copied from the parent, which exit would run and flush a second time.
    _exit(127);
  }
  // Must come before read_port: while the parent held a write end, a dead child would never show
  // as end of file.
  close(out[1]);
  if (pid_ > 0) port_ = read_port(out[0]);
  close(out[0]);
}

FakeServer::~FakeServer() {
  // Tests the pid, not the port, so a child that started but never reported a port is stopped too.
  // waitpid reaps it and holds back the folder's removal until it has exited.
  if (pid_ > 0) {
    kill(pid_, SIGTERM);
    waitpid(pid_, nullptr, 0);
  }
  if (!directory_.empty()) {
    std::error_code ignored;
    std::filesystem::remove_all(directory_, ignored);
  }
}

std::string FakeServer::origin() const {
  return std::string(build_settings::kServerOrigin) + ":" + std::to_string(port_);
}

HttpStateOptions FakeServer::client_options() const {
  HttpStateOptions options;
  const std::string host(build_settings::kServerHost);
  // curl's host:port:address form; the entry applies to this port only, so it must match the one
  // in origin().
  options.extra_resolve = {host + ":" + std::to_string(port_) + ":127.0.0.1"};
  options.extra_ca_file = directory_ + "/ca.pem";
  return options;
}

nlohmann::json FakeServer::control(const std::string& method, const std::string& path,
                                   const std::string& body) {
  CURL* curl = curl_easy_init();
  if (!curl) return nullptr;
  const std::string url = origin() + path;
  const std::string ca = directory_ + "/ca.pem";
  curl_slist* resolve = curl_slist_append(nullptr, client_options().extra_resolve[0].c_str());
  curl_slist* headers = curl_slist_append(nullptr, "Content-Type: application/json");
  std::string answer;
  curl_easy_setopt(curl, CURLOPT_URL, url.c_str());
  curl_easy_setopt(curl, CURLOPT_RESOLVE, resolve);
  curl_easy_setopt(curl, CURLOPT_CAINFO, ca.c_str());
  curl_easy_setopt(curl, CURLOPT_HTTPHEADER, headers);
  curl_easy_setopt(curl, CURLOPT_WRITEFUNCTION, &collect);
  curl_easy_setopt(curl, CURLOPT_WRITEDATA, &answer);
  if (method == "POST") {
    // The size must be set before COPYPOSTFIELDS, which copies that many bytes at once; without it
    // curl would measure the body with strlen.
    curl_easy_setopt(curl, CURLOPT_POSTFIELDSIZE, static_cast<long>(body.size()));
    curl_easy_setopt(curl, CURLOPT_COPYPOSTFIELDS, body.c_str());
  }
  const CURLcode code = curl_easy_perform(curl);
  // curl does not copy these lists, so they are freed only after the transfer.
  curl_slist_free_all(headers);
  curl_slist_free_all(resolve);
  curl_easy_cleanup(curl);
  // A failed transfer gives null, while an answer that is not JSON gives a discarded value. An
  // HTTP error status counts as neither, and its body is parsed like any other.
  if (code != CURLE_OK) return nullptr;
  return nlohmann::json::parse(answer, nullptr, false);
}

void FakeServer::add_routes(const std::vector<nlohmann::json>& routes) {
  nlohmann::json update = nlohmann::json::object();
  update["routes"] = routes;
  control("POST", "/__control/routes", update.dump());
}

void FakeServer::reset() { control("POST", "/__control/reset", "{}"); }

nlohmann::json FakeServer::log() { return control("GET", "/__control/log", ""); }

}  // namespace pomizell::relay::testing
