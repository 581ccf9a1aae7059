// What every part of the updater stands on: the release version with its text form and order, the
// source of releases, the one sentence of every network failure, and the pure checks of what a
// release publishes (the tag a latest-release redirect names, the checksum file and the signature
// that vouches for it). Nothing here touches the network.
#pragma once

#include <chrono>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::update_net {

struct ReleaseVersion {
  std::uint32_t major = 0;
  std::uint32_t minor = 0;
  std::uint32_t patch = 0;
  friend auto operator<=>(const ReleaseVersion&, const ReleaseVersion&) = default;
};

// "1.2.3" or "v1.2.3": three decimal numbers without sign or leading zero, each within 32 bits.
[[nodiscard]] std::optional<ReleaseVersion> parse_release_version(std::string_view text);
// "1.2.3".
[[nodiscard]] std::string release_version_text(const ReleaseVersion& version);
// Whether `release` is strictly newer than `running`.
[[nodiscard]] bool is_newer_release(const ReleaseVersion& release, const ReleaseVersion& running) noexcept;

// The time-outs of every request: to connect, to receive the response head, to receive the body.
struct HttpTimeouts {
  std::chrono::milliseconds connect{15'000};
  std::chrono::milliseconds head{30'000};
  std::chrono::milliseconds body{600'000};
};

// Where releases live, how the program introduces itself and how it trusts what it gets.
struct UpdateSource {
  std::string base_address;  // "https://host[:port]", no trailing "/"
  std::string repository;    // "owner/name"
  std::string user_agent;    // "Pelmora/{version}"
  // The release signing key: 64 hexadecimal digits of an Ed25519 public key; empty when none is set.
  std::string signing_key;
  // Certificates to trust instead of the system's; empty for the system's store.
  std::string ca_file;
  HttpTimeouts timeouts{};
};

// The release host and repository a build uses unless the settings name others.
[[nodiscard]] std::string_view default_base_address() noexcept;
[[nodiscard]] std::string_view default_repository() noexcept;

// Every trailing "/" of the base address is removed; the user agent is "Pelmora/{version_text}".
[[nodiscard]] UpdateSource update_source_new(std::string_view base_address, std::string_view repository,
                                             std::string_view version_text);
// `update_source_new` with the build's base address and repository.
[[nodiscard]] UpdateSource default_update_source(std::string_view version_text);

// "{base_address}/{repository}/releases/tag/v{version}".
[[nodiscard]] std::string release_page_url(const UpdateSource& source, const ReleaseVersion& version);
// "{base_address}/{repository}/releases/latest".
[[nodiscard]] std::string latest_release_url(const UpdateSource& source);
// "{base_address}/{repository}/releases/download/v{version}/{asset}".
[[nodiscard]] std::string release_asset_url(const UpdateSource& source, const ReleaseVersion& version,
                                            std::string_view asset);

// The host of a request address: the third of its "/"-separated parts (see the function for the rest).
[[nodiscard]] std::string_view request_host(std::string_view address);
// "Could not reach {host}: {reason}".
[[nodiscard]] std::string reach_error(std::string_view address, std::string_view reason);

// The version a latest-release redirect names: the text after the last "/releases/tag/", when it
// parses. A location with a byte other than tab or visible ASCII counts as missing (nothing).
[[nodiscard]] std::optional<ReleaseVersion> release_from_location(std::string_view location);
// Whether a location header value is usable at all.
[[nodiscard]] bool is_usable_location(std::string_view location) noexcept;

// The published digest (64 lower-case hexadecimal digits) of a checksum file that describes
// `asset_name`: "{digest}  {name}", optionally followed by a line end.
[[nodiscard]] std::expected<std::string, base::TextError> published_digest(base::Bytes checksum_file,
                                                                           std::string_view asset_name);

// The bytes of an Ed25519 signature file and the length it must have.
inline constexpr std::size_t kReleaseSignatureBytes = 64;

// Checks that `signature` is the release key's Ed25519 signature of the checksum file's bytes.
[[nodiscard]] std::expected<void, base::TextError> verify_release_signature(base::Bytes checksum_file,
                                                                            base::Bytes signature,
                                                                            std::string_view signing_key);

// The fixed sentences of the checks above.
inline constexpr std::string_view kNoSigningKey = "Updates can't be verified: no release signing key is set.";
inline constexpr std::string_view kBadSigningKey = "The release signing key setting is not a valid key.";
inline constexpr std::string_view kBadSignature = "The release signature does not match its checksum file.";
inline constexpr std::string_view kChecksumNotText = "The checksum file is not text.";
inline constexpr std::string_view kChecksumMalformed = "The checksum file is malformed.";
inline constexpr std::string_view kChecksumOtherFile = "The checksum file does not describe this download.";
inline constexpr std::string_view kDigestMismatch = "The download does not match its published checksum.";

}  // namespace zk::update_net
