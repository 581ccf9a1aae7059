// The checked walk and the direct lookups of the front-end resource tree. Offsets are 31-bit values
// from the tree; every sum is taken in 64 bits and every read goes through the checked readers, so
// nothing outside the resources is ever touched.
#include "zk/frontend_menu/resource_directory.h"

#include <fmt/format.h>

#include <algorithm>
#include <set>

#include "resource_failure.h"
#include "zk/base/try.h"
#include "zk/formats/menu_resource_fields.h"
#include "zk/frontend_menu/resource_text.h"

namespace zk::frontend_menu {

using detail::fail;

namespace {

using formats::read_resource_u16;
using formats::read_resource_u32;
using formats::resource_range;

// Reads a resource tree of three levels, type, number and language, whose leaves lead to payload
// bytes. list_frontend_resources walks one type in full through read_resource_directory, which
// checks keys, cycles and running totals, while the direct lookups follow a single path and check
// just what they read on it. Both turn a leaf's address into an offset by subtracting the image's
// resource_rva. Results are ranges within image.resources, so those bytes must outlive them. An
// empty optional means not found, and an error means a broken tree or, in some lookups, a missing
// part that was required.
constexpr std::uint32_t kHighBit = 0x80000000U;
// The top bit of an entry's first word marks a name rather than a number, and that of its second
// word a subdirectory rather than a leaf. The remaining 31 bits are the offset.
constexpr std::uint32_t kLowBits = 0x7FFFFFFFU;
constexpr std::uint64_t kNamedCountField = 12;
constexpr std::uint64_t kNumberedCountField = 14;

constexpr std::string_view kMalformedTree = "Duplicate, cyclic or malformed frontend resource tree.";
constexpr std::string_view kAmbiguousLookup = "Ambiguous or malformed original frontend resource tree.";
constexpr std::string_view kResourcePrecedes = "Frontend resource precedes its resource section.";

bool contains(std::span<const std::uint32_t> offsets, std::uint32_t offset) {
  return std::ranges::find(offsets, offset) != offsets.end();
}

// The named and numbered counts of the directory header at `offset`.
struct DirectoryCounts {
  std::uint16_t named = 0;
  std::uint16_t numbered = 0;
  // Widened before adding, so two full counts give 131070 instead of wrapping at 16 bits.
  [[nodiscard]] std::uint32_t total() const noexcept { return std::uint32_t{named} + numbered; }
};

std::expected<DirectoryCounts, TextError> read_counts(base::Bytes resources, std::uint64_t offset) {
  const base::Bytes header = ZK_TRY(resource_range(resources, offset, kResourceDirectoryHeaderBytes));
  return DirectoryCounts{base::read_u16_le(header, kNamedCountField),
                         base::read_u16_le(header, kNumberedCountField)};
}

// A name is a 16-bit length in units followed by that many units, so a length of 5 spans 2 + 10
// bytes.
std::expected<ResourceKey, TextError> read_name(base::Bytes resources, std::uint32_t offset,
                                                WalkTotals& totals) {
  const std::uint16_t count = ZK_TRY(read_resource_u16(resources, offset));
  // Charged before the units are read, and again for each entry that points at the same name, so
  // sharing one long name does not get round the total.
  totals.name_units += count;
  if (totals.name_units > kMaxWalkNameUnits) return fail("Frontend resource names exceed their total bound.");
  if (count == 0 || count > kMaxResourceNameUnits) return fail("Frontend resource name exceeds its bound.");
  const base::Bytes units = ZK_TRY(resource_range(resources, std::uint64_t{offset} + 2, 2U * count));
  auto text = decode_resource_utf16(units);
  if (!text) {
    return fail(text.error() == Utf16Fault::UnpairedSurrogate
                    ? "Frontend resource name contains invalid UTF16."
                    : "Frontend resource name has an embedded terminator.");
  }
  return ResourceKey::name(std::move(*text));
}

}  // namespace

// Reads one directory into entries in table order. The offsets in ancestors are the directories
// above this one, and expect_subdirectories fixes what all children here must be, so a level that
// mixes leaves and subdirectories is refused.
std::expected<std::vector<ResourceDirEntry>, TextError> read_resource_directory(
    base::Bytes resources, std::uint32_t offset, bool expect_subdirectories,
    std::span<const std::uint32_t> ancestors, WalkTotals& totals) {
  if (contains(ancestors, offset)) return fail("Cyclic frontend resource directory.");
  const DirectoryCounts counts = ZK_TRY(read_counts(resources, offset));
  if (counts.total() > kMaxResourceDirectoryEntries)
    return fail("Frontend resource directory exceeds its entry bound.");
  // The total runs across the whole walk, so a directory reached by two routes is counted twice.
  totals.entries += counts.total();
  if (totals.entries > kMaxWalkEntries) return fail("Frontend resource tree exceeds its total entry bound.");
  // This one range check covers the full table, which lets the loop read its words without further
  // checks.
  const base::Bytes table =
      ZK_TRY(resource_range(resources, std::uint64_t{offset} + kResourceDirectoryHeaderBytes,
                            std::uint64_t{kResourceDirectoryEntryBytes} * counts.total()));

  std::vector<ResourceDirEntry> entries;
  entries.reserve(counts.total());
  std::set<ResourceKey> seen;
  for (std::uint32_t i = 0; i < counts.total(); ++i) {
    const std::uint32_t name_field = base::read_u32_le(table, kResourceDirectoryEntryBytes * i);
    const std::uint32_t child_field = base::read_u32_le(table, kResourceDirectoryEntryBytes * i + 4);
    ResourceKey key;
    if ((name_field & kHighBit) != 0) {
      // Named entries must fill the front of the table. With 2 named entries, 0 and 1 need the top
      // bit set, and those from 2 on must be plain numbers up to 65535.
      if (i >= counts.named) return fail("Malformed named frontend resource partition.");
      key = ZK_TRY(read_name(resources, name_field & kLowBits, totals));
    } else {
      if (i < counts.named || name_field > 0xFFFF) return fail("Invalid frontend resource ID or LANGID.");
      key = ResourceKey::id(static_cast<std::uint16_t>(name_field));
    }
    const bool is_subdirectory = (child_field & kHighBit) != 0;
    const std::uint32_t child = child_field & kLowBits;
    // The insert takes a copy, because the key is moved into the result afterwards. The
    // directory's own offset is not among its ancestors, so a child that points back at it needs
    // the separate test. Two siblings may share a child; the running totals limit what that costs.
    if (!seen.insert(key).second || is_subdirectory != expect_subdirectories || child == offset ||
        contains(ancestors, child))
      return fail(kMalformedTree);
    entries.push_back(ResourceDirEntry{std::move(key), child});
  }
  return entries;
}

// Lists each language of each number under one type, in table order. The root is checked in full,
// but the subtrees of other types are not entered.
std::expected<std::vector<ListedResource>, TextError> list_frontend_resources(const FrontendImage& image,
                                                                              const ResourceKey& type) {
  const base::Bytes resources = image.resources;
  WalkTotals totals;
  const std::vector<ResourceDirEntry> root = ZK_TRY(read_resource_directory(resources, 0, true, {}, totals));
  const auto chosen = std::ranges::find_if(root, [&](const ResourceDirEntry& e) { return e.key == type; });
  // A type that is absent gives an empty list, not an error.
  if (chosen == root.end()) return std::vector<ListedResource>{};

  // The root sits at offset 0, so any deeper entry that leads back to 0 is a cycle.
  const std::array<std::uint32_t, 1> type_ancestors = {0};
  const std::vector<ResourceDirEntry> listed =
      ZK_TRY(read_resource_directory(resources, chosen->child, true, type_ancestors, totals));
  // The number's own directory is left out here, since read_resource_directory compares children
  // with the offset it is given.
  const std::array<std::uint32_t, 2> language_ancestors = {0, chosen->child};
  std::vector<ListedResource> out;
  for (const ResourceDirEntry& resource : listed) {
    if (!resource.key.is_id()) return fail("Expected numbered frontend resource IDs.");
    const std::vector<ResourceDirEntry> languages =
        ZK_TRY(read_resource_directory(resources, resource.child, false, language_ancestors, totals));
    // A number with no language under it is treated as damage, unlike a missing type.
    if (languages.empty()) return fail("Frontend resource has no language leaves.");
    for (const ResourceDirEntry& language : languages) {
      if (!language.key.is_id()) return fail("Expected a numeric frontend LANGID.");
      const base::Bytes leaf = ZK_TRY(resource_range(resources, language.child, kResourceDataLeafBytes));
      const std::uint32_t rva = base::read_u32_le(leaf, 0);
      const std::uint32_t size = base::read_u32_le(leaf, 4);
      if (base::read_u32_le(leaf, 12) != 0)
        return fail("Frontend resource leaf has a nonzero reserved word.");
      // Leaves may overlap, and each is charged its full size, so the total can exceed the bytes
      // really present.
      if (totals.payload_bytes + size > kMaxWalkPayloadBytes)
        return fail("Frontend resource payloads exceed their total bound.");
      // This must come before the subtraction, which would otherwise wrap. With resource_rva
      // 0x5000, an address of 0x5120 gives start 0x120.
      if (rva < image.resource_rva) return fail(kResourcePrecedes);
      const std::uint64_t start = rva - image.resource_rva;
      if (start + size > resources.size()) return fail("Truncated original menu resource.");
      totals.payload_bytes += size;
      out.push_back(ListedResource{resources.subspan(static_cast<std::size_t>(start), size),
                                   resource.key.number(), language.key.number()});
    }
  }
  return out;
}

// Returns the distinct languages in rising order, so 1033, 1031, 1033 becomes 1031, 1033.
// load_frontend_string_tables runs a binary search on the result and depends on that order.
std::vector<std::uint16_t> frontend_languages(std::span<const ListedResource> resources) {
  std::vector<std::uint16_t> out;
  out.reserve(resources.size());
  for (const ListedResource& r : resources) out.push_back(r.language);
  std::ranges::sort(out);
  const auto repeats = std::ranges::unique(out);
  out.erase(repeats.begin(), repeats.end());
  return out;
}

// Goes through the full listing, so a fault in any dialog fails the request even when the wanted
// one is sound.
std::expected<std::optional<base::Bytes>, TextError> find_frontend_dialog(const FrontendImage& image,
                                                                          std::uint16_t number,
                                                                          std::uint16_t language) {
  const std::vector<ListedResource> dialogs =
      ZK_TRY(list_frontend_resources(image, ResourceKey::id(kDialogResourceType)));
  // Remembers that the number exists in some other language. That case is an error, while a number
  // that does not occur at all gives an empty result.
  bool numbered = false;
  for (const ListedResource& dialog : dialogs) {
    if (dialog.id != number) continue;
    if (dialog.language == language) return std::optional<base::Bytes>(dialog.payload);
    numbered = true;
  }
  if (numbered)
    return std::unexpected(
        TextError(fmt::format("Missing frontend resource {} language {}.", number, language)));
  return std::optional<base::Bytes>();
}

// Looks for one numbered entry by comparing raw first words. A named entry has its top bit set, so
// it cannot equal a 16-bit number. The order of the table is not checked.
std::expected<std::optional<std::uint32_t>, TextError> find_directory_entry(base::Bytes resources,
                                                                            std::uint32_t offset,
                                                                            std::uint32_t number,
                                                                            bool expect_subdirectory) {
  const DirectoryCounts counts = ZK_TRY(read_counts(resources, offset));
  if (counts.total() > kMaxResourceDirectoryEntries)
    return fail("Original frontend resource table exceeds its entry bound.");
  const base::Bytes table =
      ZK_TRY(resource_range(resources, std::uint64_t{offset} + kResourceDirectoryHeaderBytes,
                            std::uint64_t{kResourceDirectoryEntryBytes} * counts.total()));
  std::optional<std::uint32_t> found;
  for (std::uint32_t i = 0; i < counts.total(); ++i) {
    if (base::read_u32_le(table, kResourceDirectoryEntryBytes * i) != number) continue;
    const std::uint32_t child_field = base::read_u32_le(table, kResourceDirectoryEntryBytes * i + 4);
    // The scan goes on after a match, so a second entry with the same number is refused instead of
    // being hidden by the first. A child of the wrong sort is refused too.
    if (found || ((child_field & kHighBit) != 0) != expect_subdirectory) return fail(kAmbiguousLookup);
    found = child_field & kLowBits;
  }
  return found;
}

// Takes whichever language stands first in the table and looks at no later entry.
std::expected<std::optional<std::uint32_t>, TextError> first_language_leaf(base::Bytes resources,
                                                                           std::uint32_t offset) {
  const DirectoryCounts counts = ZK_TRY(read_counts(resources, offset));
  if (counts.total() == 0) return std::optional<std::uint32_t>();
  // The extra 4 steps over the first entry's language word to its child word.
  const std::uint32_t child_field =
      ZK_TRY(read_resource_u32(resources, std::uint64_t{offset} + kResourceDirectoryHeaderBytes + 4));
  if ((child_field & kHighBit) != 0) return fail(kAmbiguousLookup);
  // The top bit is known to be clear here, so the word is the offset without masking.
  return std::optional<std::uint32_t>(child_field);
}

// Turns a leaf into its payload range. Just the address and size are read, so the reserved word
// that the full walk checks plays no part here. A caller passes its own sentence for an address
// below the section.
std::expected<base::Bytes, TextError> resolve_data_entry(const FrontendImage& image, std::uint32_t offset,
                                                         std::string_view precedes_message) {
  const base::Bytes words = ZK_TRY(resource_range(image.resources, offset, 8));
  const std::uint32_t rva = base::read_u32_le(words, 0);
  const std::uint32_t size = base::read_u32_le(words, 4);
  if (rva < image.resource_rva) return fail(precedes_message);
  const std::uint64_t start = rva - image.resource_rva;
  // A payload may end exactly at the end of the resources, and a size of 0 gives an empty range.
  if (start + size > image.resources.size()) return fail("Truncated original menu resource.");
  return image.resources.subspan(static_cast<std::size_t>(start), size);
}

// Follows number and then language below a type directory that the caller has already found. A
// missing number gives an empty result, but a number that lacks the language is an error.
std::expected<std::optional<base::Bytes>, TextError> find_resource_leaf(const FrontendImage& image,
                                                                        std::uint32_t type_directory,
                                                                        std::uint16_t number,
                                                                        std::uint16_t language,
                                                                        std::string_view precedes_message) {
  const std::optional<std::uint32_t> resource =
      ZK_TRY(find_directory_entry(image.resources, type_directory, number, true));
  if (!resource) return std::optional<base::Bytes>();
  const std::optional<std::uint32_t> leaf =
      ZK_TRY(find_directory_entry(image.resources, *resource, language, false));
  if (!leaf)
    return std::unexpected(TextError(fmt::format("Missing original frontend resource {}.", language)));
  return std::optional<base::Bytes>(ZK_TRY(resolve_data_entry(image, *leaf, precedes_message)));
}

std::expected<std::optional<base::Bytes>, TextError> find_menu_bitmap(const FrontendImage& image,
                                                                      std::uint16_t number) {
  const std::optional<std::uint32_t> type =
      ZK_TRY(find_directory_entry(image.resources, 0, kBitmapResourceType, true));
  // Having no bitmaps at all is an error here, whereas a single missing number comes back empty.
  if (!type)
    return std::unexpected(
        TextError(fmt::format("Missing original frontend resource {}.", kBitmapResourceType)));
  return find_resource_leaf(image, *type, number, kDefaultFrontendLanguage,
                            "Menu bitmap precedes resources.");
}

// Follows type, number and language from the root, and a gap at any of the three gives an empty
// result. That includes a missing language, which find_resource_leaf refuses.
std::expected<std::optional<base::Bytes>, TextError> find_resource_path(const FrontendImage& image,
                                                                        std::uint16_t type,
                                                                        std::uint16_t number,
                                                                        bool exact_language,
                                                                        std::uint16_t language) {
  const std::optional<std::uint32_t> type_directory =
      ZK_TRY(find_directory_entry(image.resources, 0, type, true));
  if (!type_directory) return std::optional<base::Bytes>();
  const std::optional<std::uint32_t> resource =
      ZK_TRY(find_directory_entry(image.resources, *type_directory, number, true));
  if (!resource) return std::optional<base::Bytes>();
  // When exact_language is false the language argument is ignored.
  const std::optional<std::uint32_t> leaf =
      exact_language ? ZK_TRY(find_directory_entry(image.resources, *resource, language, false))
                     : ZK_TRY(first_language_leaf(image.resources, *resource));
  if (!leaf) return std::optional<base::Bytes>();
  return std::optional<base::Bytes>(ZK_TRY(resolve_data_entry(image, *leaf, kResourcePrecedes)));
}

// Finds a type by name instead of number. The name is given as raw little-endian UTF-16 bytes and
// compared byte for byte, so case matters.
std::expected<std::optional<base::Bytes>, TextError> find_named_type_resource(const FrontendImage& image,
                                                                              base::Bytes name,
                                                                              std::uint16_t number) {
  const base::Bytes resources = image.resources;
  // The named count occupies bytes 12 and 13, so 14 bytes are enough to read it.
  if (resources.size() < 14) return fail("Truncated original menu resource.");
  const std::uint16_t named = base::read_u16_le(resources, kNamedCountField);
  if (named > kMaxResourceDirectoryEntries) return fail("Original resource names exceed their bound.");
  // Named entries come first, so the range stops before the numbered ones, which are not looked
  // at.
  const base::Bytes table = ZK_TRY(resource_range(resources, kResourceDirectoryHeaderBytes,
                                                  std::uint64_t{kResourceDirectoryEntryBytes} * named));
  std::optional<std::uint32_t> found;
  for (std::uint32_t i = 0; i < named; ++i) {
    const std::uint32_t name_field = base::read_u32_le(table, kResourceDirectoryEntryBytes * i);
    const std::uint32_t child_field = base::read_u32_le(table, kResourceDirectoryEntryBytes * i + 4);
    if ((name_field & kHighBit) == 0) return fail("Malformed original named resource.");
    const std::uint32_t at = name_field & kLowBits;
    const std::uint16_t count = ZK_TRY(read_resource_u16(resources, at));
    if (count > kMaxResourceNameUnits) return fail("Original resource name exceeds its bound.");
    const base::Bytes units = ZK_TRY(resource_range(resources, std::uint64_t{at} + 2, 2U * count));
    // Names that do not match have still been bounds-checked above, so a broken one fails the
    // lookup wherever it stands.
    if (!std::ranges::equal(units, name)) continue;
    // The type must lead to a directory of numbers, and a second entry with the same name is
    // refused.
    if (found || (child_field & kHighBit) == 0) return fail("Ambiguous original default scheme resource.");
    found = child_field & kLowBits;
  }
  if (!found) return std::optional<base::Bytes>();
  return find_resource_leaf(image, *found, number, kDefaultFrontendLanguage,
                            "Default scheme precedes resources.");
}

// Gives one slot for each requested number, in the same order and with repeats kept. It follows
// direct paths, so faults in dialogs that were not asked for can go unnoticed, unlike in
// find_frontend_dialog.
std::expected<std::vector<std::optional<base::Bytes>>, TextError> lookup_frontend_dialogs(
    const FrontendImage& image, std::span<const std::uint16_t> numbers) {
  std::vector<std::optional<base::Bytes>> out;
  out.reserve(numbers.size());
  // Each number is looked up on its own and the lookups have no effects, so returning the first
  // failure met in list order is the same as collecting every result and then picking it.
  for (const std::uint16_t number : numbers) {
    const std::optional<std::uint32_t> type =
        ZK_TRY(find_directory_entry(image.resources, 0, kDialogResourceType, true));
    if (!type) {
      // The empty slot keeps later results lined up with their numbers.
      out.emplace_back();
      continue;
    }
    out.push_back(ZK_TRY(find_resource_leaf(image, *type, number, kDefaultFrontendLanguage,
                                            "Frontend dialog precedes resources.")));
  }
  return out;
}

}  // namespace zk::frontend_menu
