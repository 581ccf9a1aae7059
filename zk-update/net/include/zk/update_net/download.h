// The updater's requests over HTTPS: the latest-release lookup, one bounded download with progress
// reports, and the verified download of a release asset, whose checksum file must carry the release
// key's signature and whose digest must match it before a byte of the asset is handed back. Each
// call blocks its thread for its requests and runs only on an update worker.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/update_net/release.h"

namespace zk::update_net {

// Called after every chunk with the bytes received so far and the announced total (0 and false
// when the response announced none).
struct ProgressReporter {
  void* context = nullptr;
  void (*report)(void* context, std::uint64_t received, bool total_known, std::uint64_t total) = nullptr;
};
// A reporter that does nothing.
inline constexpr ProgressReporter ignore_progress{};

// The limits of the downloads.
inline constexpr std::uint64_t kChecksumFileLimit = 1'024;
inline constexpr std::uint64_t kSignatureFileLimit = 1'024;
inline constexpr std::uint64_t kAssetLimit = 268'435'456;
// Redirects followed by a download; the lookup follows none.
inline constexpr int kDownloadRedirectLimit = 10;

// The newest published release, nothing when the service names none, or the failure sentence.
[[nodiscard]] std::expected<std::optional<ReleaseVersion>, base::TextError> lookup_latest_release(
    const UpdateSource& source);

// One GET of `address` within `byte_limit` bytes, through the source's agent settings (user agent,
// certificates, time-outs).
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> download_release_file(
    const UpdateSource& source, const std::string& address, std::uint64_t byte_limit,
    ProgressReporter progress);

// The named asset of a release, after its checksum file has passed the release key's signature
// ("{asset}.sha256.sig") and the asset's digest has matched the checksum file.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> download_verified_asset(
    const UpdateSource& source, const ReleaseVersion& version, std::string_view asset,
    ProgressReporter progress);

}  // namespace zk::update_net
