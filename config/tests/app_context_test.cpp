/*
 * Pins the application's built-in configuration to literal values, so a deliberate change to a
 * setting has to be made here as well. One test builds a whole context from an empty asset table
 * and a blank icon, the other compares the policy text.
 */
#include "app_context.h"

#include <gtest/gtest.h>

#include "build_settings.h"

namespace pomizell::config {
namespace {

TEST(AppContextTest, HoldsTheConfiguredValues) {
  // A 32 by 32 icon at four bytes a pixel, 4096 bytes. The array is static, so it outlives the
  // context that refers to it.
  static const uint8_t pixels[32 * 32 * 4] = {};
  auto context = build_app_context(assets::AssetTable(), IconView{pixels, 32, 32});
  // Ends the test on failure, since everything below dereferences the context.
  ASSERT_TRUE(context) << context.error();
  const AppConfig& config = context->config;
  EXPECT_EQ(config.identity.application_identifier, build_settings::kApplicationIdentifier);
  EXPECT_EQ(config.identity.product_name, "포미젤");
  EXPECT_EQ(config.identity.version, "0.7.31");

  const WindowDefinition& window = config.main_window;
  EXPECT_EQ(window.label, "main");
  EXPECT_EQ(window.page, "index.html");
  EXPECT_EQ(window.title, "포미젤");
  EXPECT_EQ(window.width, 430);
  EXPECT_EQ(window.height, 690);
  EXPECT_EQ(window.min_width, 330);
  EXPECT_EQ(window.min_height, 520);
  EXPECT_TRUE(window.centered && window.resizable && window.focused && window.visible);
  EXPECT_TRUE(window.transparent && window.always_on_top && window.skip_taskbar);
  EXPECT_FALSE(window.decorations || window.shadow || window.fullscreen || window.maximized);

  EXPECT_EQ(config.build.development_page_address, "http://localhost:1420/");
  EXPECT_EQ(config.build.page_build_output, "../dist");
  EXPECT_FALSE(config.security.local_file_protocol);
  EXPECT_TRUE(config.security.permission_set_list.empty());
  EXPECT_EQ(config.icon_files, (std::vector<std::string>{"icons/32x32.png", "icons/128x128.png",
                                                         "icons/128x128@2x.png", "icons/icon.icns",
                                                         "icons/icon.ico"}));

  EXPECT_EQ(config.updater["endpoints"],
            nlohmann::json::array(
                {std::string(build_settings::kServerOrigin) + "/api/pomizell/desktop-update"}));
  EXPECT_EQ(config.updater["pubkey"].get<std::string>().size(), 152u);
  EXPECT_EQ(config.updater["windows"]["installMode"], "passive");

  const PackageRecord& package = context->package;
  EXPECT_EQ(package.name, "포미젤");
  // The same version as the identity text above, in parsed form; both expectations have to change
  // together.
  EXPECT_EQ(package.version, (SemanticVersion{0, 7, 31, "", ""}));
  EXPECT_EQ(package.authors, "Orilune");
  EXPECT_EQ(package.description, "포미젤 데스크톱 컴패니언");
  EXPECT_EQ(package.package_name, "pomizell-desktop");

  // Compares addresses, not pixels: the context must refer to the caller's buffer.
  EXPECT_EQ(context->default_window_icon.rgba, pixels);
  EXPECT_EQ(context->default_window_icon.width, 32u);
}

// The comparison is exact, including order and separators. The last three directives do not fall
// back to default-src in the content security policy standard, so each must be written out.
// connect-src replaces default-src for fetches, and without 'self' it leaves only the two bridge
// targets.
TEST(AppContextTest, PolicyHasItsSixDirectivesThenTheThreeThatKeepThePageInItsWindow) {
  const std::string origin(build_settings::kServerOrigin);
  EXPECT_EQ(content_security_policy(),
            "default-src 'self'; img-src 'self' pomizell-asset: data: " + origin +
                "; media-src 'self' pomizell-asset: blob: " + origin +
                "; style-src 'self' 'unsafe-inline'; connect-src pomizell-ipc: "
                "http://pomizell-ipc.localhost; font-src 'self' data:; frame-ancestors 'none'; "
                "base-uri 'none'; form-action 'none'");
}

}  // namespace
}  // namespace pomizell::config
