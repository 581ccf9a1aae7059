// Versions, addresses and the failure sentence of the release lookup, and the check of a release's
// checksum file. The build's release host and repository come from the build settings
// (ZK_UPDATE_BASE_ADDRESS and ZK_UPDATE_REPOSITORY).
#include "zk/update_net/release.h"

#include <array>
#include <charconv>

#include "zk/base/byte_text.h"
#include "zk/base/decimal_seed.h"
#include "zk/base/utf8.h"

#ifndef ZK_UPDATE_BASE_ADDRESS
#error "the build sets ZK_UPDATE_BASE_ADDRESS"
#endif
#ifndef ZK_UPDATE_REPOSITORY
#error "the build sets ZK_UPDATE_REPOSITORY"
#endif

namespace zk::update_net {
namespace {

// Reads one number of a version. An empty part and a leading zero are refused before the
// conversion, so "0" passes while "" and "02" do not, and each accepted value has exactly one
// spelling.
std::optional<std::uint32_t> parse_part(std::string_view part) {
  if (part.empty() || (part.size() > 1 && part.front() == '0')) return std::nullopt;
  for (const char c : part) {
    if (c < '0' || c > '9') return std::nullopt;
  }
  std::uint32_t value = 0;
  const auto [end, error] = std::from_chars(part.data(), part.data() + part.size(), value);
  // A number past 32 bits makes from_chars report an error instead of wrapping: 4294967295 is
  // read, 4294967296 refuses the whole version.
  if (error != std::errc() || end != part.data() + part.size()) return std::nullopt;
  return value;
}

// Drops the white space at the end of well-formed UTF-8 text.
std::string_view trim_trailing_space(std::string_view text) {
  while (!text.empty()) {
    // Steps back over continuation bytes (10xxxxxx) to the lead byte of the last character. Lead
    // byte and length are trusted from here on, which is why published_digest checks the UTF-8
    // before it calls this.
    std::size_t start = text.size() - 1;
    while (start > 0 && (static_cast<unsigned char>(text[start]) & 0xC0) == 0x80) --start;
    const auto lead = static_cast<unsigned char>(text[start]);
    char32_t c = lead;
    if (lead >= 0xC0) {
      const std::size_t length = text.size() - start;
      // Keeps the payload bits of the lead byte, then appends six bits per continuation byte. For
      // E2 80 83 the mask 0x0F leaves 2, the next byte gives 0x80 and the last one 0x2003, an em
      // space.
      c = lead & (lead >= 0xF0 ? 0x07 : lead >= 0xE0 ? 0x0F : 0x1F);
      for (std::size_t i = 1; i < length; ++i)
        c = (c << 6) | (static_cast<unsigned char>(text[start + i]) & 0x3F);
    }
    if (!base::is_unicode_white_space(c)) break;
    text.remove_suffix(text.size() - start);
  }
  return text;
}

// Upper-case digits are refused rather than folded, so a digest has one accepted spelling.
bool is_lower_hex_digest(std::string_view text) {
  if (text.size() != 64) return false;
  for (const char c : text) {
    if (!((c >= '0' && c <= '9') || (c >= 'a' && c <= 'f'))) return false;
  }
  return true;
}

}  // namespace

std::optional<ReleaseVersion> parse_release_version(std::string_view text) {
  if (text.starts_with('v')) text.remove_prefix(1);
  std::array<std::uint32_t, 3> parts{};
  for (std::size_t i = 0; i < parts.size(); ++i) {
    const std::size_t dot = text.find('.');
    const bool last = i + 1 == parts.size();
    if (last != (dot == std::string_view::npos)) return std::nullopt;
    const auto value = parse_part(text.substr(0, dot));
    if (!value) return std::nullopt;
    parts[i] = *value;
    if (!last) text.remove_prefix(dot + 1);
  }
  return ReleaseVersion{parts[0], parts[1], parts[2]};
}

std::string release_version_text(const ReleaseVersion& version) {
  return std::to_string(version.major) + "." + std::to_string(version.minor) + "." +
         std::to_string(version.patch);
}

// An equal version is not newer, so the running release is never offered to itself.
bool is_newer_release(const ReleaseVersion& release, const ReleaseVersion& running) noexcept {
  return release > running;
}

std::string_view default_base_address() noexcept {
  return ZK_UPDATE_BASE_ADDRESS;
}
std::string_view default_repository() noexcept {
  return ZK_UPDATE_REPOSITORY;
}

// The address builders below put their own slash after the base address, so a slash kept here
// would double it.
UpdateSource update_source_new(std::string_view base_address, std::string_view repository,
                               std::string_view version_text) {
  while (base_address.ends_with('/')) base_address.remove_suffix(1);
  UpdateSource source;
  source.base_address = std::string(base_address);
  source.repository = std::string(repository);
  source.user_agent = "Pelmora/" + std::string(version_text);
  return source;
}

UpdateSource default_update_source(std::string_view version_text) {
  return update_source_new(default_base_address(), default_repository(), version_text);
}

// The "v" is always written, even if the tag that was parsed had none, because
// parse_release_version drops it.
std::string release_page_url(const UpdateSource& source, const ReleaseVersion& version) {
  return source.base_address + "/" + source.repository + "/releases/tag/v" + release_version_text(version);
}

std::string latest_release_url(const UpdateSource& source) {
  return source.base_address + "/" + source.repository + "/releases/latest";
}

std::string release_asset_url(const UpdateSource& source, const ReleaseVersion& version,
                              std::string_view asset) {
  return source.base_address + "/" + source.repository + "/releases/download/v" +
         release_version_text(version) + "/" + std::string(asset);
}

std::string_view request_host(std::string_view address) {
  // "https://host/path": the scheme with its colon, an empty part, then the host.
  const std::size_t first = address.find('/');
  if (first == std::string_view::npos) return address;
  const std::size_t second = address.find('/', first + 1);
  if (second == std::string_view::npos) return address;
  const std::size_t third = address.find('/', second + 1);
  return address.substr(second + 1, third == std::string_view::npos ? address.npos : third - second - 1);
}

std::string reach_error(std::string_view address, std::string_view reason) {
  return "Could not reach " + std::string(request_host(address)) + ": " + std::string(reason);
}

// Allows printable ASCII and the tab. An empty location passes too; release_from_location then
// finds no tag in it.
bool is_usable_location(std::string_view location) noexcept {
  for (const char c : location) {
    const auto byte = static_cast<unsigned char>(c);
    if (byte != '\t' && (byte < 32 || byte > 126)) return false;
  }
  return true;
}

std::optional<ReleaseVersion> release_from_location(std::string_view location) {
  if (!is_usable_location(location)) return std::nullopt;
  constexpr std::string_view kTag = "/releases/tag/";
  const std::size_t at = location.rfind(kTag);
  if (at == std::string_view::npos) return std::nullopt;
  // All the text after the last tag folder has to be a version, so a trailing slash or a query
  // yields no release.
  return parse_release_version(location.substr(at + kTag.size()));
}

std::expected<std::string, base::TextError> published_digest(base::Bytes checksum_file,
                                                             std::string_view asset_name) {
  if (!base::is_utf8(checksum_file)) return std::unexpected(base::TextError(kChecksumNotText));
  const std::string_view text = trim_trailing_space(base::bytes_text(checksum_file));
  const std::size_t gap = text.find("  ");
  if (gap == std::string_view::npos) return std::unexpected(base::TextError(kChecksumMalformed));
  const std::string_view digest = text.substr(0, gap);
  // The name must match to the last byte, which ties the digest to this asset: a second line, a
  // folder before the name or any other text after the gap is refused.
  if (!is_lower_hex_digest(digest) || text.substr(gap + 2) != asset_name) {
    return std::unexpected(base::TextError(kChecksumOtherFile));
  }
  return std::string(digest);
}

}  // namespace zk::update_net
