/*
 * Tests the minisign-based check of launcher updates. The update key is given as Base64 of a
 * public key file. The signature file has four lines and is parsed into a signature.
 * `verify_minisign` then checks that signature against the BLAKE2b hash of the package. Most cases
 * pass through `verdict`, which runs the three steps in order and returns the first error text, so
 * each row's expected message also shows which step refused it. Test signatures come from
 * `TestSigningKey`, while one test checks files written by the installed `minisign` program, and
 * the last test covers the streaming BLAKE2b hasher.
 */
#include "desktop/plugins/updater/minisign.hpp"

#include <gtest/gtest.h>

#include <vector>

#include "core/base64.hpp"
#include "core/process.hpp"
#include "minisign_test_signer.hpp"
#include "support/temp_dir.hpp"

using namespace core;
using namespace desktop;

namespace {

// Default content that signatures are made over and checked against.
constexpr std::string_view package = "#!/bin/sh\necho the new launcher\n";

// Splits on '\n' and keeps only lines that end in one, so text after the last line feed is dropped
// and a '\r' before a line feed stays in the line.
std::vector<std::string> lines_of(const std::string& text) {
  std::vector<std::string> lines;
  std::size_t start = 0;
  for (std::size_t end; (end = text.find('\n', start)) != std::string::npos; start = end + 1)
    lines.push_back(text.substr(start, end - start));
  return lines;
}

// Inverse of `lines_of` for text that ends in a line feed: every line gets its '\n' back.
std::string join_lines(const std::vector<std::string>& lines) {
  std::string text;
  for (const std::string& line : lines) text += line + "\n";
  return text;
}

// The verdict on `signature_file` for `content` under `key`: "" when accepted, else the error.
std::string verdict(const TestSigningKey& key, const std::string& signature_file, std::string_view content = package) {
  // The configured form is Base64 of the whole public key file, as the command test shows by
  // encoding `update.pub` before reading it.
  const auto public_key = read_minisign_public_key(key.configured());
  if (!public_key) return "key: " + public_key.error();
  const auto signature = read_minisign_signature(signature_file);
  if (!signature) return signature.error();
  const auto verified = verify_minisign(*public_key, *signature, blake2b(content));
  return verified ? "" : verified.error();
}

// A byte from 0x80 up once read as "/": put in place of a "/", the text still decoded the same.
std::string high_byte_in(std::string text) {
  const std::size_t slash = text.find('/');
  // Without a '/', the first character is overwritten instead, so the text always gains a byte of
  // 0xff.
  text[slash == std::string::npos ? 0 : slash] = '\xff';
  return text;
}

TEST(MinisignPublicKey, ReadsTheConfiguredKeyFile) {
  const TestSigningKey key = TestSigningKey::generate();
  const auto read = read_minisign_public_key(key.configured());
  ASSERT_TRUE(read) << read.error();
  EXPECT_EQ(read->key_id, key.key_id);
  EXPECT_EQ(read->key, key.public_key);
}

TEST(MinisignPublicKey, RefusesAnythingElse) {
  const TestSigningKey key = TestSigningKey::generate();
  // Index 1 is the Base64 key line that follows the untrusted comment line.
  const std::string key_line = lines_of(key.public_key_file())[1];
  // The decoded minisign public key: a 2-byte algorithm tag, an 8-byte key id and a 32-byte
  // Ed25519 key, 42 bytes in all.
  const std::string raw = *decode_base64(key_line);
  struct Row {
    const char* name;
    std::string configured;
  };
  const Row rows[] = {
      {"empty", ""},
      {"not Base64", "not base64!"},
      {"the key line alone", key_line},
      {"the file not encoded", key.public_key_file()},
      {"no comment line", to_base64(key_line + "\n")},
      {"a third line", to_base64(key.public_key_file() + "extra\n")},
      {"comment without its prefix", to_base64("minisign public key\n" + key_line + "\n")},
      {"key line not Base64", to_base64("untrusted comment: x\n@@@@\n")},
      {"another algorithm", to_base64("untrusted comment: x\n" + to_base64("ED" + raw.substr(2)) + "\n")},
      {"key too short", to_base64("untrusted comment: x\n" + to_base64(raw.substr(0, 41)) + "\n")},
      {"key too long", to_base64("untrusted comment: x\n" + to_base64(raw + "x") + "\n")},
      {"a high byte in the key line", to_base64("untrusted comment: x\n" + high_byte_in(key_line) + "\n")},
      {"a high byte in the configured text", high_byte_in(key.configured())},
  };
  for (const Row& row : rows) {
    const auto read = read_minisign_public_key(row.configured);
    ASSERT_FALSE(read) << row.name;
    // Every malformed key gets the same message, so the rows differ only in which check must catch
    // them.
    EXPECT_EQ(read.error(), "The launcher's update key is not a minisign public key.") << row.name;
  }
}

TEST(MinisignSignature, AcceptsAPrehashedSignatureOfTheConfiguredKey) {
  const TestSigningKey key = TestSigningKey::generate();
  EXPECT_EQ(verdict(key, minisign_signature_file(key, package)), "");
  // A file that went through a system with CR LF line ends still reads the same.
  std::string crlf;
  // Joining the split lines with "\r\n" turns every line end into CR LF.
  for (const std::string& line : lines_of(minisign_signature_file(key, package))) crlf += line + "\r\n";
  EXPECT_EQ(verdict(key, crlf), "");
  // Without the final line feed too.
  std::string bare = minisign_signature_file(key, package);
  // Drops the '\n' that ends the trusted-comment signature line.
  bare.pop_back();
  EXPECT_EQ(verdict(key, bare), "");
}

TEST(MinisignSignature, RefusesEachFailedCheck) {
  const TestSigningKey key = TestSigningKey::generate();
  const TestSigningKey other = TestSigningKey::generate();
  TestSigningKey same_id_other_key = TestSigningKey::generate();
  // Only the id is copied; the signing key stays different, so the id check passes and the
  // signature check must fail.
  same_id_other_key.key_id = key.key_id;

  // Four lines: the untrusted comment, the signature, the trusted comment and the global signature
  // over the signature plus the trusted comment.
  const std::vector<std::string> good = lines_of(minisign_signature_file(key, package));
  const std::string signature_bytes = *decode_base64(good[1]);
  const auto with_line = [&](std::size_t index, std::string line) {
    std::vector<std::string> lines = good;
    lines[index] = std::move(line);
    return join_lines(lines);
  };
  std::string flipped = signature_bytes;
  // Byte 20 lies after the 2-byte algorithm tag and the 8-byte key id, so this flips a bit inside
  // the Ed25519 signature itself.
  flipped[20] = static_cast<char>(flipped[20] ^ 1);
  std::string flipped_global = *decode_base64(good[3]);
  // The global line decodes to a bare 64-byte signature, so any byte of it is signature data.
  flipped_global[5] = static_cast<char>(flipped_global[5] ^ 1);

  struct Row {
    const char* name;
    std::string signature_file;
    std::string content;
    std::string error;
  };
  // Format errors share this one message, while failed checks on a well-formed file each have
  // their own.
  const std::string unreadable = "The update's signature is not a minisign signature.";
  const Row rows[] = {
      {"legacy form", minisign_signature_file(key, package, {.legacy = true}), std::string(package),
       "The update is signed in the legacy minisign form, which is not accepted."},
      {"unknown algorithm", with_line(1, to_base64("EX" + signature_bytes.substr(2))), std::string(package),
       "The update's signature uses an unknown algorithm."},
      {"another key", minisign_signature_file(other, package), std::string(package),
       "The update was signed with another key than the launcher's."},
      {"another key with our key id", minisign_signature_file(same_id_other_key, package), std::string(package),
       "The update's signature does not match the downloaded package."},
      {"changed package", minisign_signature_file(key, package), std::string(package) + " ",
       "The update's signature does not match the downloaded package."},
      {"changed signature bytes", with_line(1, to_base64(flipped)), std::string(package),
       "The update's signature does not match the downloaded package."},
      {"changed trusted comment", with_line(2, "trusted comment: timestamp:1714561200\tfile:other"),
       std::string(package), "The update's trusted comment does not match its signature."},
      {"changed global signature", with_line(3, to_base64(flipped_global)), std::string(package),
       "The update's trusted comment does not match its signature."},
      {"another comment's global signature",
       with_line(3, lines_of(minisign_signature_file(key, package, {.trusted_comment = "x"}))[3]), std::string(package),
       "The update's trusted comment does not match its signature."},
      {"empty", "", std::string(package), unreadable},
      {"three lines", join_lines({good[0], good[1], good[2]}), std::string(package), unreadable},
      {"five lines", join_lines({good[0], good[1], good[2], good[3], ""}), std::string(package), unreadable},
      {"no untrusted comment prefix", with_line(0, "signature from minisign"), std::string(package), unreadable},
      {"no trusted comment prefix", with_line(2, "timestamp:1714561200"), std::string(package), unreadable},
      {"signature not Base64", with_line(1, "!!!!"), std::string(package), unreadable},
      {"a high byte in the signature", with_line(1, high_byte_in(good[1])), std::string(package), unreadable},
      {"a high byte in the global signature", with_line(3, high_byte_in(good[3])), std::string(package), unreadable},
      {"signature too short", with_line(1, to_base64(signature_bytes.substr(0, 73))), std::string(package), unreadable},
      {"global signature too long", with_line(3, to_base64(std::string(65, 'x'))), std::string(package), unreadable},
  };
  // Rows come after a key that reads correctly, so every error here comes from reading or
  // verifying the signature.
  for (const Row& row : rows) EXPECT_EQ(verdict(key, row.signature_file, row.content), row.error) << row.name;
}

// The release engineer signs with Debian's minisign command; its files must verify here.
TEST(MinisignSignature, VerifiesFilesSignedByTheMinisignCommand) {
  const TempDir dir;
  const auto package_file = dir.write("rozavudi-launcher", package);
  const auto run = [&](std::vector<std::string> arguments) {
    // Needs the `minisign` program on the path; files are written into the temporary directory.
    const auto ran =
        run_and_capture({.program = "minisign", .arguments = std::move(arguments), .working_directory = dir.path()});
    ASSERT_TRUE(ran) << ran.error();
    ASSERT_EQ(ran->exit_status, 0);
  };
  // -G makes a key pair, and -W stores the secret key without a password so no prompt blocks the
  // test.
  ASSERT_NO_FATAL_FAILURE(run({"-G", "-W", "-p", "update.pub", "-s", "update.key"}));
  ASSERT_NO_FATAL_FAILURE(run({"-S", "-s", "update.key", "-m", "rozavudi-launcher", "-t", "rozavudi-launcher 0.9.1"}));
  // -l asks for the legacy form, which signs the raw file rather than its BLAKE2b hash.
  ASSERT_NO_FATAL_FAILURE(run({"-S", "-l", "-s", "update.key", "-m", "rozavudi-launcher", "-x", "legacy.minisig"}));

  const auto key = read_minisign_public_key(to_base64(dir.read("update.pub")));
  ASSERT_TRUE(key) << key.error();
  const auto signature = read_minisign_signature(dir.read("rozavudi-launcher.minisig"));
  ASSERT_TRUE(signature) << signature.error();
  EXPECT_EQ(signature->trusted_comment, "rozavudi-launcher 0.9.1");
  EXPECT_TRUE(verify_minisign(*key, *signature, blake2b(package)));

  // A legacy file still parses, so the refusal comes from `verify_minisign`, not from the reader.
  const auto legacy = read_minisign_signature(dir.read("legacy.minisig"));
  ASSERT_TRUE(legacy) << legacy.error();
  EXPECT_EQ(verify_minisign(*key, *legacy, blake2b(package)).error(),
            "The update is signed in the legacy minisign form, which is not accepted.");
}

TEST(Blake2b, HashesPiecesLikeTheWhole) {
  Blake2bHasher pieces;
  pieces.update("#!/bin/sh\n");
  // An empty piece must leave the state as it is, so three updates match one hash of the joined
  // text.
  pieces.update("");
  pieces.update("echo the new launcher\n");
  EXPECT_EQ(pieces.finish(), blake2b(package));
  // Guards against a hash that ignores its input, which would make the equality above pass
  // trivially.
  EXPECT_NE(blake2b("a"), blake2b("b"));
}

}  // namespace
