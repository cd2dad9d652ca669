// A copy of the built launcher that trusts a key made for the test: a built-in key's Base64 text
// is swapped for the test key's in the copied binary, so the product itself carries no test seam.
// The self-updater's minisign key (152 characters) signs packages with Debian's minisign command,
// as a release engineer signs them; the release manifest's Ed25519 key (44 characters) is swapped
// the same way.
#pragma once

#include <gtest/gtest.h>
#include <sodium.h>
#include <sys/stat.h>

#include <filesystem>
#include <string>

#include "build_config.hpp"
#include "core/json/json.hpp"
#include "core/process.hpp"
#include "support/launcher_process.hpp"
#include "support/temp_dir.hpp"

// Where the stand-in publishes the self-update manifest and the 0.9.1 package.
inline const std::string update_host(build_config::platform_host);
inline const std::string manifest_path = "/download/launcher/latest.json";
inline const std::string package_path = "/download/launcher/rozavudi-launcher-0.9.1-linux-x86_64";
inline const std::string package_url = "https://" + update_host + package_path;

inline std::string base64_of(std::string_view bytes) {
  std::string text(sodium_base64_ENCODED_LEN(bytes.size(), sodium_base64_VARIANT_ORIGINAL), '\0');
  sodium_bin2base64(text.data(), text.size(), reinterpret_cast<const unsigned char*>(bytes.data()), bytes.size(),
                    sodium_base64_VARIANT_ORIGINAL);
  text.pop_back();  // the terminating zero
  return text;
}

// A minisign key pair in a folder of its own.
class MinisignKeyPair {
 public:
  // minisign writes the key id without leading zeros, so about one key in 300 gives a shorter
  // public-key file than the 152 Base64 characters that the launcher holds: make another.
  MinisignKeyPair() {
    for (int attempt = 0; attempt < 20 && configured().size() != 152; ++attempt)
      run({"-G", "-W", "-f", "-p", "key.pub", "-s", "key.sec"});
  }

  // The key as the launcher is configured with it: the Base64 of the public-key file.
  std::string configured() const { return base64_of(dir_.read("key.pub")); }

  // The `.minisig` file for `package`.
  std::string sign(const std::string& package, const std::string& trusted_comment) const {
    dir_.write("package", package);
    run({"-S", "-s", "key.sec", "-m", "package", "-t", trusted_comment});
    return dir_.read("package.minisig");
  }

 private:
  // Called from the constructor and from sign(), where a fatal assertion could end nothing but
  // this function: a failure is recorded, and the key or signature it leaves cannot verify.
  void run(std::vector<std::string> arguments) const {
    const auto ran = core::run_and_capture(
        {.program = "minisign", .arguments = std::move(arguments), .working_directory = dir_.path()});
    EXPECT_TRUE(ran) << "minisign: " << ran.error();
    EXPECT_TRUE(!ran || ran->exit_status == 0) << "minisign failed";
  }

  TempDir dir_;
};

// Swaps the built-in key for `replacement` of the same length. The build keeps each public key as
// one string that nothing else copies (build_keys.cpp), so it must appear exactly once.
inline bool swap_built_in_key(std::string& binary, const std::string& built_in, const std::string& replacement) {
  if (built_in.empty() || replacement.size() != built_in.size()) return false;
  const std::size_t at = binary.find(built_in);
  if (at == std::string::npos || binary.find(built_in, at + 1) != std::string::npos) return false;
  binary.replace(at, built_in.size(), replacement);
  return true;
}

class TestKeyedLauncher {
 public:
  explicit TestKeyedLauncher(const MinisignKeyPair& key)
      : TestKeyedLauncher(build_config::updater_public_key, key.configured()) {}
  // Trusts `replacement` in place of the built-in key `built_in`.
  TestKeyedLauncher(std::string_view built_in, const std::string& replacement) {
    std::string binary = read_file_bytes(launcher_executable());
    EXPECT_TRUE(swap_built_in_key(binary, std::string(built_in), replacement))
        << "the built-in key could not be swapped in the copied launcher";
    executable_ = dir_.write("bin/rozavudi-launcher", binary);
    ::chmod(executable_.c_str(), 0755);
    original_ = std::move(binary);
  }

  const std::filesystem::path& executable() const { return executable_; }
  const std::filesystem::path& folder() const { return dir_.path(); }
  // The copy as it was made, before any update.
  const std::string& original() const { return original_; }
  std::string current() const { return read_file_bytes(executable_); }

 private:
  TempDir dir_;
  std::filesystem::path executable_;
  std::string original_;
};

inline std::string update_manifest(const std::string& version, const std::string& signature_file,
                                   const std::string& url) {
  return core::to_json_text(
      core::Json{{"version", version},
                 {"notes", "Faster downloads."},
                 {"pub_date", "2025-05-01T12:00:00Z"},
                 {"platforms", {{"linux-x86_64", {{"signature", base64_of(signature_file)}, {"url", url}}}}}});
}
