/*
 * Gives an easy handle a socket opener that sets SOCK_CLOEXEC as the socket is created, leaving no
 * gap in which another thread's fork and exec could inherit it.
 */
#include "relay/curl_sockets.h"

#include <sys/socket.h>

namespace pomizell::relay {
namespace {

curl_socket_t open_close_on_exec(void* /*unused*/, curlsocktype /*purpose*/,
                                 curl_sockaddr* address) {
  const int socket = ::socket(address->family, address->socktype | SOCK_CLOEXEC, address->protocol);
  return socket < 0 ? CURL_SOCKET_BAD : socket;
}

}  // namespace

bool open_sockets_close_on_exec(CURL* easy) {
  return curl_easy_setopt(easy, CURLOPT_OPENSOCKETFUNCTION, &open_close_on_exec) == CURLE_OK;
}

}  // namespace pomizell::relay
