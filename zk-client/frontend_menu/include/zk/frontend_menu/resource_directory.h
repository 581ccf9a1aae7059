// The resource tree of the front-end executable: a root of resource types, under each type its
// resources, under each resource its languages, and under each language a data leaf that points
// at the payload. Two kinds of access with different checks and different sentences: the checked
// walk lists every leaf of one type after checking every directory on its way; the direct lookups
// follow one path of numbers and read only the entries they need. Payloads are views into the
// executable's bytes, which the caller keeps alive.
#pragma once

#include <array>
#include <compare>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <variant>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/formats/pe32.h"

namespace zk::frontend_menu {

using base::TextError;
using formats::FrontendImage;

// Every fixed lookup asks for English (United Kingdom).
inline constexpr std::uint16_t kDefaultFrontendLanguage = 2057;

inline constexpr std::uint16_t kBitmapResourceType = 2;
inline constexpr std::uint16_t kIconResourceType = 3;
inline constexpr std::uint16_t kDialogResourceType = 5;
inline constexpr std::uint16_t kStringResourceType = 6;
inline constexpr std::uint16_t kIconGroupResourceType = 14;

inline constexpr std::size_t kResourceDirectoryHeaderBytes = 16;
inline constexpr std::size_t kResourceDirectoryEntryBytes = 8;
inline constexpr std::size_t kResourceDataLeafBytes = 16;
inline constexpr std::size_t kMaxResourceDirectoryEntries = 4096;
inline constexpr std::size_t kMaxResourceNameUnits = 256;
inline constexpr std::uint64_t kMaxWalkEntries = 65536;
inline constexpr std::uint64_t kMaxWalkNameUnits = 65536;
inline constexpr std::uint64_t kMaxWalkPayloadBytes = 8388608;

// The key of a directory entry: a 16-bit number or a decoded name. Every number orders before every
// name, numbers by value, names by their UTF-8 bytes; the order serves only to find duplicates.
struct ResourceKey {
  std::variant<std::uint16_t, std::string> value;

  [[nodiscard]] static ResourceKey id(std::uint16_t number) { return ResourceKey{number}; }
  [[nodiscard]] static ResourceKey name(std::string text) { return ResourceKey{std::move(text)}; }
  [[nodiscard]] bool is_id() const noexcept { return value.index() == 0; }
  [[nodiscard]] std::uint16_t number() const noexcept { return std::get<0>(value); }

  friend bool operator==(const ResourceKey&, const ResourceKey&) = default;
  friend std::strong_ordering operator<=>(const ResourceKey& a, const ResourceKey& b) {
    return a.value <=> b.value;
  }
};

struct ResourceDirEntry {
  ResourceKey key;
  std::uint32_t child = 0;  // bits 0 to 30 of the child field
};

// One leaf of a listing.
struct ListedResource {
  base::Bytes payload;
  std::uint16_t id = 0;
  std::uint16_t language = 0;
};

// The totals one listing shares across every directory it reads.
struct WalkTotals {
  std::uint64_t entries = 0;
  std::uint64_t name_units = 0;
  std::uint64_t payload_bytes = 0;
};

// Checked walk.
[[nodiscard]] std::expected<std::vector<ResourceDirEntry>, TextError> read_resource_directory(
    base::Bytes resources, std::uint32_t offset, bool expect_subdirectories,
    std::span<const std::uint32_t> ancestors, WalkTotals& totals);
// Every leaf of one type, in tree order; an absent type gives an empty list.
[[nodiscard]] std::expected<std::vector<ListedResource>, TextError> list_frontend_resources(
    const FrontendImage& image, const ResourceKey& type);
// The distinct languages of a listing, ascending.
[[nodiscard]] std::vector<std::uint16_t> frontend_languages(std::span<const ListedResource> resources);
[[nodiscard]] std::expected<std::optional<base::Bytes>, TextError> find_frontend_dialog(
    const FrontendImage& image, std::uint16_t number, std::uint16_t language);

// Direct lookups.
[[nodiscard]] std::expected<std::optional<std::uint32_t>, TextError> find_directory_entry(
    base::Bytes resources, std::uint32_t offset, std::uint32_t number, bool expect_subdirectory);
[[nodiscard]] std::expected<std::optional<std::uint32_t>, TextError> first_language_leaf(
    base::Bytes resources, std::uint32_t offset);
[[nodiscard]] std::expected<base::Bytes, TextError> resolve_data_entry(const FrontendImage& image,
                                                                       std::uint32_t offset,
                                                                       std::string_view precedes_message);
[[nodiscard]] std::expected<std::optional<base::Bytes>, TextError> find_resource_leaf(
    const FrontendImage& image, std::uint32_t type_directory, std::uint16_t number, std::uint16_t language,
    std::string_view precedes_message);
[[nodiscard]] std::expected<std::optional<base::Bytes>, TextError> find_menu_bitmap(
    const FrontendImage& image, std::uint16_t number);
[[nodiscard]] std::expected<std::optional<base::Bytes>, TextError> find_resource_path(
    const FrontendImage& image, std::uint16_t type, std::uint16_t number, bool exact_language,
    std::uint16_t language);
// `name` is the type's name as UTF-16LE bytes, compared byte for byte.
[[nodiscard]] std::expected<std::optional<base::Bytes>, TextError> find_named_type_resource(
    const FrontendImage& image, base::Bytes name, std::uint16_t number);
[[nodiscard]] std::expected<std::vector<std::optional<base::Bytes>>, TextError> lookup_frontend_dialogs(
    const FrontendImage& image, std::span<const std::uint16_t> numbers);

// The fixed dialog lists of the front end, in lookup order.
inline constexpr std::array<std::uint16_t, 23> kMainDialogList = {102, 154, 155, 194, 195, 198, 203, 205,
                                                                  206, 207, 208, 209, 221, 222, 243, 245,
                                                                  246, 295, 297, 302, 327, 402, 4938};
inline constexpr std::array<std::uint16_t, 3> kSecondDialogList = {149, 131, 152};
inline constexpr std::array<std::uint16_t, 5> kThirdDialogList = {139, 140, 143, 145, 288};

// The named types as the lookups take them (UTF-16LE bytes).
inline constexpr std::array<std::uint8_t, 6> kDatTypeName = {'D', 0, 'A', 0, 'T', 0};
inline constexpr std::array<std::uint8_t, 8> kWaveTypeName = {'W', 0, 'A', 0, 'V', 0, 'E', 0};
inline constexpr std::array<std::uint8_t, 10> kNamesTypeName = {'N', 0, 'A', 0, 'M', 0, 'E', 0, 'S', 0};

}  // namespace zk::frontend_menu
