// The compiled-in configuration of the program, assembled once at start-up.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include <nlohmann/json.hpp>

#include "assets/asset_table.h"
#include "common/result.h"
#include "permissions.h"
#include "semver.h"

namespace pomizell::config {

struct Identity {
  std::string application_identifier;
  std::string product_name;
  std::string version;
};

struct PackageRecord {
  std::string name;
  SemanticVersion version;
  std::string authors;
  std::string description;
  std::string package_name;
};

// The window that exists from start-up. Sizes are logical pixels.
struct WindowDefinition {
  std::string label;
  std::string page;
  std::string title;
  double width = 0;
  double height = 0;
  double min_width = 0;
  double min_height = 0;
  bool centered = true;
  bool resizable = true;
  bool maximizable = true;
  bool minimizable = true;
  bool closable = true;
  bool fullscreen = false;
  bool maximized = false;
  bool focused = true;
  bool focusable = true;
  bool visible = true;
  bool decorations = false;
  bool transparent = true;
  bool shadow = false;
  bool always_on_top = true;
  bool always_on_bottom = false;
  bool skip_taskbar = true;
  bool visible_on_all_workspaces = false;
  bool content_protected = false;
  // Scripts a test build runs in the page before the page's own; the product sets none.
  std::vector<std::string> main_frame_scripts;
  bool file_drop = true;
  bool zoom_hotkeys = false;
  bool private_browsing = false;
  bool javascript = true;
  bool autofill = true;
};

struct SecuritySettings {
  std::string content_security_policy;
  bool separate_development_policy = false;
  bool freeze_prototype = false;
  bool policy_additions_allowed = true;
  bool local_file_protocol = false;
  std::vector<std::string> permission_set_list;  // empty: every set of the project applies
};

struct BuildSettings {
  std::string development_page_address;
  std::string page_build_output = "../dist";
  bool remove_ungranted_commands = false;
};

struct AppConfig {
  Identity identity;
  WindowDefinition main_window;
  SecuritySettings security;
  BuildSettings build;
  std::vector<std::string> icon_files;
  nlohmann::json updater;  // the settings object of the update facility
};

// A view of pixel bytes that stay where the program stores them.
struct IconView {
  const uint8_t* rgba = nullptr;
  uint32_t width = 0;
  uint32_t height = 0;
};

struct AppContext {
  AppConfig config;
  assets::AssetTable assets;
  IconView default_window_icon;
  PackageRecord package;
  PermissionAuthority permissions;
};

// The content security policy of every page served from the embedded assets.
std::string content_security_policy();

// Assembles the configuration; fails only when a fixed value does not parse.
Result<AppContext> build_app_context(assets::AssetTable assets, IconView default_window_icon);

}  // namespace pomizell::config
