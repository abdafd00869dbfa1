/*
 * Works out which proxy the desktop or the environment asks for and sets it on a WebKit data
 * manager. desktop_proxy picks the source, the helpers from web_proxy.h turn what was read into
 * one WebProxySettings, and hand_desktop_proxy_to maps its mode to WebKit's. The settings are read
 * once per call; nothing here follows later changes.
 */
#include "shell/gtk/desktop_proxy.h"

#include <memory>
#include <optional>

#include "shell/gtk/gobject_ptr.h"
#include "shell/gtk/session_bus.h"
#include "shell/web_proxy.h"

namespace pomizell::shell::gtk {
namespace {

constexpr const char* kProxySchema = "org.gnome.system.proxy";

// Frees the strings as well as the array that holds them.
struct StrvDeleter {
  void operator()(char** strings) const { g_strfreev(strings); }
};
using StrvPtr = std::unique_ptr<char*, StrvDeleter>;

struct ProxySettingsDeleter {
  void operator()(WebKitNetworkProxySettings* settings) const {
    webkit_network_proxy_settings_free(settings);
  }
};
using ProxySettingsPtr = std::unique_ptr<WebKitNetworkProxySettings, ProxySettingsDeleter>;

// The default source is borrowed, and null when no schemas are installed at all; a schema that is
// found comes with a reference to give back. TRUE searches the parent sources too.
bool schema_installed(const char* id) {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  if (source == nullptr) return false;
  GSettingsSchema* schema = g_settings_schema_source_lookup(source, id, TRUE);
  if (schema == nullptr) return false;
  g_settings_schema_unref(schema);
  return true;
}

std::string string_key(GSettings* settings, const char* key) {
  // GLib hands over a fresh copy; the temporary owner frees it only after the returned string has
  // been built from it.
  return GCharPtr(g_settings_get_string(settings, key)).get();
}

ProxyServer server_of(GSettings* proxy, const char* child_name) {
  auto child = GObjectPtr<GSettings>::adopt(g_settings_get_child(proxy, child_name));
  return {string_key(child.get(), "host"), g_settings_get_int(child.get(), "port")};
}

// Empty where the desktop has no GNOME proxy settings (GSettings aborts on a missing schema).
std::optional<DesktopProxySettings> read_gnome_proxy_settings() {
  // All five are checked up front because the children are opened below: with just the socks
  // schema missing, nothing is read and the caller turns to the environment.
  for (const char* id :
       {kProxySchema, "org.gnome.system.proxy.http", "org.gnome.system.proxy.https",
        "org.gnome.system.proxy.ftp", "org.gnome.system.proxy.socks"}) {
    if (!schema_installed(id)) return std::nullopt;
  }
  // dconf watches the settings on GLib's shared session-bus connection, which it would otherwise
  // make with exit-on-close on; made here first, the bus going away ends nothing.
  GObjectPtr<GDBusConnection> bus = session_bus();
  auto proxy = GObjectPtr<GSettings>::adopt(g_settings_new(kProxySchema));
  DesktopProxySettings desktop;
  desktop.mode = string_key(proxy.get(), "mode");
  StrvPtr ignore_hosts(g_settings_get_strv(proxy.get(), "ignore-hosts"));
  // The array ends with a null pointer, so an empty list holds only that and the loop adds
  // nothing.
  for (char** host = ignore_hosts.get(); *host != nullptr; ++host)
    desktop.ignore_hosts.emplace_back(*host);
  desktop.use_same_proxy = g_settings_get_boolean(proxy.get(), "use-same-proxy") != FALSE;
  desktop.http = server_of(proxy.get(), "http");
  // Opened again because server_of keeps its child to itself; the login is read for http alone.
  auto http = GObjectPtr<GSettings>::adopt(g_settings_get_child(proxy.get(), "http"));
  desktop.http_authentication = g_settings_get_boolean(http.get(), "use-authentication") != FALSE;
  desktop.http_user = string_key(http.get(), "authentication-user");
  desktop.http_password = string_key(http.get(), "authentication-password");
  desktop.https = server_of(proxy.get(), "https");
  desktop.ftp = server_of(proxy.get(), "ftp");
  desktop.socks = server_of(proxy.get(), "socks");
  return desktop;
}

// Where GLib's own lookup would look: the GNOME settings on a GNOME desktop, else the environment.
WebProxySettings desktop_proxy() {
  const char* current_desktop = g_getenv("XDG_CURRENT_DESKTOP");
  if (current_desktop != nullptr && desktop_keeps_gnome_proxy_settings(current_desktop)) {
    // A desktop that counts as GNOME but lacks a schema falls through to the environment.
    if (auto desktop = read_gnome_proxy_settings()) return web_proxy_from_desktop(*desktop);
  }
  return web_proxy_from_environment([](const char* name) { return g_getenv(name); });
}

// The array borrows its pointers from `proxy` and needs a closing null: two hosts make three
// elements. WebKit copies what it is given, so the array may go when this returns. An empty
// default proxy becomes null, which leaves schemes without an entry of their own with no proxy.
ProxySettingsPtr custom_proxy(const WebProxySettings& proxy) {
  std::vector<const char*> ignore_hosts;
  for (const std::string& host : proxy.ignore_hosts) ignore_hosts.push_back(host.c_str());
  ignore_hosts.push_back(nullptr);
  ProxySettingsPtr settings(webkit_network_proxy_settings_new(
      proxy.default_proxy.empty() ? nullptr : proxy.default_proxy.c_str(), ignore_hosts.data()));
  for (const auto& [scheme, uri] : proxy.scheme_proxies)
    webkit_network_proxy_settings_add_proxy_for_scheme(settings.get(), scheme.c_str(), uri.c_str());
  return settings;
}

}  // namespace

void hand_desktop_proxy_to(WebKitWebsiteDataManager* data_manager) {
  const WebProxySettings proxy = desktop_proxy();
  switch (proxy.mode) {
    // Nothing is set, so a fresh manager stays in WebKit's default mode, which follows the
    // system's resolver.
    case WebProxyMode::kSystem:
      // An automatic configuration is evaluated by the desktop's own helper, on the session bus.
      return;
    case WebProxyMode::kNone:
      webkit_website_data_manager_set_network_proxy_settings(
          data_manager, WEBKIT_NETWORK_PROXY_MODE_NO_PROXY, nullptr);
      return;
    case WebProxyMode::kCustom:
      // The temporary settings live until the call returns, which is enough since WebKit keeps its
      // own copy.
      webkit_website_data_manager_set_network_proxy_settings(
          data_manager, WEBKIT_NETWORK_PROXY_MODE_CUSTOM, custom_proxy(proxy).get());
      return;
  }
}

}  // namespace pomizell::shell::gtk
