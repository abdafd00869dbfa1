#include "shell/web_link.h"

#include "url/url.h"

namespace pomizell::shell {

std::optional<std::string> web_link(std::string_view address) {
  std::optional<url::Url> link = url::parse(address);
  if (!link || (link->scheme() != "http" && link->scheme() != "https")) return std::nullopt;
  return link->href();
}

}  // namespace pomizell::shell
