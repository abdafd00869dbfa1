// Build tool: compresses the files of the page build output with brotli and writes the asset
// table's source. Usage: embed_assets <build output folder> <output .cpp> <output .bin>
//
// The first view's files (the page and the files it names itself: its script, its stylesheet and
// the font it preloads) are stored as they are, so that the program serves them from its image
// at once instead of decoding them while the first view waits.
//
// The stored bytes go into one binary file that the generated source pulls in with the
// assembler's .incbin, so compiling it costs nothing however large the fonts are. Output is
// deterministic: files in key order, nothing time- or host-dependent but the path of the .bin.
#include <brotli/encode.h>
#include <sodium.h>

#include <algorithm>
#include <cstdint>
#include <cstdio>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

namespace {

namespace fs = std::filesystem;

struct PageFile {
  std::string key;  // path below the build output with a leading "/"
  fs::path path;
  std::vector<uint8_t> bytes;
  std::vector<uint8_t> compressed;
  bool compressed_ok = false;
  bool as_is = false;
  const std::vector<uint8_t>& stored() const { return as_is ? bytes : compressed; }
};

int fail(const std::string& message) {
  std::fprintf(stderr, "embed_assets: %s\n", message.c_str());
  return 1;
}

std::optional<std::vector<uint8_t>> read_file(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  if (!in) return std::nullopt;
  std::vector<uint8_t> bytes((std::istreambuf_iterator<char>(in)),
                             std::istreambuf_iterator<char>());
  if (in.bad()) return std::nullopt;
  return bytes;
}

bool write_file(const fs::path& path, std::string_view bytes) {
  const fs::path temporary = fs::path(path).concat(".tmp");
  {
    std::ofstream out(temporary, std::ios::binary | std::ios::trunc);
    out.write(bytes.data(), static_cast<std::streamsize>(bytes.size()));
    if (!out.flush()) return false;
  }
  std::error_code error;
  fs::rename(temporary, path, error);
  return !error;
}

std::optional<std::vector<PageFile>> list_page_files(const fs::path& root) {
  std::error_code error;
  std::vector<PageFile> files;
  for (fs::recursive_directory_iterator it(root, error), end; !error && it != end;
       it.increment(error)) {
    if (!it->is_regular_file(error)) continue;
    const auto relative = it->path().lexically_relative(root).generic_string();
    files.push_back(PageFile{"/" + relative, it->path(), {}, {}, false, false});
  }
  if (error) return std::nullopt;
  std::sort(files.begin(), files.end(),
            [](const PageFile& a, const PageFile& b) { return a.key < b.key; });
  return files;
}

BrotliEncoderMode mode_for(std::string_view key) {
  if (key.ends_with(".ttf") || key.ends_with(".otf")) return BROTLI_MODE_FONT;
  if (key.ends_with(".html") || key.ends_with(".js") || key.ends_with(".css")) {
    return BROTLI_MODE_TEXT;
  }
  return BROTLI_MODE_GENERIC;
}

void compress(PageFile& file) {
  size_t size = BrotliEncoderMaxCompressedSize(file.bytes.size());
  if (size == 0) size = 16;  // the bound is 0 only for inputs too large for brotli
  file.compressed.resize(size);
  file.compressed_ok =
      BrotliEncoderCompress(BROTLI_MAX_QUALITY, BROTLI_MAX_WINDOW_BITS, mode_for(file.key),
                            file.bytes.size(), file.bytes.data(), &size,
                            file.compressed.data()) == BROTLI_TRUE;
  file.compressed.resize(size);
}

// The fonts take seconds each at the highest quality: one thread per file.
void compress_all(std::vector<PageFile>& files) {
  std::vector<std::thread> workers;
  workers.reserve(files.size());
  for (auto& file : files) {
    if (!file.as_is) workers.emplace_back([&file] { compress(file); });
  }
  for (auto& worker : workers) worker.join();
}

// "/index.html" and the root paths of its src and href attributes.
std::set<std::string> first_view_keys(const PageFile& page) {
  std::set<std::string> keys{page.key};
  const std::string_view text(reinterpret_cast<const char*>(page.bytes.data()), page.bytes.size());
  for (const std::string_view attribute : {" src=\"", " href=\""}) {
    for (size_t at = text.find(attribute); at != std::string_view::npos;
         at = text.find(attribute, at + 1)) {
      const size_t start = at + attribute.size();
      const size_t end = text.find('"', start);
      if (end == std::string_view::npos) break;
      const std::string_view value = text.substr(start, end - start);
      if (value.starts_with('/') && !value.starts_with("//")) keys.emplace(value);
    }
  }
  return keys;
}

std::string script_digest(const std::vector<uint8_t>& bytes) {
  unsigned char digest[crypto_hash_sha256_BYTES];
  crypto_hash_sha256(digest, bytes.data(), bytes.size());
  char base64[sodium_base64_ENCODED_LEN(crypto_hash_sha256_BYTES, sodium_base64_VARIANT_ORIGINAL)];
  sodium_bin2base64(base64, sizeof base64, digest, sizeof digest, sodium_base64_VARIANT_ORIGINAL);
  return "'sha256-" + std::string(base64) + "'";
}

// A C++ string literal of any bytes; octal escapes are always three digits, so nothing that
// follows can extend them.
std::string cpp_literal(std::string_view text) {
  std::string literal = "\"";
  for (const char c : text) {
    const auto byte = static_cast<unsigned char>(c);
    if (c == '"' || c == '\\') {
      literal.push_back('\\');
      literal.push_back(c);
    } else if (c == '\n') {
      literal += "\\n";
    } else if (byte >= 0x20 && byte < 0x7F) {
      literal.push_back(c);
    } else {
      char escaped[5];
      std::snprintf(escaped, sizeof escaped, "\\%03o", byte);
      literal += escaped;
    }
  }
  return literal + "\"";
}

std::string assembler_string(std::string_view text) {
  std::string quoted = "\"";
  for (const char c : text) {
    if (c == '"' || c == '\\') quoted.push_back('\\');
    quoted.push_back(c);
  }
  return quoted + "\"";
}

std::string generated_source(const std::vector<PageFile>& files, const fs::path& blob) {
  std::ostringstream out;
  out << "// Generated by embed_assets from the page build output. Do not edit.\n"
         "#include <cstddef>\n"
         "#include <cstdint>\n"
         "#include <span>\n"
         "#include <utility>\n"
         "#include <vector>\n\n"
         "#include \"assets/embedded_assets.h\"\n\n"
         "#if defined(__ELF__)\n"
         "#define POMIZELL_ASSET_SECTION \".section "
         ".rodata.pomizell_assets,\\\"a\\\",@progbits\\n\"\n"
         "#define POMIZELL_ASSET_SYMBOL \".globl pomizell_embedded_asset_data\\n"
         ".hidden pomizell_embedded_asset_data\\n\"\n"
         "#elif defined(_WIN32)\n"
         "#define POMIZELL_ASSET_SECTION \".section .rdata,\\\"dr\\\"\\n\"\n"
         "#define POMIZELL_ASSET_SYMBOL \".globl pomizell_embedded_asset_data\\n\"\n"
         "#else\n"
         "#error \"the embedded assets need an ELF or PE/COFF assembler\"\n"
         "#endif\n\n"
         "__asm__(POMIZELL_ASSET_SECTION POMIZELL_ASSET_SYMBOL\n"
         "        \".balign 16\\n\"\n"
         "        \"pomizell_embedded_asset_data:\\n\"\n"
         "        "
      << cpp_literal(".incbin " + assembler_string(blob.string()) + "\n") << "\n"
      << "        \".previous\\n\");\n\n"
         "extern \"C\" const unsigned char pomizell_embedded_asset_data[];\n\n"
         "namespace pomizell::assets {\n"
         "namespace {\n\n"
         "struct StoredRange {\n"
         "  const char* key;\n"
         "  std::size_t offset;\n"
         "  std::size_t size;\n"
         "  std::size_t served_size;\n"
         "  bool as_is;\n"
         "};\n\n"
         "constexpr StoredRange kStored[] = {\n";
  size_t offset = 0;
  for (const auto& file : files) {
    out << "    {" << cpp_literal(file.key) << ", " << offset << ", " << file.stored().size()
        << ", " << file.bytes.size() << ", " << (file.as_is ? "true" : "false") << "},\n";
    offset += file.stored().size();
  }
  out << "};\n\n"
         "}  // namespace\n\n"
         "AssetTable embedded_asset_table() {\n"
         "  std::vector<StoredAsset> entries;\n"
         "  entries.reserve(std::size(kStored));\n"
         "  for (const auto& stored : kStored) {\n"
         "    entries.push_back(StoredAsset{\n"
         "        stored.key,\n"
         "        std::span<const std::uint8_t>(pomizell_embedded_asset_data + stored.offset,\n"
         "                                      stored.size),\n"
         "        stored.served_size, stored.as_is});\n"
         "  }\n"
         "  std::vector<std::string> global_digests{\n";
  for (const auto& file : files) {
    if (file.key.ends_with(".js"))
      out << "      " << cpp_literal(script_digest(file.bytes)) << ",\n";
  }
  out << "  };\n"
         "  std::vector<PageDigests> page_digests{\n";
  for (const auto& file : files) {
    if (file.key.ends_with(".html"))
      out << "      PageDigests{" << cpp_literal(file.key) << ", {}},\n";
  }
  out << "  };\n"
         "  return AssetTable(std::move(entries), std::move(global_digests), "
         "std::move(page_digests));\n"
         "}\n\n"
         "}  // namespace pomizell::assets\n";
  return out.str();
}

std::string concatenated(const std::vector<PageFile>& files) {
  std::string blob;
  for (const auto& file : files) blob.append(file.stored().begin(), file.stored().end());
  return blob;
}

}  // namespace

