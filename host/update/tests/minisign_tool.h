// Keys and signatures made with the minisign tool at test time, in a temporary folder.
#pragma once

#include <filesystem>
#include <string>

namespace pomizell::update::testing {

struct MinisignKey {
  std::filesystem::path secret_file;
  std::string public_key;  // Base64 of the public-key file, as the configuration holds it
};

// A new unencrypted key pair in `directory` under the file stem `name`.
MinisignKey make_key(const std::filesystem::path& directory, const std::string& name);

// Base64 of the signature file of `file`: prehashed unless `legacy`.
std::string sign_file(const MinisignKey& key, const std::filesystem::path& file,
                      const std::string& trusted_comment, bool legacy = false);

std::string to_base64(const std::string& bytes);
std::string from_base64(const std::string& text);
std::string read_file(const std::filesystem::path& file);
void write_file(const std::filesystem::path& file, const std::string& bytes);

}  // namespace pomizell::update::testing
