// Reader and writer of the saved terrain family: size and digest first, then the version, then five
// cards field by field, each request checked with the terrain request rules. The writer checks what
// the reader checks, so that it never writes a file the reader would refuse.
#include "zk/terrain/family_file.h"

#include <algorithm>
#include <vector>

#include "text_failure.h"
#include "zk/base/bytes.h"
#include "zk/base/sha256.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"
#include "zk/terrain/saved_terrain.h"

namespace zk::terrain {
namespace {

constexpr std::array<std::uint8_t, 8> kFamilyMagic = {'Z', 'K', 'T', 'F', 'A', 'M', 26, 0};
constexpr std::string_view kTruncatedField = "The terrain family contains a truncated field.";
constexpr std::string_view kPictureDimensions = "The retained terrain picture has unsupported dimensions.";
constexpr std::string_view kPictureTruncated = "The retained terrain picture is truncated.";
constexpr std::string_view kCardInconsistent = "The retained terrain card is inconsistent.";
// One length byte could hold 255, but that value is refused by reader and writer alike, so the
// longest label has 254 bytes.
constexpr std::uint8_t kLabelLengthInvalid = 255;
constexpr std::size_t kFamilyHeaderBytes = 12;
constexpr std::size_t kFamilyDigestBytes = 32;
// The fixed part of a card: three words, five bytes, three length bytes and two picture tags.
constexpr std::size_t kCardFixedBytes = 12 + 5 + 3 + 2;
// Width and height, two bytes each. The tag is not counted here, as it is written even without a
// picture and belongs to the fixed part of the card.
constexpr std::size_t kPictureHeaderBytes = 4;

// Every field that runs past the end of the file gets the same sentence.
constexpr auto truncated_field = [](const base::Truncated&) { return base::TextError(kTruncatedField); };

// Reads one length byte and then that many bytes. Length 0 gives an empty string; whether that is
// acceptable is left to the request check. The caller's sentence is used only for bytes that are
// not UTF-8.
std::expected<std::string, base::TextError> read_text(base::ByteReader& reader, std::string_view invalid) {
  const std::uint8_t length = ZK_TRY_WITH(reader.read_u8(), truncated_field);
  const base::Bytes bytes = ZK_TRY_WITH(reader.take(length), truncated_field);
  if (!zk::base::is_utf8(bytes)) return fail(invalid);
  return std::string(bytes.begin(), bytes.end());
}

// The picture travels beside the card because the family keeps its pictures in an array of their
// own, matched to the cards by index.
struct DecodedCard {
  FamilyCard card;
  std::optional<OneBitPlane> picture;
};

// The fields carry no names in the file, so the order of reads here must stay the same as the
// order of writes in encode_terrain_family. The request is filled in only after the whole card was
// read.
std::expected<DecodedCard, base::TextError> read_card(base::ByteReader& reader) {
  DecodedCard decoded;
  TerrainRequest& request = decoded.card.request;
  const std::uint32_t shape_seed = ZK_TRY_WITH(reader.read_u32_le(), truncated_field);
  const std::uint32_t decoration_seed = ZK_TRY_WITH(reader.read_u32_le(), truncated_field);
  const std::uint32_t top_border = ZK_TRY_WITH(reader.read_u32_le(), truncated_field);
  const std::uint8_t kind = ZK_TRY_WITH(reader.read_u8(), truncated_field);
  if (kind > 1) return fail("Invalid terrain family kind.");
  // In file order these are the object amount, the short and the long roughness. Their ranges are
  // not tested here but by validate_terrain_request below.
  const base::Bytes percents = ZK_TRY_WITH(reader.take(3), truncated_field);
  const std::uint8_t preference = ZK_TRY_WITH(reader.read_u8(), truncated_field);
  if (preference > 2) return fail("Invalid terrain family preference.");
  std::string theme = ZK_TRY(read_text(reader, "Invalid terrain theme text."));
  std::string water = ZK_TRY(read_text(reader, "Invalid terrain water text."));
  // A label of 255 bytes is refused only once its bytes were found present: a file that ends inside
  // it is truncated.
  const std::uint8_t label_length = ZK_TRY_WITH(reader.read_u8(), truncated_field);
  const base::Bytes label = ZK_TRY_WITH(reader.take(label_length), truncated_field);
  if (label_length == kLabelLengthInvalid) return fail("Invalid terrain family label length.");
  // The player's drawing must have the full size; only the second picture may also be a thumbnail.
  std::optional<OneBitPlane> drawing = ZK_TRY(read_retained_picture(reader, false));
  std::optional<OneBitPlane> picture = ZK_TRY(read_retained_picture(reader, true));

  request.shape_seed = shape_seed;
  request.decoration_seed = decoration_seed;
  request.top_border = top_border;
  request.cavern = kind;
  request.object_amount = percents[0];
  request.roughness_short = percents[1];
  request.roughness_long = percents[2];
  request.theme = std::move(theme);
  request.water = std::move(water);
  // The file has no field for the drawing mode: a stored drawing is what sets it to 1. This must
  // happen before the request is validated, so that the rules see the final mode.
  if (drawing) {
    request.drawing_mode = 1;
    decoded.card.drawing = std::make_shared<const OneBitPlane>(std::move(*drawing));
  }
  ZK_TRY(validate_terrain_request(request));
  decoded.card.preference = preference;
  // A label read from a file is never null. A null label is written with length 0 and therefore
  // comes back as an empty string.
  decoded.card.label = std::make_shared<const std::string>(label.begin(), label.end());
  decoded.picture = std::move(picture);
  return decoded;
}

}  // namespace

// Tag 0 means no picture and takes one byte; tag 1 is followed by the sides and the rows.
std::expected<std::optional<OneBitPlane>, base::TextError> read_retained_picture(base::ByteReader& reader,
                                                                                 bool allow_thumbnail) {
  const std::uint8_t tag = ZK_TRY_WITH(reader.read_u8(), truncated_field);
  if (tag == 0) return std::optional<OneBitPlane>();
  if (tag != 1) return fail("Invalid terrain picture tag.");
  const std::uint16_t width = ZK_TRY_WITH(reader.read_u16_le(), truncated_field);
  const std::uint16_t height = ZK_TRY_WITH(reader.read_u16_le(), truncated_field);
  const bool full = width == 1920 && height == 696;
  const bool thumbnail = width == 160 && height == 58;
  // Only two sizes get past this line, so the bytes taken next are 167,040 for 1920 × 696 or 1,160
  // for 160 × 58, whatever the file claims.
  if (!full && !(allow_thumbnail && thumbnail)) return fail(kPictureDimensions);
  const base::Bytes bytes = ZK_TRY_WITH(reader.take(plane_row_bytes(width) * height), truncated_field);
  OneBitPlane plane = ZK_TRY_WITH(
      checked_plane(width, height, std::vector<std::uint8_t>(bytes.begin(), bytes.end())), generation_text);
  return std::optional<OneBitPlane>(std::move(plane));
}

// The checks run from the outside in, and nothing is returned unless all five cards and the end of
// the body are in order.
std::expected<TerrainFamily, base::TextError> decode_terrain_family(std::span<const std::uint8_t> bytes) {
  // The later steps rely on the lower limit: it must cover at least the 32 digest bytes and the 12
  // header bytes, or cutting off the digest and reading the version would leave the buffer.
  if (bytes.size() < kMinFamilyFileBytes || bytes.size() > kMaxFamilyFileBytes) {
    return fail("The terrain family is truncated or oversized.");
  }
  const auto body = bytes.first(bytes.size() - 32);
  const zk::base::Digest digest = zk::base::sha256(body);
  // The digest also covers the magic and version. A damaged header is thus reported as a bad
  // checksum, and the version sentence is left for files that are intact but of another kind.
  if (!std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body.size()))) {
    return fail("The terrain family checksum is invalid.");
  }
  if (!std::equal(kFamilyMagic.begin(), kFamilyMagic.end(), body.begin()) ||
      base::read_u32_le(body, 8) != kFamilyVersion) {
    return fail("The terrain family version is unsupported; saved data was retained.");
  }
  base::ByteReader reader(body.subspan(12));
  std::vector<FamilyCard> cards;
  std::vector<std::optional<OneBitPlane>> pictures;
  for (std::size_t i = 0; i < kFamilyCards; ++i) {
    DecodedCard card = ZK_TRY(read_card(reader));
    cards.push_back(std::move(card.card));
    pictures.push_back(std::move(card.picture));
  }
  // The digest was cut off beforehand, so the fifth card has to end exactly where the body ends.
  if (reader.remaining() != 0) return fail("The terrain family contains trailing bytes.");
  std::array<FamilyCard, kFamilyCards> taken = ZK_TRY(take_family_cards(cards));
  if (pictures.size() != kFamilyCards) return fail("Invalid family picture count.");
  TerrainFamily family;
  family.cards = std::move(taken);
  std::move(pictures.begin(), pictures.end(), family.pictures.begin());
  return family;
}

