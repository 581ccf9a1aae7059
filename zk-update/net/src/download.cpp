// The latest-release lookup and the downloads. A verified download fetches the checksum file and its
// signature first and trusts the digest only after the signature has passed; the asset itself is
// requested only then, and handed back only when its digest matches.
#include <utility>

#include "http_client.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/update_net/download.h"

namespace zk::update_net {
namespace {

// Names the host of the address first asked for, so a failure after a redirect to another host is
// still reported under the original one.
base::TextError reach(std::string_view address, std::string_view reason) {
  return base::TextError(reach_error(address, reason));
}

}  // namespace

std::expected<std::optional<ReleaseVersion>, base::TextError> lookup_latest_release(
    const UpdateSource& source) {
  const std::string address = latest_release_url(source);
  // With a redirect limit of 0 the redirect itself comes back as the answer, and its location
  // names the release. The byte limit of 0 is never consulted, because a head-only request ends
  // before the length check.
  const auto answer = http_get(
      {.source = &source, .address = address, .redirect_limit = 0, .byte_limit = 0, .head_only = true});
  if (!answer) return std::unexpected(reach(address, answer.error()));
  const long status = answer->status;
  // An empty optional is a success that names no release, distinct from the failure sentences
  // below.
  if (status == 200 || status == 404) return std::optional<ReleaseVersion>();
  if (status >= 300 && status <= 399) {
    // Checked here because release_from_location returns nothing for an unusable location too,
    // which would pass for "no release".
    if (!answer->location || !is_usable_location(*answer->location)) {
      return std::unexpected(reach(address, "a redirect without a location"));
    }
    // A location ending in "/releases/tag/v1.4.0" gives 1.4.0; one without a readable tag gives
    // nothing, not a failure.
    return release_from_location(*answer->location);
  }
  return std::unexpected(reach(address, "HTTP " + std::to_string(status)));
}

std::expected<std::vector<std::uint8_t>, base::TextError> download_release_file(const UpdateSource& source,
                                                                                const std::string& address,
                                                                                std::uint64_t byte_limit,
                                                                                ProgressReporter progress) {
  auto answer = http_get({.source = &source,
                          .address = address,
                          .redirect_limit = kDownloadRedirectLimit,
                          .byte_limit = byte_limit,
                          .progress = progress});
  if (!answer) return std::unexpected(reach(address, answer.error()));
  // http_get succeeds with any final status and an empty body, so without this test a 404 would be
  // returned as an empty file.
  if (answer->status != 200) return std::unexpected(reach(address, "HTTP " + std::to_string(answer->status)));
  return std::move(answer->body);
}

std::expected<std::vector<std::uint8_t>, base::TextError> download_verified_asset(
    const UpdateSource& source, const ReleaseVersion& version, std::string_view asset,
    ProgressReporter progress) {
  // Without a key nothing could vouch for the checksum file, so nothing is fetched.
  if (source.signing_key.empty()) return std::unexpected(base::TextError(kNoSigningKey));
  const std::string address = release_asset_url(source, version, asset);
  const auto checksum =
      ZK_TRY(download_release_file(source, address + ".sha256", kChecksumFileLimit, ignore_progress));
  // Both small files are fetched with ignore_progress, so the caller's reporter counts the asset's
  // bytes alone.
  const auto signature =
      ZK_TRY(download_release_file(source, address + ".sha256.sig", kSignatureFileLimit, ignore_progress));
  ZK_TRY(verify_release_signature(checksum, signature, source.signing_key));
  // The name is matched as well, so a correctly signed checksum file of another asset is refused.
  const std::string digest = ZK_TRY(published_digest(checksum, asset));
  // The reporter can reach the full total here and the call still fail on the digest below.
  auto bytes = ZK_TRY(download_release_file(source, address, kAssetLimit, progress));
  // Both sides are lower-case hexadecimal, so plain text comparison is exact.
  if (base::lower_hex_digest(base::sha256(bytes)) != digest) {
    return std::unexpected(base::TextError(kDigestMismatch));
  }
  return bytes;
}

}  // namespace zk::update_net
