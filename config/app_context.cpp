/*
 * Assembles the program's fixed configuration from literals and build settings into one
 * AppContext. build_app_context fills an AppConfig, checks that the development address and the
 * version parse, then derives the package record and the permission authority. A failed check
 * returns an error at once, so a caller gets a complete context or none.
 */
#include "app_context.h"

#include <utility>

#include "build_settings.h"
#include "shell_origins.h"
#include "url/url.h"

namespace pomizell::config {
namespace {

namespace settings = build_settings;

WindowDefinition main_window_definition() {
  WindowDefinition window;
  window.label = "main";
  window.page = "index.html";
  window.title = "포미젤";
  window.width = 430;
  window.height = 690;
  window.min_width = 330;
  window.min_height = 520;
  return window;
}

nlohmann::json updater_settings() {
  return {{"endpoints", nlohmann::json::array({std::string(settings::kUpdateEndpoint)})},
          {"pubkey", std::string(settings::kUpdatePublicKey)},
          {"windows", {{"installMode", "passive"}}}};
}

}  // namespace

// A directive that is named replaces default-src for its kind, which is why 'self' is repeated
// where it is wanted. Scripts have no directive and fall back to 'self'. connect-src names just
// the two IPC sources, without 'self'.
std::string content_security_policy() {
  const std::string server(settings::kServerOrigin);
  const std::string local_files(kLocalFileScheme);
  return "default-src 'self'; img-src 'self' " + local_files + " data: " + server +
         "; media-src 'self' " + local_files + " blob: " + server +
         "; style-src 'self' 'unsafe-inline'; connect-src " + std::string(kIpcScheme) + " " +
         std::string(kIpcHttpOrigin) +
         "; font-src 'self' data:"
         // The page stays the page of its own window: no site may frame it, move its base
         // address or take its forms.
         "; frame-ancestors 'none'; base-uri 'none'; form-action 'none'";
}

Result<AppContext> build_app_context(assets::AssetTable assets, IconView default_window_icon) {
  AppConfig config;
  config.identity = {std::string(settings::kApplicationIdentifier), "포미젤", "0.7.31"};
  config.main_window = main_window_definition();
  config.security.content_security_policy = content_security_policy();
  config.build.development_page_address = "http://localhost:1420/";
  // Only checks the syntax; the parsed URL is dropped and the configuration keeps the text.
  if (!url::parse(config.build.development_page_address)) {
    return fail("the development page address does not parse");
  }
  config.icon_files = {"icons/32x32.png", "icons/128x128.png", "icons/128x128@2x.png",
                       "icons/icon.icns", "icons/icon.ico"};
  config.updater = updater_settings();

  auto version = parse_semantic_version(config.identity.version);
  if (!version) return fail("the version does not parse as a semantic version");
  // Copies the product name out of `config`, so it must be built before `config` is moved into the
  // result below.
  PackageRecord package{config.identity.product_name, *version, "Orilune",
                        "포미젤 데스크톱 컴패니언", "pomizell-desktop"};

  PermissionAuthority permissions(facility_manifests(), permission_sets(settings::kServerHost));

  return AppContext{std::move(config), std::move(assets), default_window_icon, std::move(package),
                    std::move(permissions)};
}

}  // namespace pomizell::config