// Works in two passes: the first refuses and measures, the second only writes. The picture
// pointers are borrowed for the call, and null means that the card has no picture.
std::expected<std::vector<std::uint8_t>, base::TextError> encode_terrain_family(
    const std::array<FamilyCard, kFamilyCards>& cards,
    const std::array<const OneBitPlane*, kFamilyCards>& pictures) {
  // Every card is checked and measured first, so that the buffer is made once at its whole size.
  std::size_t body = kFamilyHeaderBytes;
  for (std::size_t i = 0; i < kFamilyCards; ++i) {
    const FamilyCard& card = cards[i];
    ZK_TRY(validate_terrain_request(card.request));
    const bool drawn = card.request.drawing_mode != 0;
    // A null label counts as empty. The mode and the drawing must agree because only the drawing
    // is stored, and the reader derives the mode from it.
    if (card.preference > 2 || (card.label != nullptr && card.label->size() >= kLabelLengthInvalid) ||
        drawn != (card.drawing != nullptr))
      return fail(kCardInconsistent);
    body += kCardFixedBytes + card.request.theme.size() + card.request.water.size() +
            (card.label != nullptr ? card.label->size() : 0);
    if (card.drawing != nullptr) {
      // The reader compares with the literal sizes 1920 × 696 and 160 × 58, so these constants
      // have to keep matching them.
      if (card.drawing->width != kDrawingWidth || card.drawing->height != kDrawingHeight)
        return fail(kPictureDimensions);
      if (card.drawing->bytes.size() != kDrawingBytes) return fail(kPictureTruncated);
      body += kPictureHeaderBytes + kDrawingBytes;
    }
    if (const OneBitPlane* picture = pictures[i]) {
      const bool full = picture->width == kDrawingWidth && picture->height == kDrawingHeight;
      const bool thumbnail = picture->width == 160 && picture->height == 58;
      if (!full && !thumbnail) return fail(kPictureDimensions);
      const std::size_t rows = plane_row_bytes(picture->width) * picture->height;
      if (picture->bytes.size() != rows) return fail(kPictureTruncated);
      body += kPictureHeaderBytes + rows;
    }
    // The digest is not part of body yet, so its 32 bytes are taken off the limit. Testing after
    // each card stops at the first one that goes over.
    if (body > kMaxFamilyFileBytes - kFamilyDigestBytes) return fail("The terrain family exceeds 2 MiB.");
  }

  // The measured size must follow the writes below: a field added there also belongs in
  // kCardFixedBytes or in the sums above.
  base::ByteWriter out(body + kFamilyDigestBytes);
  out.raw(kFamilyMagic).u32_le(kFamilyVersion);
  const auto write_picture = [&out](const OneBitPlane* picture) {
    if (picture == nullptr) {
      out.u8(0);
      return;
    }
    out.u8(1).u16_le(picture->width).u16_le(picture->height).raw(picture->bytes);
  };
  for (std::size_t i = 0; i < kFamilyCards; ++i) {
    const FamilyCard& card = cards[i];
    const TerrainRequest& request = card.request;
    out.u32_le(request.shape_seed).u32_le(request.decoration_seed).u32_le(request.top_border);
    out.u8(request.cavern).u8(request.object_amount).u8(request.roughness_short).u8(request.roughness_long);
    out.u8(card.preference);
    const std::string_view label = card.label != nullptr ? std::string_view(*card.label) : std::string_view();
    // Theme, water and label, in the order read_card expects them, each behind its one-byte
    // length. For the label the first pass made sure that the cast loses nothing.
    for (const std::string_view text :
         {std::string_view(request.theme), std::string_view(request.water), label})
      out.u8(static_cast<std::uint8_t>(text.size())).text(text);
    write_picture(card.drawing.get());
    write_picture(pictures[i]);
  }
  // Taken over everything written so far, so it has to come after the last card and before the
  // digest itself is appended.
  const zk::base::Digest digest = zk::base::sha256(out.bytes());
  out.raw(digest);
  return std::move(out).take();
}

