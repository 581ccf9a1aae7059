// Icon faces, icon groups, the setup team strip and the editor icon section. Every field is read
// with the checked readers; the fixed sizes bound every allocation.
#include "zk/editor_icons/editor_icons.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/base/try.h"
#include "zk/formats/menu_resource_fields.h"
#include "zk/frontend_menu/indexed_dib.h"
#include "zk/frontend_menu/resource_directory.h"

namespace zk::editor_icons {
namespace {

using formats::read_resource_u16;
using formats::read_resource_u32;
using formats::resource_range;

// Reads three icon groups and one bitmap out of an executable's resources, checks them and appends
// them as one fixed-size section; a second path turns that section back into RGBA pictures. Both
// paths use the same decoders, so a picture the import accepts is one the reader accepts too. On
// import a group leads to its faces, the header check feeds the comparison with the group entry,
// and the chosen face is decoded once as a test before its stored bytes are kept. Failures come
// back as a TextError, and `output` and `position` change only once everything has passed.
constexpr std::string_view kTruncated = "Truncated original menu resource.";
constexpr std::string_view kIconPrecedes = "Frontend icon precedes its resource section.";
// The tests compare these messages character for character, so new wording here has to be repeated
// there.
constexpr std::string_view kNotIndexedDib = "Frontend icon requires an uncompressed indexed40-byte DIB.";
constexpr std::string_view kStripProfile = "Setup team icons require their complete160x16 indexed strip.";
// Four single bytes, two 16-bit fields, a 32-bit length and a 16-bit leaf number: 4 + 4 + 4 + 2 =
// 14.
constexpr std::size_t kIconGroupEntryBytes = 14;

// A std::unexpected converts to an expected of whatever value type the caller returns, so one
// helper serves functions with different results.
std::unexpected<TextError> refuse(std::string_view message) {
  return std::unexpected(TextError(message));
}

// Number and length take 2 + 4 bytes before the payload, so a 296-byte face becomes a 302-byte
// record. The reader steps by the same 6 + length.
void append_record(std::vector<std::uint8_t>& body, std::uint16_t number, base::Bytes payload) {
  base::ByteWriter out;
  out.u16_le(number).u32_le(static_cast<std::uint32_t>(payload.size())).raw(payload);
  const std::vector<std::uint8_t> record = std::move(out).take();
  body.insert(body.end(), record.begin(), record.end());
}

// The stored bytes of one icon group's selected face, after every face of the group was checked.
std::expected<base::Bytes, TextError> select_group_face(const formats::FrontendImage& image,
                                                        base::Bytes group, const EditorIconSlot& slot) {
  // Covers the three 16-bit header reads below, which have no size check of their own.
  if (group.size() < 6) return refuse(kTruncated);
  const std::uint16_t count = base::read_u16_le(group, 4);
  // The size must match the count exactly: 20 bytes for one face, 34 for two. That keeps each
  // subspan in the loop within the group.
  if (base::read_u16_le(group, 0) != 0 || base::read_u16_le(group, 2) != 1 || count == 0 || count > 2 ||
      group.size() != 6 + kIconGroupEntryBytes * count)
    return refuse("Frontend icon group is malformed or exceeds two faces.");
  std::vector<std::uint16_t> seen;
  std::optional<base::Bytes> selected;
  for (std::size_t k = 0; k < count; ++k) {
    const base::Bytes entry = group.subspan(6 + kIconGroupEntryBytes * k, kIconGroupEntryBytes);
    const std::uint8_t width = entry[0];
    const std::uint8_t height = entry[1];
    const std::uint8_t colours = entry[2];
    const std::uint16_t planes = base::read_u16_le(entry, 4);
    const std::uint16_t bits = base::read_u16_le(entry, 6);
    const std::uint32_t bytes = base::read_u32_le(entry, 8);
    const std::uint16_t icon = base::read_u16_le(entry, 12);
    // A leaf named twice is refused even when the two entries differ elsewhere; with at most two
    // faces a linear search is enough.
    if (entry[3] != 0 || std::ranges::find(seen, icon) != seen.end())
      return refuse("Frontend icon group repeats a leaf or reserved entry.");
    seen.push_back(icon);

    const std::optional<std::uint32_t> icon_type = ZK_TRY(
        frontend_menu::find_directory_entry(image.resources, 0, frontend_menu::kIconResourceType, true));
    if (!icon_type) return refuse("Frontend icon group has a missing leaf.");
    const std::optional<base::Bytes> face = ZK_TRY(frontend_menu::find_resource_leaf(
        image, *icon_type, icon, frontend_menu::kDefaultFrontendLanguage, kIconPrecedes));
    if (!face) return refuse("Frontend icon group has a missing leaf.");
    const IconHeader header = ZK_TRY(parse_icon_header(*face));
    // The entry repeats facts the leaf also holds, and both must agree. The colour count is one
    // byte, 16 for a 4-bit face and 2 for a 1-bit face, so an entry giving 0 is refused.
    if (width != header.width || height != header.height || bits != header.bit_count ||
        colours != static_cast<std::uint8_t>(header.palette_entries) || planes != 1 || bytes != face->size())
      return refuse("Frontend icon group and leaf disagree.");
    // A 1-bit face, or one of another size, has passed the checks above but is skipped here. The
    // loop goes on after a match so that a second match is noticed and the remaining entry is
    // still checked.
    if (header.width == slot.width && header.height == slot.height && header.bit_count == 4) {
      if (selected) return refuse("Frontend icon group has ambiguous colour faces.");
      selected = *face;
    }
  }
  if (!selected)
    return std::unexpected(
        TextError(fmt::format("Frontend icon {} has no supported selected colour face.", slot.number)));
  // The picture is dropped; the call is there for its pixel checks, which the header check does
  // not make. Without it a face with unsupported masked pixels would be stored and then fail when
  // the section is read.
  ZK_TRY(decode_frontend_icon(slot.number, slot.width, slot.height, *selected));
  return *selected;
}

}  // namespace

// The size checks grow with the fields read, so the kind of DIB is judged as early as possible: a
// wrong header size gives the DIB message even when the payload is also short, while 13 bytes with
// a right header size give the truncation message.
std::expected<IconHeader, TextError> parse_icon_header(base::Bytes payload) {
  if (payload.size() < 4) return refuse(kTruncated);
  if (base::read_u32_le(payload, 0) != frontend_menu::kDibHeaderBytes) return refuse(kNotIndexedDib);
  if (payload.size() < 14) return refuse(kTruncated);
  if (base::read_u16_le(payload, 12) != 1) return refuse(kNotIndexedDib);
  if (payload.size() < 20) return refuse(kTruncated);
  if (base::read_u32_le(payload, 16) != 0) return refuse(kNotIndexedDib);
  // Read as signed, as the DIB header defines them: a stored height of 0xFFFFFFE0 becomes -32 and
  // fails the lower bound, so top-down faces are refused and the decoder can assume bottom-up
  // rows.
  const auto width = static_cast<std::int32_t>(ZK_TRY(read_resource_u32(payload, 4)));
  const auto stored_height = static_cast<std::int32_t>(ZK_TRY(read_resource_u32(payload, 8)));
  const std::uint16_t bits = ZK_TRY(read_resource_u16(payload, 14));
  // An icon's stored height counts the colour rows and the mask rows together, hence even and up
  // to 64 for 32 visible rows. These bounds also keep the size sums below small, far from
  // overflow.
  if (width < 1 || width > 32 || stored_height < 2 || stored_height > 64 || stored_height % 2 != 0 ||
      (bits != 1 && bits != 4))
    return refuse("Frontend icon dimensions or indexed depth are unsupported.");
  const std::uint32_t entries = 1U << bits;
  const std::uint32_t colours_used = ZK_TRY(read_resource_u32(payload, 32));
  // Zero is the DIB way of saying the full palette for the depth; a shorter palette would move the
  // pixels away from the fixed offsets used in decoding.
  if (colours_used != 0 && colours_used != entries) return refuse("Frontend icon palette is incomplete.");
  const auto w = static_cast<std::uint32_t>(width);
  const auto rows = static_cast<std::uint32_t>(stored_height / 2);
  // Rows are padded to 32-bit words. For 16 pixels at 4 bits, (64 + 31) / 32 = 2 colour words, and
  // (16 + 31) / 32 = 1 mask word.
  const std::uint32_t colour_words = (w * bits + 31) / 32;
  const std::uint32_t mask_words = (w + 31) / 32;
  const std::uint32_t image_size = ZK_TRY(read_resource_u32(payload, 20));
  // A 16x16 4-bit face must be 40 + 64 + (2 + 1) * 4 * 16 = 296 bytes. The image length field
  // counts the colour rows without the mask, here 128, and 0 is not accepted in its place.
  if (payload.size() != 40 + 4 * entries + (colour_words + mask_words) * 4 * rows ||
      image_size != colour_words * 4 * rows)
    return refuse("Frontend icon has truncated/trailing pixels, mask or image length.");
  return IconHeader{w, rows, bits, entries};
}

std::expected<DecodedMenuBitmap, TextError> decode_frontend_icon(std::uint16_t number, std::uint16_t width,
                                                                 std::uint16_t height, base::Bytes payload) {
  const IconHeader header = ZK_TRY(parse_icon_header(payload));
  if (header.width != width || header.height != height || header.bit_count != 4)
    return refuse("Frontend icon does not match its selected colour face.");
  // Eight 4-bit pixels fill one word, so this equals the header check's colour row: 8 bytes for
  // width 16, 16 bytes for width 32.
  const std::uint64_t colour_row = (std::uint64_t{width} + 7) / 8 * 4;
  const std::uint64_t mask_row = (std::uint64_t{width} + 31) / 32 * 4;
  const base::Bytes palette = ZK_TRY(resource_range(payload, 40, 64));
  // Pixels start after the 40-byte header and 16 palette entries of 4 bytes. In a 16x16 face the
  // colours take bytes 104 to 231 and the mask 232 to 295.
  const base::Bytes colours = ZK_TRY(resource_range(payload, 104, colour_row * height));
  const base::Bytes mask = ZK_TRY(resource_range(payload, 104 + colour_row * height, mask_row * height));

  // Starts zeroed, which the transparent branch below relies on: it writes nothing.
  std::vector<std::uint8_t> rgba(std::size_t{width} * height * 4);
  for (std::uint32_t y = 0; y < height; ++y) {
    // Rows are stored bottom-up, so output row 0 comes from stored row 15 of a 16-row face.
    const std::size_t stored = height - 1 - y;
    const base::Bytes colour_bytes = colours.subspan(stored * colour_row, colour_row);
    const base::Bytes mask_bytes = mask.subspan(stored * mask_row, mask_row);
    for (std::uint32_t x = 0; x < width; ++x) {
      const std::uint8_t packed = colour_bytes[x / 2];
      // The left pixel of a pair is in the high half of the byte, and mask bits run from the high
      // bit down. At x = 5 the index is the low half of byte 2 and the mask is bit 2 of byte 0.
      const std::uint32_t index = x % 2 == 0 ? packed >> 4 : packed & 0x0F;
      const bool masked = ((mask_bytes[x / 8] >> (7 - x % 8)) & 1) != 0;
      const std::size_t out = (std::size_t{y} * width + x) * 4;
      if (!masked) {
        // Palette entries are stored blue, green, red, reserved, so the first and third bytes swap
        // places.
        rgba[out] = palette[4 * index + 2];
        rgba[out + 1] = palette[4 * index + 1];
        rgba[out + 2] = palette[4 * index];
        rgba[out + 3] = 255;
      } else if (index == 0) {
        if (palette[0] != 0 || palette[1] != 0 || palette[2] != 0)
          return refuse("Frontend icon transparent index uses destination-XOR colour.");
        // Already (0, 0, 0, 0).
      } else {
        return refuse("Frontend icon uses unsupported destination-XOR pixels.");
      }
    }
  }
  return DecodedMenuBitmap{std::move(rgba), number, width, height};
}

std::expected<DecodedMenuBitmap, TextError> decode_setup_team_strip(base::Bytes payload) {
  // The size test comes first and short-circuits, so the field reads after it stay inside the
  // payload. The height must be +16, bottom-up, and 1280 is 16 rows of 160 / 2 = 80 bytes.
  if (payload.size() != kSetupTeamStripBytes || base::read_u32_le(payload, 0) != 40 ||
      base::read_i32_le(payload, 4) != 160 || base::read_i32_le(payload, 8) != 16 ||
      base::read_u16_le(payload, 12) != 1 || base::read_u16_le(payload, 14) != 4 ||
      base::read_u32_le(payload, 16) != 0 || base::read_u32_le(payload, 20) != 1280 ||
      (base::read_u32_le(payload, 32) != 0 && base::read_u32_le(payload, 32) != 16))
    return refuse(kStripProfile);
  // Pixels whose palette colour is exactly magenta become transparent; unlike the icon faces, the
  // strip has no mask.
  std::vector<std::uint8_t> rgba =
      frontend_menu::decode_indexed_rows(payload.subspan(40, 64), payload.subspan(104, 1280), 160, 16, 4,
                                         false, frontend_menu::dib_colour_key(255, 0, 255));
  if (rgba.empty()) return refuse(kStripProfile);
  return DecodedMenuBitmap{std::move(rgba), kSetupTeamStripNumber, 160, 16};
}

std::expected<void, TextError> import_editor_icons(const formats::FrontendImage& image,
                                                   std::vector<std::uint8_t>& output) {
  using frontend_menu::kDefaultFrontendLanguage;
  std::array<std::optional<base::Bytes>, 3> groups;
  for (std::size_t k = 0; k < kEditorIconSlots.size(); ++k) {
    const std::optional<std::uint32_t> type = ZK_TRY(
        frontend_menu::find_directory_entry(image.resources, 0, frontend_menu::kIconGroupResourceType, true));
    // No icon group directory just leaves the slot empty for the tally below, whereas a missing
    // bitmap directory is an error in itself.
    if (!type) continue;
    groups[k] = ZK_TRY(frontend_menu::find_resource_leaf(image, *type, kEditorIconSlots[k].number,
                                                         kDefaultFrontendLanguage, kIconPrecedes));
  }
  const std::optional<std::uint32_t> bitmaps = ZK_TRY(
      frontend_menu::find_directory_entry(image.resources, 0, frontend_menu::kBitmapResourceType, true));
  if (!bitmaps)
    return std::unexpected(
        TextError(fmt::format("Missing original frontend resource {}.", frontend_menu::kBitmapResourceType)));
  const std::optional<base::Bytes> strip = ZK_TRY(frontend_menu::find_resource_leaf(
      image, *bitmaps, kSetupTeamStripNumber, kDefaultFrontendLanguage, "Menu bitmap precedes resources."));

  // Four is complete and zero means there is nothing to import; one to three is refused, so a
  // section is not written with gaps.
  const auto present =
      static_cast<std::size_t>(std::ranges::count_if(groups, [](const auto& g) { return g.has_value(); })) +
      (strip ? 1 : 0);
  if (present == 0) return {};
  if (present != 4)
    return refuse("Frontend editor icons require the complete selected group and setup strip.");

  std::vector<std::uint8_t> body;
  body.reserve(kEditorIconBodyBytes);
  for (std::size_t k = 0; k < kEditorIconSlots.size(); ++k) {
    // Slot order is the record order the reader insists on. The dereference is valid because the
    // tally found all three groups.
    const base::Bytes face = ZK_TRY(select_group_face(image, *groups[k], kEditorIconSlots[k]));
    append_record(body, kEditorIconSlots[k].number, face);
  }
  ZK_TRY(decode_setup_team_strip(*strip));
  append_record(body, kSetupTeamStripNumber, *strip);
  // The exact face sizes give 302 + 430 + 302 + 1390 = 2424. The output bound is inclusive and is
  // tested before the first byte is appended.
  if (body.size() != kEditorIconBodyBytes || output.size() > kMaxImportBytesBeforeEditorIcons)
    return refuse("Frontend editor icons exceed their exact wire budget.");
  base::ByteWriter header;
  header.u16_le(kEditorIconGroupTag).u32_le(kEditorIconBodyBytes);
  const std::vector<std::uint8_t> head = std::move(header).take();
  output.insert(output.end(), head.begin(), head.end());
  output.insert(output.end(), body.begin(), body.end());
  return {};
}

std::expected<std::optional<std::array<DecodedMenuBitmap, 4>>, TextError> read_editor_icon_group(
    base::Bytes bytes, std::size_t& position) {
  using Result = std::optional<std::array<DecodedMenuBitmap, 4>>;
  // The section is optional: the end of the input or another tag gives an empty result, not an
  // error. A single leftover byte cannot hold a tag and is an error.
  if (position == bytes.size()) return Result();
  const std::uint16_t tag = ZK_TRY(read_resource_u16(bytes, position));
  if (tag != kEditorIconGroupTag) return Result();
  // From here the tag has matched, so a fault is an error. The 64-bit sum cannot wrap where
  // std::size_t has 32 bits.
  const std::uint32_t length = ZK_TRY(read_resource_u32(bytes, std::uint64_t{position} + 2));
  if (length != kEditorIconBodyBytes)
    return refuse("Frontend editor icon group exceeds its exact wire profile.");
  // Records are read from this range, so a wrong record length cannot reach into what follows the
  // section.
  const base::Bytes body = ZK_TRY(resource_range(bytes, std::uint64_t{position} + 6, kEditorIconBodyBytes));

  std::array<DecodedMenuBitmap, 4> pictures;
  // Offset of the current record in the body: 0, 302, 732, then 1034 for the strip.
  std::uint64_t at = 0;
  for (std::size_t k = 0; k < kEditorIconSlots.size(); ++k) {
    const std::uint16_t number = ZK_TRY(read_resource_u16(body, at));
    if (number != kEditorIconSlots[k].number)
      return refuse("Frontend editor icon group is incomplete, duplicated or unordered.");
    const std::uint32_t size = ZK_TRY(read_resource_u32(body, at + 2));
    const base::Bytes face = ZK_TRY(resource_range(body, at + 6, size));
    // The decoder accepts one exact length for this slot, which pins down the stored size as well.
    pictures[k] =
        ZK_TRY(decode_frontend_icon(number, kEditorIconSlots[k].width, kEditorIconSlots[k].height, face));
    at += 6 + std::uint64_t{size};
  }
  const std::uint16_t last = ZK_TRY(read_resource_u16(body, at));
  if (last != kSetupTeamStripNumber) return refuse("Frontend editor icons have no final setup strip.");
  const std::uint32_t size = ZK_TRY(read_resource_u32(body, at + 2));
  const base::Bytes strip = ZK_TRY(resource_range(body, at + 6, size));
  pictures[3] = ZK_TRY(decode_setup_team_strip(strip));
  // With the strip at 1034, the sum 1034 + 6 + 1384 is 2424, the whole body.
  if (at + 6 + size != body.size()) return refuse("Frontend editor icon group has trailing bytes.");
  // Moved last, so a caller that gets an error still has the start of the section.
  position += kEditorIconSectionBytes;
  return Result(std::move(pictures));
}

}  // namespace zk::editor_icons