int main(int argc, char** argv) {
  if (argc != 4)
    return fail("usage: embed_assets <build output folder> <output .cpp> <output .bin>");
  if (sodium_init() < 0) return fail("libsodium did not initialise");
  const fs::path root = argv[1];
  const fs::path source_out = argv[2];
  const fs::path blob_out = fs::absolute(argv[3]);

  auto files = list_page_files(root);
  if (!files) return fail("cannot list " + root.string());
  if (std::none_of(files->begin(), files->end(),
                   [](const PageFile& file) { return file.key == "/index.html"; })) {
    return fail(root.string() + " holds no index.html; did the page build run?");
  }
  for (auto& file : *files) {
    auto bytes = read_file(file.path);
    if (!bytes) return fail("cannot read " + file.path.string());
    file.bytes = std::move(*bytes);
  }

  const auto page = std::find_if(files->begin(), files->end(),
                                 [](const PageFile& file) { return file.key == "/index.html"; });
  const std::set<std::string> first_view = first_view_keys(*page);
  for (auto& file : *files) file.as_is = first_view.contains(file.key);

  compress_all(*files);
  for (const auto& file : *files) {
    if (!file.as_is && !file.compressed_ok) return fail("brotli could not compress " + file.key);
  }

  if (!write_file(blob_out, concatenated(*files))) return fail("cannot write " + blob_out.string());
  if (!write_file(source_out, generated_source(*files, blob_out))) {
    return fail("cannot write " + source_out.string());
  }
  return 0;
}
