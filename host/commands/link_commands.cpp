/*
 * Parses link text, checks it, and hands the serialized URL to the app's opener. Text from a
 * caller must pass validate_external_link first, while the game page address is built from the
 * build settings and skips that check. Both paths end in open_in_default_browser.
 */
#include "commands/link_commands.h"

#include <algorithm>

#include "build_settings.h"

namespace pomizell::commands {

Result<url::Url> validate_external_link(std::string_view text) {
  std::optional<url::Url> link = url::parse(text);
  if (!link) return fail(kLinkUnparsableText);
  const auto& hosts = build_settings::kLinkHosts;
  const std::optional<std::string>& host = link->hostname();
  // The whole host must match an entry, so a subdomain of a listed host is refused.
  bool allowed_host = host && std::find(hosts.begin(), hosts.end(), *host) != hosts.end();
  if (link->protocol() != "https:" || !allowed_host) return fail(kLinkUnsafeText);
  return *link;
}

Status open_in_default_browser(shell::App& app, const url::Url& link) {
  if (!app.open_url(link.href())) return fail(kBrowserFailedText);
  return {};
}

Status open_game_page(shell::App& app) {
  std::optional<url::Url> page =
      url::parse(std::string(build_settings::kServerOrigin) + "/pomizell");
  if (!page) return fail(kGamePageUnparsableText);
  return open_in_default_browser(app, *page);
}

Status open_external_url(shell::App& app, std::string_view text) {
  auto link = validate_external_link(text);
  if (!link) return link.failure();
  return open_in_default_browser(app, *link);
}

}  // namespace pomizell::commands
