#include "update/update_manifest.h"

#include <nlohmann/json.hpp>

namespace pomizell::update {
namespace {

using Json = nlohmann::json;

constexpr size_t kMaxDepth = 8;
constexpr size_t kMaxUrl = 2048;
constexpr size_t kMaxSignature = 4096;
constexpr size_t kMaxDate = 64;
constexpr size_t kMaxNotes = 8192;
constexpr const char* kBadManifestText = "업데이트 정보를 읽지 못했어요.";
constexpr const char* kNoPlatformText = "이 플랫폼에 맞는 업데이트 파일이 없어요.";

// Depth counted before parsing, so a deeply nested answer never reaches the parser's recursion.
bool depth_within(std::string_view body, size_t limit) {
  size_t depth = 0;
  bool in_string = false;
  bool escaped = false;
  for (char c : body) {
    if (in_string) {
      if (escaped) {
        escaped = false;
      } else if (c == '\\') {
        escaped = true;
      } else if (c == '"') {
        in_string = false;
      }
    } else if (c == '"') {
      in_string = true;
    } else if (c == '{' || c == '[') {
      if (++depth > limit) return false;
    } else if (c == '}' || c == ']') {
      if (depth > 0) --depth;
    }
  }
  return true;
}

// An optional text member: absent is empty; present it must be a text within the limit.
bool optional_text(const Json& object, const char* key, size_t limit, std::string& out) {
  auto it = object.find(key);
  if (it == object.end() || it->is_null()) return true;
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
  if (body.size() > kMaxManifestBytes || !depth_within(body, kMaxDepth)) {
    return fail(kBadManifestText);
  }
  Json manifest = Json::parse(body, nullptr, false);
  if (!manifest.is_object()) return fail(kBadManifestText);

  UpdateManifest out;
  auto version = manifest.find("version");
  if (version == manifest.end() || !version->is_string()) return fail(kBadManifestText);
  auto parsed = config::parse_semantic_version(version->get_ref<const std::string&>());
  if (!parsed) return fail(kBadManifestText);
  out.version = *parsed;
  if (!optional_text(manifest, "pubDate", kMaxDate, out.pub_date) ||
      !optional_text(manifest, "notes", kMaxNotes, out.notes)) {
    return fail(kBadManifestText);
  }

  auto platforms = manifest.find("platforms");
  if (platforms == manifest.end() || !platforms->is_object()) return fail(kBadManifestText);
  auto entry = platforms->find(std::string(platform));
  if (entry == platforms->end()) return fail(kNoPlatformText);
  if (!entry->is_object()) return fail(kBadManifestText);
  if (!optional_text(*entry, "url", kMaxUrl, out.artifact_url) ||
      !optional_text(*entry, "signature", kMaxSignature, out.signature) ||
      !out.artifact_url.starts_with("https://")) {
    return fail(kBadManifestText);
  }
  return out;
}

}  // namespace pomizell::update
