/*
 * Runs the minisign command-line tool through the shell to make key pairs and signatures, and
 * hands public keys and signatures back as Base64 of the whole file the tool wrote. A key pair
 * must exist before anything is signed, since signing names its secret file. A command that exits
 * non-zero throws.
 */
#include "minisign_tool.h"

#include <sodium.h>

#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <vector>

namespace pomizell::update::testing {
namespace {

// Single quotes make the shell take spaces and `$` in a path literally; the path itself must hold
// no single quote.
std::string quoted(const std::filesystem::path& path) { return "'" + path.string() + "'"; }

void run(const std::string& command) {
  if (std::system((command + " >/dev/null 2>&1").c_str()) != 0) {
    throw std::runtime_error("failed: " + command);
  }
}

}  // namespace

MinisignKey make_key(const std::filesystem::path& directory, const std::string& name) {
  std::filesystem::path public_file = directory / (name + ".pub");
  std::filesystem::path secret_file = directory / (name + ".key");
  // `-W` makes a key without a password, so the tool never stops to ask for one.
  run("minisign -G -W -p " + quoted(public_file) + " -s " + quoted(secret_file));
  return {secret_file, to_base64(read_file(public_file))};
}

std::string sign_file(const MinisignKey& key, const std::filesystem::path& file,
                      const std::string& trusted_comment, bool legacy) {
  std::filesystem::path signature = file.string() + ".minisig";
  // A signature from an earlier signing of the same file goes first, so the one read back comes
  // from this run. A missing file is no error here.
  std::filesystem::remove(signature);
  run("minisign -S " + std::string(legacy ? "-l " : "") + "-s " + quoted(key.secret_file) + " -m " +
      quoted(file) + " -x " + quoted(signature) + " -t '" + trusted_comment + "'");
  return to_base64(read_file(signature));
}

std::string to_base64(const std::string& bytes) {
  // The encoded length counts the terminating zero: 3 bytes give 4 characters and a length of 5,
  // cut back to 4 below.
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()),
                    bytes.size(), sodium_base64_VARIANT_ORIGINAL);
  text.resize(text.size() - 1);  // the terminating zero
  return text;
}

std::string from_base64(const std::string& text) {
  // Base64 never decodes to more bytes than it has characters, so this is room enough; `length`
  // then says how many were written.
  std::vector<unsigned char> bytes(text.size());
  size_t length = 0;
  // Without an end pointer, characters left over after the Base64 make the call fail instead of
  // being ignored.
  if (sodium_base642bin(bytes.data(), bytes.size(), text.data(), text.size(), nullptr, &length,
                        nullptr, sodium_base64_VARIANT_ORIGINAL) != 0) {
    throw std::runtime_error("not Base64");
  }
  return {bytes.begin(), bytes.begin() + static_cast<long>(length)};
}

// A file that cannot be opened reads as empty; nothing is thrown.
std::string read_file(const std::filesystem::path& file) {
  std::ifstream in(file, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void write_file(const std::filesystem::path& file, const std::string& bytes) {
  std::ofstream out(file, std::ios::binary | std::ios::trunc);
  out << bytes;
}

}  // namespace pomizell::update::testing
