// Reader of the saved terrain family: size and digest first, then the version, then five cards field
// by field, each request checked with the terrain request rules.
#include "zk/terrain/family_file.h"

#include <algorithm>
#include <vector>

#include "zk/base/sha256.h"
#include "zk/base/utf8.h"
#include "zk/formats/byte_reader.h"

namespace zk::terrain {
namespace {

constexpr std::array<std::uint8_t, 8> kMagic = {'Z', 'K', 'T', 'F', 'A', 'M', 26, 0};
constexpr std::string_view kTruncatedField = "The terrain family contains a truncated field.";
constexpr std::string_view kPictureDimensions = "The retained terrain picture has unsupported dimensions.";

std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

template <typename T>
std::expected<T, std::string> field(std::expected<T, formats::Truncated> value) {
  if (!value) return fail(kTruncatedField);
  return *value;
}

std::expected<std::string, std::string> read_text(formats::ByteReader& reader, std::string_view invalid) {
  const auto length = field(reader.read_u8());
  if (!length) return std::unexpected(length.error());
  const auto bytes = field(reader.take(*length));
  if (!bytes) return std::unexpected(bytes.error());
  if (!zk::base::is_utf8(*bytes)) return fail(invalid);
  return std::string(bytes->begin(), bytes->end());
}

// A tagged one-bit picture; `allow_thumbnail` admits 160 × 58 beside the full landscape size.
std::expected<std::optional<OneBitPlane>, std::string> read_picture(formats::ByteReader& reader,
                                                                    bool allow_thumbnail) {
  const auto tag = field(reader.read_u8());
  if (!tag) return std::unexpected(tag.error());
  if (*tag == 0) return std::optional<OneBitPlane>();
  if (*tag != 1) return fail("Invalid terrain picture tag.");
  const auto width = field(reader.read_u16_le());
  if (!width) return std::unexpected(width.error());
  const auto height = field(reader.read_u16_le());
  if (!height) return std::unexpected(height.error());
  const bool full = *width == 1920 && *height == 696;
  const bool thumbnail = *width == 160 && *height == 58;
  if (!full && !(allow_thumbnail && thumbnail)) return fail(kPictureDimensions);
  const auto bytes = field(reader.take(plane_row_bytes(*width) * *height));
  if (!bytes) return std::unexpected(bytes.error());
  auto plane = checked_plane(*width, *height, std::vector<std::uint8_t>(bytes->begin(), bytes->end()));
  if (!plane) return fail(terrain_gen_error_text(plane.error()));
  return std::optional<OneBitPlane>(std::move(*plane));
}

struct DecodedCard {
  FamilyCard card;
  std::optional<OneBitPlane> picture;
};

std::expected<DecodedCard, std::string> read_card(formats::ByteReader& reader) {
  DecodedCard decoded;
  TerrainRequest& request = decoded.card.request;
  const auto shape_seed = field(reader.read_u32_le());
  if (!shape_seed) return std::unexpected(shape_seed.error());
  const auto decoration_seed = field(reader.read_u32_le());
  if (!decoration_seed) return std::unexpected(decoration_seed.error());
  const auto top_border = field(reader.read_u32_le());
  if (!top_border) return std::unexpected(top_border.error());
  const auto kind = field(reader.read_u8());
  if (!kind) return std::unexpected(kind.error());
  if (*kind > 1) return fail("Invalid terrain family kind.");
  const auto percents = field(reader.take(3));
  if (!percents) return std::unexpected(percents.error());
  const auto preference = field(reader.read_u8());
  if (!preference) return std::unexpected(preference.error());
  if (*preference > 2) return fail("Invalid terrain family preference.");
  auto theme = read_text(reader, "Invalid terrain theme text.");
  if (!theme) return std::unexpected(theme.error());
  auto water = read_text(reader, "Invalid terrain water text.");
  if (!water) return std::unexpected(water.error());
  const auto label_length = field(reader.read_u8());
  if (!label_length) return std::unexpected(label_length.error());
  if (*label_length == 255) return fail("Invalid terrain family label length.");
  const auto label = field(reader.take(*label_length));
  if (!label) return std::unexpected(label.error());
  auto drawing = read_picture(reader, false);
  if (!drawing) return std::unexpected(drawing.error());
  auto picture = read_picture(reader, true);
  if (!picture) return std::unexpected(picture.error());

  request.shape_seed = *shape_seed;
  request.decoration_seed = *decoration_seed;
  request.top_border = *top_border;
  request.cavern = *kind;
  request.object_amount = (*percents)[0];
  request.roughness_short = (*percents)[1];
  request.roughness_long = (*percents)[2];
  request.theme = std::move(*theme);
  request.water = std::move(*water);
  if (*drawing) {
    request.drawing_mode = 1;
    decoded.card.drawing = std::make_shared<const OneBitPlane>(std::move(**drawing));
  }
  if (auto valid = validate_terrain_request(request); !valid) return std::unexpected(valid.error());
  decoded.card.preference = *preference;
  decoded.card.label = std::make_shared<const std::string>(label->begin(), label->end());
  decoded.picture = std::move(*picture);
  return decoded;
}

}  // namespace

std::expected<TerrainFamily, std::string> decode_terrain_family(std::span<const std::uint8_t> bytes) {
  if (bytes.size() < kMinFamilyFileBytes || bytes.size() > kMaxFamilyFileBytes) {
    return fail("The terrain family is truncated or oversized.");
  }
  const auto body = bytes.first(bytes.size() - 32);
  const zk::base::Digest digest = zk::base::sha256(body);
  if (!std::equal(digest.begin(), digest.end(), bytes.begin() + static_cast<std::ptrdiff_t>(body.size()))) {
    return fail("The terrain family checksum is invalid.");
  }
  if (!std::equal(kMagic.begin(), kMagic.end(), body.begin()) ||
      formats::read_u32_le(body, 8) != kFamilyVersion) {
    return fail("The terrain family version is unsupported; saved data was retained.");
  }
  formats::ByteReader reader(body.subspan(12));
  std::vector<FamilyCard> cards;
  std::vector<std::optional<OneBitPlane>> pictures;
  for (std::size_t i = 0; i < kFamilyCards; ++i) {
    auto card = read_card(reader);
    if (!card) return std::unexpected(card.error());
    cards.push_back(std::move(card->card));
    pictures.push_back(std::move(card->picture));
  }
  if (reader.remaining() != 0) return fail("The terrain family contains trailing bytes.");
  auto taken = take_family_cards(cards);
  if (!taken) return std::unexpected(taken.error());
  if (pictures.size() != kFamilyCards) return fail("Invalid family picture count.");
  TerrainFamily family;
  family.cards = std::move(*taken);
  std::move(pictures.begin(), pictures.end(), family.pictures.begin());
  return family;
}

std::optional<OneBitPlane> request_drawing_image(const FamilyCard& card) {
  if (!card.drawing) return std::nullopt;
  return *card.drawing;
}

bool same_terrain_parameters(const TerrainRequest& a, const TerrainRequest& b) noexcept {
  return a.shape_seed == b.shape_seed && a.decoration_seed == b.decoration_seed &&
         a.top_border == b.top_border && a.cavern == b.cavern && a.drawing_mode == b.drawing_mode &&
         a.object_amount == b.object_amount && a.roughness_short == b.roughness_short &&
         a.roughness_long == b.roughness_long && a.theme == b.theme && a.water == b.water;
}

std::expected<std::array<FamilyCard, kFamilyCards>, std::string> take_family_cards(
    std::span<const FamilyCard> cards) {
  if (cards.size() != kFamilyCards) return fail("Invalid family card count.");
  std::array<FamilyCard, kFamilyCards> out;
  std::copy(cards.begin(), cards.end(), out.begin());
  return out;
}

}  // namespace zk::terrain
