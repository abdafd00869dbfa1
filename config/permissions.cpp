/*
 * Decides which page may invoke which shell command. facility_manifests expands the facility table
 * into permissions, and permission_sets ties permission ids to window labels and page kinds.
 * PermissionAuthority takes both lists and flattens them once, in its constructor, into two maps
 * keyed by command name, so admit needs only lookups there. Both maps hold pointers into the
 * authority's own list of sets, which therefore must not change after construction. admit hands
 * out a grant's URL scope but does not apply it; that takes a separate call to url_in_scope.
 */
#include "permissions.h"

#include <algorithm>
#include <utility>

#include "glob.h"

namespace pomizell::config {
namespace {

// One table row. Facility "core:window" with group "window" and command "hide" yields the
// permission id "core:window:allow-hide" and the command name "shell:window/hide".
struct FacilityCommands {
  const char* facility;       // manifest name
  const char* command_group;  // the part of the command name after "shell:"
  // The commands the facility's default permission admits, then those it does not.
  std::vector<const char*> defaults;
  std::vector<const char*> others;
};

// The commands of every facility the shell knows, and what each default permission admits.
std::vector<FacilityCommands> facility_table() {
  // A facility command absent from this table gets no permission, so admit refuses it for every
  // window. Moving a command from the second list to the first opens it to each set that grants
  // the facility's default.
  return {
      {"core:app",
       "app",
       {"version", "name", "identifier", "shell_version", "bundle_type",
        "supports_multiple_windows", "register_listener", "remove_listener"},
       {"set_theme"}},
      {"core:event", "event", {"listen", "unlisten", "emit", "emit_to"}, {}},
      {"core:image", "image", {"new", "from_bytes", "from_path", "rgba", "size"}, {}},
      {"core:menu",
       "menu",
       {"new",
        "append",
        "prepend",
        "insert",
        "remove",
        "remove_at",
        "items",
        "get",
        "popup",
        "create_default",
        "set_as_app_menu",
        "set_as_window_menu",
        "text",
        "set_text",
        "is_enabled",
        "set_enabled",
        "set_accelerator",
        "set_as_windows_menu",
        "set_as_help_menu",
        "is_checked",
        "set_checked",
        "set_icon"},
       {}},
      {"core:path",
       "path",
       {"resolve_directory", "resolve", "normalize", "join", "dirname", "extname", "basename",
        "is_absolute"},
       {}},
      {"core:resources", "resources", {"close"}, {}},
      {"core:tray",
       "tray",
       {"new", "get_by_id", "remove_by_id", "set_icon", "set_menu", "set_tooltip", "set_title",
        "set_visible", "set_temp_dir_path", "set_icon_as_template", "set_show_menu_on_left_click",
        "set_icon_size"},
       {}},
      {"core:webview",
       "webview",
       {"get_all_webviews", "webview_position", "webview_size", "toggle_devtools"},
       {"print", "set_zoom"}},
      {"core:window",
       "window",
       {"get_all_windows", "scale_factor",       "inner_position",
        "outer_position",  "inner_size",         "outer_size",
        "is_fullscreen",   "is_minimized",       "is_maximized",
        "is_focused",      "is_decorated",       "is_resizable",
        "is_maximizable",  "is_minimizable",     "is_closable",
        "is_visible",      "is_enabled",         "title",
        "theme",           "is_always_on_top",   "current_monitor",
        "primary_monitor", "monitor_from_point", "available_monitors",
        "cursor_position", "native_window_id",   "native_display_name",
        "toggle_maximize"},
       {"show", "hide", "set_focus", "unminimize", "close", "set_always_on_top", "start_dragging",
        "start_resize_dragging", "destroy", "minimize", "maximize", "set_title", "set_size",
        "set_position"}},
      {"autostart", "autostart", {"enable", "disable", "is_enabled"}, {}},
      {"notification",
       "notification",
       {"is_permission_granted", "request_permission", "notify", "show", "batch", "cancel",
        "cancel_all", "get_pending", "get_active", "remove_active", "register_action_types",
        "register_listener", "create_channel", "delete_channel", "list_channels",
        "permission_state"},
       {}},
      {"opener", "opener", {}, {"open_url", "open_path", "reveal_item_in_dir"}},
      {"process", "process", {}, {"restart", "exit"}},
      {"updater", "updater", {"check", "download", "install", "download_and_install"}, {}},
      // The access code's place in the desktop's secret service.
      {"secret", "secret", {"get_access_code", "set_access_code", "clear_access_code"}, {}},
  };
}

// Permission ids use dashes while command names keep their underscores: "set_focus" becomes
// "set-focus" in core:window:allow-set-focus but stays as it is in shell:window/set_focus.
std::string kebab(std::string_view snake) {
  std::string out(snake);
  std::replace(out.begin(), out.end(), '_', '-');
  return out;
}

std::string command_name(const char* group, const char* command) {
  return std::string(kFacilityPrefix) + group + "/" + command;
}

}  // namespace

bool is_facility_command(std::string_view command) { return command.starts_with(kFacilityPrefix); }

// Makes one manifest per table row, 15 at present, and puts the "core" manifest in front of them.
// That one holds a single permission, core:default, which includes the default of each "core:"
// facility instead of listing commands itself.
std::vector<FacilityManifest> facility_manifests() {
  std::vector<FacilityManifest> manifests;
  FacilityManifest core{"core", {}, "core:default"};
  Permission core_default{"core:default", {}, {}};
  for (const FacilityCommands& facility : facility_table()) {
    FacilityManifest manifest{facility.facility, {}, std::string(facility.facility) + ":default"};
    Permission default_permission{manifest.default_permission, {}, {}};
    std::vector<const char*> commands = facility.defaults;
    commands.insert(commands.end(), facility.others.begin(), facility.others.end());
    for (const char* command : commands) {
      std::string name = command_name(facility.command_group, command);
      manifest.permissions.push_back(
          {std::string(facility.facility) + ":allow-" + kebab(command), {name}, {}});
      // A deny permission carries no commands, so granting one adds nothing to the authority's
      // tables.
      manifest.permissions.push_back(
          {std::string(facility.facility) + ":deny-" + kebab(command), {}, {}});
    }
    for (const char* command : facility.defaults) {
      default_permission.includes.push_back(std::string(facility.facility) + ":allow-" +
                                            kebab(command));
    }
    manifest.permissions.push_back(std::move(default_permission));
    // Must run before the manifest is moved away below. Rows without the prefix, such as
    // autostart, stay out of core:default and have to be granted by name.
    if (std::string_view(facility.facility).starts_with("core:")) {
      core_default.includes.push_back(manifest.default_permission);
    }
    manifests.push_back(std::move(manifest));
  }
  core.permissions.push_back(std::move(core_default));
  manifests.insert(manifests.begin(), std::move(core));
  return manifests;
}

std::vector<PermissionSet> permission_sets(std::string_view server_host) {
  UrlScope downloads{{"https://" + std::string(server_host) + "/downloads/*.dmg",
                      "https://www." + std::string(server_host) + "/downloads/*.dmg"},
                     {}};
  PermissionSet desktop{"desktop-default",
                        {"main", "pomizell-reply", "sticky-*"},
                        true,
                        false,
                        {{"core:default", {}},
                         {"core:window:allow-show", {}},
                         {"core:window:allow-hide", {}},
                         {"core:window:allow-set-focus", {}},
                         {"core:window:allow-unminimize", {}},
                         {"core:window:allow-set-always-on-top", {}},
                         {"core:window:allow-start-dragging", {}},
                         {"core:window:allow-start-resize-dragging", {}},
                         {"autostart:default", {}},
                         {"notification:default", {}},
                         {"opener:allow-open-url", downloads},
                         {"process:allow-restart", {}},
                         {"updater:default", {}},
                         {"secret:default", {}}}};
  // Overlaps with the desktop set, which also lists "sticky-*". A sticky window thus has the
  // grants of both, and shell:window/close is the one command it gains from this set alone.
  PermissionSet sticky{"sticky-windows",
                       {"sticky-*"},
                       true,
                       false,
                       {{"core:default", {}},
                        {"core:window:allow-close", {}},
                        {"core:window:allow-set-always-on-top", {}},
                        {"core:window:allow-start-dragging", {}},
                        {"core:window:allow-start-resize-dragging", {}}}};
  return {std::move(desktop), std::move(sticky)};
}

// A denied pattern wins over an allowed one, and a scope with an empty allow list admits no URL.
bool url_in_scope(const UrlScope& scope, std::string_view url) {
  auto matches = [url](const std::string& pattern) { return glob_match(pattern, url); };
  return std::none_of(scope.deny.begin(), scope.deny.end(), matches) &&
         std::any_of(scope.allow.begin(), scope.allow.end(), matches);
}

PermissionAuthority::PermissionAuthority(std::vector<FacilityManifest> manifests,
                                         std::vector<PermissionSet> sets)
    : manifests_(std::move(manifests)), sets_(std::move(sets)) {
  // Walks the member, not the moved-from parameter, because resolve stores the addresses of these
  // elements.
  for (const PermissionSet& set : sets_) {
    for (const PermissionGrant& grant : set.grants) {
      resolve(set, grant.permission, 0);
      if (grant.scope) {
        // The scope travels with every command its permission admits.
        const Permission* permission = find_permission(grant.permission);
        if (permission) {
          for (const std::string& command : permission->commands) {
            // Keyed by set as well as command, so a scope in one set does not narrow another set's
            // grant of the same command.
            scopes_[command][&set] = *grant.scope;
          }
        }
      }
    }
  }
}

// Returns the first match, or null for an unknown id. The pointer leads into manifests_ and is
// good only while that list stays unchanged.
const Permission* PermissionAuthority::find_permission(std::string_view id) const {
  for (const FacilityManifest& manifest : manifests_) {
    for (const Permission& permission : manifest.permissions) {
      if (permission.id == id) return &permission;
    }
  }
  return nullptr;
}

// Records the set under each command reachable from the id, following includes recursively. A
// grant starts at depth 0, and the longest chain built here ends at depth 2: core:default,
// core:window:default, core:window:allow-title. The depth limit also ends the recursion should
// permissions ever include each other. An unknown id is skipped without an error, so a misspelt
// grant simply admits nothing.
void PermissionAuthority::resolve(const PermissionSet& set, const std::string& id, int depth) {
  const Permission* permission = find_permission(id);
  if (!permission || depth > 4) return;
  for (const std::string& command : permission->commands) {
    auto& granting = resolved_[command];
    // Two grants of one set may reach the same command; the set is still listed once.
    if (std::find(granting.begin(), granting.end(), &set) == granting.end()) {
      granting.push_back(&set);
    }
  }
  for (const std::string& included : permission->includes) resolve(set, included, depth + 1);
}

// The first set, in sets_ order, that covers both the page kind and the window label decides, and
// the scope returned is that set's. For a local page in "main", shell:window/close finds only the
// sticky set, whose "sticky-*" does not match, so the call is refused.
Admission PermissionAuthority::admit(std::string_view command, std::string_view label,
                                     bool local_page) const {
  if (!is_facility_command(command)) {
    // Host commands need no grant, but only the embedded page may call them.
    return {local_page ? Verdict::kAdmitted : Verdict::kRefused, std::nullopt};
  }
  auto it = resolved_.find(command);
  // A default Admission is a refusal; shell:process/exit ends here with the present sets.
  if (it == resolved_.end()) return {};
  for (const PermissionSet* set : it->second) {
    bool covers_page = local_page ? set->local_pages : set->remote_pages;
    bool covers_window =
        std::any_of(set->windows.begin(), set->windows.end(),
                    [label](const std::string& p) { return glob_match(p, label); });
    if (!covers_page || !covers_window) continue;
    Admission admission{Verdict::kAdmitted, std::nullopt};
    if (auto scoped = scopes_.find(command); scoped != scopes_.end()) {
      if (auto s = scoped->second.find(set); s != scoped->second.end()) admission.scope = s->second;
    }
    return admission;
  }
  return {};
}

}  // namespace pomizell::config