// The pointers refer to pictures inside the family, which therefore stays in place for the whole
// call; no picture is copied for it.
std::expected<std::vector<std::uint8_t>, base::TextError> encode_terrain_family(const TerrainFamily& family) {
  std::array<const OneBitPlane*, kFamilyCards> pictures{};
  for (std::size_t i = 0; i < kFamilyCards; ++i)
    pictures[i] = family.pictures[i] ? &*family.pictures[i] : nullptr;
  return encode_terrain_family(family.cards, pictures);
}

// Returns a copy of the whole bitmap, so the caller may change it without touching the drawing
// that cards share.
std::optional<OneBitPlane> request_drawing_image(const FamilyCard& card) {
  if (!card.drawing) return std::nullopt;
  return *card.drawing;
}

// Compares the request alone. Two drawn cards with different drawings can be equal here, as the
// bitmap is held by the card and only the mode by the request.
bool same_terrain_parameters(const TerrainRequest& a, const TerrainRequest& b) noexcept {
  return a.shape_seed == b.shape_seed && a.decoration_seed == b.decoration_seed &&
         a.top_border == b.top_border && a.cavern == b.cavern && a.drawing_mode == b.drawing_mode &&
         a.object_amount == b.object_amount && a.roughness_short == b.roughness_short &&
         a.roughness_long == b.roughness_long && a.theme == b.theme && a.water == b.water;
}

// The count is checked first because the copy fills an array of fixed size. Copied cards keep
// their order and share label and drawing with the originals through their shared pointers.
std::expected<std::array<FamilyCard, kFamilyCards>, base::TextError> take_family_cards(
    std::span<const FamilyCard> cards) {
  if (cards.size() != kFamilyCards) return fail("Invalid family card count.");
  std::array<FamilyCard, kFamilyCards> out;
  std::copy(cards.begin(), cards.end(), out.begin());
  return out;
}

}  // namespace zk::terrain
