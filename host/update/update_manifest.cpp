/*
 * Turns the server's manifest into the update for one platform, and reads single fields out of a
 * signature's trusted comment. The manifest is checked step by step, from size and JSON shape to
 * version, optional texts and the platform's entry, and the first problem ends the reading with an
 * error.
 */
#include "update/update_manifest.h"

#include "common/json_reader.h"
#include "update/update_texts.h"

namespace pomizell::update {
namespace {

using Json = nlohmann::json;

constexpr int kMaxDepth = 8;
constexpr size_t kMaxUrl = 2048;
constexpr size_t kMaxSignature = 4096;
constexpr size_t kMaxDate = 64;
constexpr size_t kMaxNotes = 8192;

Failure bad_manifest() { return fail(std::string(kBadManifestText)); }

// An optional text member: absent is empty; present it must be a text within the limit.
bool optional_text(const Json& object, const char* key, size_t limit, std::string& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
  // The limit counts bytes, not characters: at three bytes each in UTF-8, 8192 bytes hold 2730
  // Korean syllables.
  if (!it->is_string() || it->get_ref<const std::string&>().size() > limit) return false;
  out = it->get<std::string>();
  return true;
}

}  // namespace

std::string_view current_platform_key() {
#if defined(_WIN32)
  return "windows-x86_64";
#elif defined(__aarch64__)
  return "linux-aarch64";
#else
  return "linux-x86_64";
#endif
}

Result<UpdateManifest> read_update_manifest(std::string_view body, std::string_view platform) {
  if (body.size() > kMaxManifestBytes) return bad_manifest();
  auto read = read_json(body, {.max_depth = kMaxDepth});
  if (!read.ok() || !read.value->is_object()) return bad_manifest();
  const Json& manifest = *read.value;

  UpdateManifest out;
  auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) return bad_manifest();
  out.version_text = version->get<std::string>();
  auto parsed = config::parse_semantic_version(out.version_text);
  if (!parsed) return bad_manifest();
  out.version = *parsed;
  if (!optional_text(manifest, "pubDate", kMaxDate, out.pub_date) ||
      !optional_text(manifest, "notes", kMaxNotes, out.notes)) {
    return bad_manifest();
  }

  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return bad_manifest();
  auto entry = platforms->find(std::string(platform));
  // A well-formed manifest without this platform gets a text of its own.
  if (entry == platforms->end()) return fail(std::string(kNoPlatformText));
  if (!entry->is_object()) return bad_manifest();
  // A missing address fails the https test because it stays empty, while a missing signature
  // passes here as an empty text.
  if (!optional_text(*entry, "url", kMaxUrl, out.artifact_url) ||
      !optional_text(*entry, "signature", kMaxSignature, out.signature) ||
      !out.artifact_url.starts_with("https://")) {
    return bad_manifest();
  }
  return out;
}

// Finds `name` among tab-separated name:value fields. From "timestamp:1\tversion:0.7.32",
// "version" gives "0.7.32". A missing, empty or repeated field gives nullopt.
std::optional<std::string> read_signed_field(std::string_view trusted_comment,
                                             std::string_view name) {
  std::optional<std::string_view> value;
  while (true) {
    size_t tab = trusted_comment.find('\t');
    std::string_view field = trusted_comment.substr(0, tab);
    size_t colon = field.find(':');
    if (colon != std::string_view::npos && field.substr(0, colon) == name) {
      if (value) return std::nullopt;
      // Only the first colon splits, so a value may contain more of them.
      value = field.substr(colon + 1);
    }
    if (tab == std::string_view::npos) break;
    trusted_comment.remove_prefix(tab + 1);
  }
  if (!value || value->empty()) return std::nullopt;
  return std::string(*value);
}

}  // namespace pomizell::update
