// GLib's own proxy resolver asked for URLs, as a child of the GLib comparison test so that the
// settings it reads are the ones it was given and no others:
//   glib_proxy_lookup gnome [SCHEMA KEY VALUE]... -- URL...   (the settings written to GSettings,
//                                                              whose backend the test sets to
//                                                              memory)
//   glib_proxy_lookup environment -- URL...                    (the environment as it is)
// One line per URL: the proxies, separated by spaces. Exits 77 with the reason on stdout where the
// machine has no such resolver.
#include <gio/gio.h>

#include <cstdio>
#include <cstring>
#include <memory>

namespace {

constexpr int kUnavailable = 77;
constexpr int kMisused = 2;

template <typename T>
struct GObjectDeleter {
  void operator()(T* object) const { g_object_unref(object); }
};
template <typename T>
using Owned = std::unique_ptr<T, GObjectDeleter<T>>;

struct GFreeDeleter {
  void operator()(void* memory) const { g_free(memory); }
};

struct StrvDeleter {
  void operator()(char** strings) const { g_strfreev(strings); }
};

int unavailable(const char* reason) {
  std::printf("%s\n", reason);
  return kUnavailable;
}

bool schemas_installed() {
  GSettingsSchemaSource* source = g_settings_schema_source_get_default();
  for (const char* id :
       {"org.gnome.system.proxy", "org.gnome.system.proxy.http", "org.gnome.system.proxy.https",
        "org.gnome.system.proxy.ftp", "org.gnome.system.proxy.socks"}) {
    GSettingsSchema* schema =
        source == nullptr ? nullptr : g_settings_schema_source_lookup(source, id, TRUE);
    if (schema == nullptr) return false;
    g_settings_schema_unref(schema);
  }
  return true;
}

// The value is read in the key's own type, as `gsettings set` reads it.
bool write_setting(const char* schema_id, const char* key, const char* text) {
  Owned<GSettings> settings(g_settings_new(schema_id));
  GSettingsSchema* schema = nullptr;
  g_object_get(settings.get(), "settings-schema", &schema, nullptr);
  GSettingsSchemaKey* schema_key = g_settings_schema_get_key(schema, key);
  GVariant* value = g_variant_parse(g_settings_schema_key_get_value_type(schema_key), text, nullptr,
                                    nullptr, nullptr);
  g_settings_schema_key_unref(schema_key);
  g_settings_schema_unref(schema);
  return value != nullptr && g_settings_set_value(settings.get(), key, value) != FALSE;
}

// The resolver of that name, whether or not it would be GLib's choice in this environment.
GProxyResolver* resolver_named(const char* name) {
  g_proxy_resolver_get_default();  // loads GIO's modules
  GIOExtensionPoint* point = g_io_extension_point_lookup(G_PROXY_RESOLVER_EXTENSION_POINT_NAME);
  GIOExtension* extension =
      point == nullptr ? nullptr : g_io_extension_point_get_extension_by_name(point, name);
  if (extension == nullptr) return nullptr;
  return G_PROXY_RESOLVER(g_object_new(g_io_extension_get_type(extension), nullptr));
}

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) return kMisused;
  const char* name = argv[1];
  const bool gnome = std::strcmp(name, "gnome") == 0;
  if (gnome && !schemas_installed())
    return unavailable("the GNOME proxy settings' schemas (gsettings-desktop-schemas) are missing");
  int arg = 2;
  for (; arg + 2 < argc && std::strcmp(argv[arg], "--") != 0; arg += 3) {
    if (!gnome || !write_setting(argv[arg], argv[arg + 1], argv[arg + 2])) return kMisused;
  }
  if (arg >= argc || std::strcmp(argv[arg], "--") != 0) return kMisused;
  Owned<GProxyResolver> resolver(resolver_named(name));
  if (!resolver)
    return unavailable(gnome ? "glib-networking's GNOME proxy resolver is not installed"
                             : "this machine's glib-networking has no environment proxy resolver");
  for (++arg; arg < argc; ++arg) {
    GError* error = nullptr;
    std::unique_ptr<char*, StrvDeleter> proxies(
        g_proxy_resolver_lookup(resolver.get(), argv[arg], nullptr, &error));
    if (!proxies) {
      std::printf("(no answer)\n");
      g_clear_error(&error);
      continue;
    }
    std::unique_ptr<char, GFreeDeleter> line(g_strjoinv(" ", proxies.get()));
    std::printf("%s\n", line.get());
  }
  return 0;
}
