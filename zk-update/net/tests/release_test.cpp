// The pure rules of the release lookup: versions and their order, addresses and the host of the
// failure sentence, the tag of a latest-release redirect, the checksum file and the release
// signature (made with a throwaway key).
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/https_testkit/https_server.h"
#include "zk/update_net/release.h"

namespace zk::update_net {
namespace {

// Copies the bytes as they are, without a terminator, so text that is not valid UTF-8 can be
// passed on too.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(ReleaseVersion, ParsesThreeDecimalNumbersWithAnOptionalLowerCaseV) {
  struct Case {
    std::string_view text;
    std::optional<ReleaseVersion> version;
  };
  // 4294967295 is the largest value a part can hold. "1.2." has its two dots and fails only
  // because the third part is empty; "vv1.2.3" loses one "v" and fails on the other. The space in
  // "1.2.3 " is not trimmed but refused as a character that is no digit.
  const std::vector<Case> cases = {
      {"v1.2.3", ReleaseVersion{1, 2, 3}},
      {"1.2.3", ReleaseVersion{1, 2, 3}},
      {"0.0.0", ReleaseVersion{0, 0, 0}},
      {"4294967295.0.0", ReleaseVersion{4'294'967'295U, 0, 0}},
      {"0.10.0", ReleaseVersion{0, 10, 0}},
      {"V1.2.3", std::nullopt},
      {"1.2", std::nullopt},
      {"1.2.3.4", std::nullopt},
      {"1..3", std::nullopt},
      {"1.02.3", std::nullopt},
      {"+1.2.3", std::nullopt},
      {"1.2.x", std::nullopt},
      {"4294967296.0.0", std::nullopt},
      {"vv1.2.3", std::nullopt},
      {"1.2.3 ", std::nullopt},
      {"", std::nullopt},
      {"1.2.", std::nullopt},
      {"-1.2.3", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(parse_release_version(c.text), c.version) << c.text;
  // The text form carries no "v"; the address builders add it.
  EXPECT_EQ(release_version_text({0, 2, 3}), "0.2.3");
}

TEST(ReleaseVersion, OnlyAStrictlyGreaterReleaseIsNewer) {
  const ReleaseVersion running{0, 2, 3};
  EXPECT_FALSE(is_newer_release({0, 2, 3}, running));
  EXPECT_FALSE(is_newer_release({0, 2, 2}, running));
  EXPECT_TRUE(is_newer_release({0, 2, 4}, running));
  EXPECT_TRUE(is_newer_release({0, 3, 0}, running));
  EXPECT_TRUE(is_newer_release({1, 0, 0}, running));
  // The parts compare as numbers, 10 over 9. Compared as text, "0.10.0" would sort before "0.9.9".
  EXPECT_TRUE(is_newer_release(*parse_release_version("0.10.0"), *parse_release_version("0.9.9")));
}

TEST(UpdateSource, DropsEveryTrailingSlashAndNamesTheProgram) {
  const UpdateSource plain = update_source_new("https://host.example", "owner/name", "0.2.3");
  const UpdateSource slashed = update_source_new("https://host.example///", "owner/name", "0.2.3");
  EXPECT_EQ(plain.base_address, "https://host.example");
  EXPECT_EQ(latest_release_url(slashed), latest_release_url(plain));
  EXPECT_EQ(latest_release_url(plain), "https://host.example/owner/name/releases/latest");
  EXPECT_EQ(plain.user_agent, "Pelmora/0.2.3");
  EXPECT_EQ(release_page_url(plain, {0, 2, 4}), "https://host.example/owner/name/releases/tag/v0.2.4");
  EXPECT_EQ(release_asset_url(plain, {0, 2, 4}, "a.zip"),
            "https://host.example/owner/name/releases/download/v0.2.4/a.zip");
  // The host and repository depend on the build, so they are compared with the accessors and not
  // with fixed text.
  const UpdateSource built = default_update_source("0.2.3");
  EXPECT_EQ(built.base_address, default_base_address());
  EXPECT_EQ(built.repository, default_repository());
  // Fails for a build whose base address is not HTTPS.
  EXPECT_TRUE(built.base_address.starts_with("https://"));
}

TEST(ReachError, NamesTheHostOfTheAddress) {
  struct Case {
    std::string_view address;
    std::string_view host;
  };
  for (const Case c :
       {Case{"https://host.example/owner/name/releases/latest", "host.example"},
        Case{"https://127.0.0.1:4443/x", "127.0.0.1:4443"}, Case{"https://host.example", "host.example"},
        Case{"https:/host", "https:/host"}, Case{"host", "host"}}) {
    EXPECT_EQ(request_host(c.address), c.host) << c.address;
  }
  EXPECT_EQ(reach_error("https://host.example/a", "HTTP 503"), "Could not reach host.example: HTTP 503");
}

TEST(ReleaseLocation, ReadsTheVersionAfterTheLastTagFolder) {
  struct Case {
    std::string_view location;
    std::optional<ReleaseVersion> version;
  };
  // With two tag folders the last one counts, giving 0.3.1 and not 9.9.9. The final case ends in
  // byte 127, one past the allowed range, and is refused before a tag is looked for.
  const std::vector<Case> cases = {
      {"https://host/owner/name/releases/tag/v0.3.0", ReleaseVersion{0, 3, 0}},
      {"/owner/name/releases/tag/0.2.4", ReleaseVersion{0, 2, 4}},
      {"https://host/releases/tag/v9.9.9/releases/tag/v0.3.1", ReleaseVersion{0, 3, 1}},
      {"https://host/owner/name/releases", std::nullopt},
      {"https://host/owner/name/releases/tag/latest", std::nullopt},
      {"https://host/owner/name/releases/tag/v0.3.0\x7F", std::nullopt},
  };
  for (const Case& c : cases) EXPECT_EQ(release_from_location(c.location), c.version) << c.location;
  EXPECT_TRUE(is_usable_location("a\tb"));
  EXPECT_FALSE(is_usable_location("a\nb"));
  // The accented letter is two bytes in UTF-8, C3 and A9, both above 126.
  EXPECT_FALSE(is_usable_location("caf\xC3\xA9"));
}

TEST(ChecksumFile, AcceptsOneLineOfDigestTwoSpacesAndTheAssetName) {
  // Only the form of a digest matters here; no asset is hashed.
  const std::string digest(64, 'a');
  const std::string upper(64, 'A');
  struct Case {
    std::string text;
    std::string_view result;  // the digest, or the sentence
  };
  // The sentence depends on whether two spaces in a row are found. " *a.zip" has a single space
  // and is malformed, while "  *a.zip" splits and then fails on the name "*a.zip". A space before
  // the digest makes no gap of its own, so the split falls after the digest and leaves 65
  // characters, which is no digest.
  const std::vector<Case> cases = {
      {digest + "  a.zip", digest},
      {digest + "  a.zip\n", digest},
      {digest + "  a.zip\r\n", digest},
      {digest + "  a.zip \t\n\xE2\x80\x83", digest},  // Unicode white space at the end is dropped
      {upper + "  a.zip\n", kChecksumOtherFile},
      {digest + " *a.zip\n", kChecksumMalformed},
      {digest + "a.zip", kChecksumMalformed},
      {digest + "  A.zip", kChecksumOtherFile},
      {digest + "  dir/a.zip", kChecksumOtherFile},
      {digest + "  *a.zip", kChecksumOtherFile},
      {digest + "  a.zip extra", kChecksumOtherFile},
      {" " + digest + "  a.zip", kChecksumOtherFile},
      {std::string(63, 'a') + "  a.zip", kChecksumOtherFile},
      {digest.substr(0, 63) + "g  a.zip", kChecksumOtherFile},
      {"\xFF\xFE", kChecksumNotText},
  };
  for (const Case& c : cases) {
    // The bytes are a temporary that is gone after this statement. That is fine because the result
    // holds its own copy of the digest.
    const auto read = published_digest(bytes_of(c.text), "a.zip");
    EXPECT_EQ(read ? *read : read.error().message(), c.result) << c.text;
  }
}

TEST(ReleaseSignature, PassesOnlyTheKeysSignatureOfTheSameBytes) {
  const https_testkit::ReleaseSigner signer;
  const https_testkit::ReleaseSigner other;
  const auto checksum = bytes_of(std::string(64, 'a') + "  a.zip\n");
  const auto signature = signer.sign(checksum);
  const std::string key = signer.public_key_hex();
  // The untouched set has to pass first; otherwise the refusals below would prove nothing about
  // the one thing each case changes.
  EXPECT_TRUE(verify_release_signature(checksum, signature, key));

  auto changed = checksum;
  changed[0] = 'b';
  auto flipped = signature;
  // Flips a single bit, keeping the length, so the refusal comes from the verification itself and
  // not from the size check.
  flipped[10] ^= 1;
  struct Case {
    const char* what;
    std::vector<std::uint8_t> message;
    std::vector<std::uint8_t> signature;
    std::string key;
    std::string_view sentence;
  };
  // The key is checked before the signature. Dropping two digits leaves 62, which fails on length,
  // while "zz" restores the 64 and so reaches the digit check. The short signature is one byte
  // under the 64 of Ed25519.
  const std::vector<Case> cases = {
      {"other bytes", changed, signature, key, kBadSignature},
      {"flipped bit", checksum, flipped, key, kBadSignature},
      {"other key", checksum, signature, other.public_key_hex(), kBadSignature},
      {"short signature", checksum, {signature.begin(), signature.begin() + 63}, key, kBadSignature},
      {"empty signature", checksum, {}, key, kBadSignature},
      {"no key", checksum, signature, "", kNoSigningKey},
      {"short key", checksum, signature, key.substr(2), kBadSigningKey},
      {"not hexadecimal", checksum, signature, "zz" + key.substr(2), kBadSigningKey},
  };
  for (const Case& c : cases) {
    const auto checked = verify_release_signature(c.message, c.signature, c.key);
    // Stops the test here, because reading the error of a result that holds none is undefined.
    ASSERT_FALSE(checked) << c.what;
    EXPECT_EQ(checked.error().message(), c.sentence) << c.what;
  }
}

}  // namespace
}  // namespace zk::update_net
