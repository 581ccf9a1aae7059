// The menu picture decoders: palette expansion, IMG records, and the three SPR frame modes. A failed
// frame ends the whole sprite; every size is checked before the pixels are taken.
#include "zk/menu_art_frontend/menu_pictures.h"

#include <fmt/format.h>

#include <array>
#include <new>
#include <optional>

#include "zk/assets/asset_path.h"
#include "zk/assets/asset_stream.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/img.h"
#include "zk/formats/spr.h"
#include "zk/formats/spr_decode.h"
#include "zk/formats/theme_sprite.h"

namespace zk::menu_art_frontend {

namespace {

using Failure = std::unexpected<base::TextError>;

// The std::unexpected made here carries only the error, so it converts to whichever std::expected
// the calling function returns, whatever its value type.
[[nodiscard]] Failure fail(std::string message) {
  return Failure(base::TextError(std::move(message)));
}

// Both texts are also used for a file over the size limit, so a caller can't tell an oversized
// sprite from an unknown profile by the message.
constexpr char kNotPacked[] = "not a supported packed SPR profile";
constexpr char kNotUnpacked[] = "not a supported unpacked SPR profile";

// The first of `profiles` whose envelope parses and ends exactly where the input does.
template <std::size_t N>
[[nodiscard]] std::optional<std::pair<formats::SprProfile, formats::SprEnvelope>> mp_envelope(
    base::Bytes bytes, const std::array<formats::SprProfile, N>& profiles) {
  for (const formats::SprProfile profile : profiles) {
    auto envelope = formats::parse_spr_envelope(bytes, profile);
    // Bytes left over after a parse count as a mismatch and the next profile is tried. A single
    // extra byte at the end of an otherwise good file can therefore leave no match at all.
    if (envelope && envelope->trailing.empty()) return std::pair{profile, *envelope};
  }
  return std::nullopt;
}

// Builds a frame that owns its pixels. It doesn't compare the number of indices with width times
// height: callers must pass exactly that many, and must have tested mp_drawable first so that the
// casts to unsigned keep their values.
[[nodiscard]] std::expected<SpriteFrame, base::TextError> mp_frame(const formats::SprFrame& record,
                                                                   base::Bytes indices, base::Bytes palette) {
  SpriteFrame frame;
  frame.x0 = record.x0;
  frame.y0 = record.y0;
  frame.width = static_cast<std::uint32_t>(record.width());
  frame.height = static_cast<std::uint32_t>(record.height());
  auto rgba = expand_palette_indices(indices, palette);
  if (!rgba) return Failure(std::move(rgba).error());
  frame.rgba = *std::move(rgba);
  return frame;
}

// Keeps a record that has nothing to draw in the list, so that later frames keep their numbers.
// Width and height stay zero even if one side of the record isn't: corners (5, -3) and (5, 9) give
// a 0 by 0 frame at (5, -3).
[[nodiscard]] SpriteFrame mp_empty_frame(const formats::SprFrame& record) {
  SpriteFrame frame;
  frame.x0 = record.x0;
  frame.y0 = record.y0;
  return frame;
}

// Strict comparisons turn away zero and reversed sides alike. Passing this test is what makes the
// unsigned casts in mp_frame and mp_area valid.
[[nodiscard]] bool mp_drawable(const formats::SprFrame& record) noexcept {
  return record.x1 > record.x0 && record.y1 > record.y0;
}

// Each side is widened before the multiplication, so the product is formed in 64 bits. A negative
// side would turn into a huge number here, so call this only for drawable records.
[[nodiscard]] std::uint64_t mp_area(const formats::SprFrame& record) noexcept {
  return std::uint64_t(record.width()) * std::uint64_t(record.height());
}

// Decodes sprites whose pixels lie in compressed groups: a record's location names a group and an
// offset in that group's decoded bytes, from which width times height indices are cut and run
// through the palette.
std::expected<SpriteFrames, base::TextError> mp_packed(base::Bytes bytes) {
  if (bytes.size() > kMaxMenuSpriteBytes) return fail(kNotPacked);
  const auto found =
      mp_envelope(bytes, std::array{formats::SprProfile::Packed80, formats::SprProfile::Packed16,
                                    formats::SprProfile::Packed32});
  if (!found) return fail(kNotPacked);
  const auto& [profile, envelope] = *found;
  auto metadata = formats::parse_spr_metadata(envelope, profile);
  if (!metadata) return fail("invalid or unsupported SPR metadata: " + metadata.error().debug_string());
  // The identity map: stored index k stays k, so that the palette expansion reads entry k - 1.
  std::array<std::uint8_t, 80> identity{};
  const std::size_t entries = formats::spr_profile_palette_count(profile);
  // The map starts at 1 because index 0 means transparent and has no palette entry; for 16 entries
  // it holds 1 to 16. The array has room for 80, so a profile with a larger palette would need a
  // larger array.
  for (std::size_t k = 0; k < entries; ++k) identity[k] = static_cast<std::uint8_t>(k + 1);
  auto cache = formats::new_spr_frame_cache(*metadata, base::Bytes(identity.data(), entries));
  if (!cache) return fail(cache.error().message());
  SpriteFrames sprite;
  sprite.extent_width = metadata->width;
  sprite.extent_height = metadata->height;
  sprite.flags = metadata->flags;
  const formats::SprFrameList records = formats::spr_frames(*metadata);
  sprite.frames.reserve(records.size());
  for (const formats::SprFrame record : records) {
    // This comes before the location is looked at, so an empty frame may name a group that doesn't
    // exist without failing the sprite.
    if (!mp_drawable(record)) {
      sprite.frames.push_back(mp_empty_frame(record));
      continue;
    }
    const auto word = static_cast<std::int32_t>(record.location);
    // The shift is done on the signed word so that the top bit shows as a negative group. Location
    // 0x02000010 gives group 2 and offset 16, while 0x80000000 gives group -128 and is refused
    // before the cast to an unsigned index.
    const std::int32_t group = word >> 24;
    const std::uint32_t offset = record.location & 0x00FF'FFFFU;
    if (group < 0) return fail("negative group");
    auto decoded = formats::decode_spr_group(*cache, static_cast<std::size_t>(group));
    if (!decoded) return fail(decoded.error().message());
    const std::uint64_t area = mp_area(record);
    // The sum is formed in 64 bits and so can't wrap. It must be checked before subspan, which has
    // undefined behaviour when the range runs past the end.
    if (offset + area > decoded->bytes.size()) return fail("frame outside its decoded group");
    // The span only borrows the decoded bytes; mp_frame writes its own RGBA copy, so the returned
    // sprite doesn't depend on the cache, which ends with this function.
    auto frame =
        mp_frame(record, decoded->bytes.subspan(offset, static_cast<std::size_t>(area)), envelope.palette);
    if (!frame) return Failure(std::move(frame).error());
    sprite.frames.push_back(*std::move(frame));
  }
  return sprite;
}

// Here the parser hands over each frame with its own pixels, so there is no location to split or
// to check against a blob.
std::expected<SpriteFrames, base::TextError> mp_plain(base::Bytes bytes) {
  auto parsed = formats::parse_plain_theme_spr(bytes);
  if (!parsed) return fail("invalid or unsupported plain theme SPR: " + parsed.error().debug_string());
  if (!parsed->trailing.empty()) {
    // The parser reports leftover bytes without failing, so the error is made here with the
    // parser's own type to keep one wording: a single extra byte reads as TrailingBytes(1).
    const auto trailing = formats::PlainThemeSprError::of(formats::PlainThemeSprError::Kind::TrailingBytes,
                                                          static_cast<std::int64_t>(parsed->trailing.size()));
    return fail("invalid or unsupported plain theme SPR: " + trailing.debug_string());
  }
  const formats::PlainThemeSprite& record = parsed->sprite;
  SpriteFrames sprite;
  sprite.extent_width = static_cast<std::int16_t>(record.width);
  sprite.extent_height = static_cast<std::int16_t>(record.height);
  sprite.flags = record.flags;
  for (const formats::PlainThemeFrame& source : formats::plain_theme_frames(record)) {
    if (!mp_drawable(source.record)) {
      sprite.frames.push_back(mp_empty_frame(source.record));
      continue;
    }
    auto frame = mp_frame(source.record, source.pixels, record.palette);
    if (!frame) return Failure(std::move(frame).error());
    sprite.frames.push_back(*std::move(frame));
  }
  return sprite;
}

// Works like mp_packed without groups or cache: the whole location is a byte offset into the
// metadata's blob, and the indices are read from there directly.
std::expected<SpriteFrames, base::TextError> mp_unpacked(base::Bytes bytes) {
  if (bytes.size() > kMaxMenuSpriteBytes) return fail(kNotUnpacked);
  const auto found =
      mp_envelope(bytes, std::array{formats::SprProfile::Theme80, formats::SprProfile::Theme32});
  if (!found) return fail(kNotUnpacked);
  const auto& [profile, envelope] = *found;
  auto metadata = formats::parse_spr_metadata(envelope, profile);
  if (!metadata) return fail("invalid or unsupported SPR metadata: " + metadata.error().debug_string());
  SpriteFrames sprite;
  sprite.extent_width = metadata->width;
  sprite.extent_height = metadata->height;
  sprite.flags = metadata->flags;
  const formats::SprFrameList records = formats::spr_frames(*metadata);
  sprite.frames.reserve(records.size());
  for (const formats::SprFrame record : records) {
    if (!mp_drawable(record)) {
      sprite.frames.push_back(mp_empty_frame(record));
      continue;
    }
    const std::uint64_t area = mp_area(record);
    // Widening the location first keeps a value near the 32-bit limit from wrapping to a small
    // sum. With a blob of 100 bytes and an area of 12, location 88 just fits and 89 is refused.
    if (std::uint64_t{record.location} + area > metadata->blob.size()) return fail("frame outside its blob");
    auto frame = mp_frame(record, metadata->blob.subspan(record.location, static_cast<std::size_t>(area)),
                          envelope.palette);
    if (!frame) return Failure(std::move(frame).error());
    sprite.frames.push_back(*std::move(frame));
  }
  return sprite;
}

}  // namespace

// Turns one index per pixel into four RGBA bytes, for sprites and 8-bit IMG rows alike. Index 0 is
// transparent and index k takes the palette's three-byte entry k - 1; one index beyond the palette
// fails the whole call.
std::expected<std::vector<std::uint8_t>, base::TextError> expand_palette_indices(base::Bytes indices,
                                                                                 base::Bytes palette) {
  std::vector<std::uint8_t> rgba;
  try {
    // The new bytes are zero, which is already the transparent pixel, so the loop can skip index 0
    // without writing. Running out of memory becomes an ordinary error instead of an exception.
    rgba.resize(indices.size() * 4);
  } catch (const std::bad_alloc&) {
    return fail("SPR decoder allocation failed; release other decoded resources and retry");
  }
  for (std::size_t i = 0; i < indices.size(); ++i) {
    const std::uint8_t k = indices[i];
    // This must come before the subtraction, as 0 - 1U would wrap. It also lets an image made only
    // of zeros pass with an empty palette.
    if (k == 0) continue;
    const std::size_t entry = std::size_t{k - 1U} * 3;
    // With a palette of two entries, 6 bytes, index 2 starts at byte 3 and ends at 6, which fits;
    // index 3 would end at 9 and is refused.
    if (entry + 3 > palette.size()) return fail(fmt::format("index {} outside its palette", k));
    rgba[4 * i] = palette[entry];
    rgba[4 * i + 1] = palette[entry + 1];
    rgba[4 * i + 2] = palette[entry + 2];
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

// Gives tightly packed RGBA, row by row. An 8-bit record goes through its embedded palette; in a
// one-bit record a set bit becomes opaque white and a clear bit stays transparent.
std::expected<theme::ThemePicture, base::TextError> decode_img_rgba(base::Bytes bytes) {
  if (bytes.size() > kMaxMenuImageBytes)
    return fail(formats::ImgError::of(formats::ImgError::Kind::RecordTooLarge, bytes.size()).message());
  auto parsed = formats::parse_img_record(bytes);
  if (!parsed) return fail(parsed.error().message());
  if (!parsed->trailing.empty())
    return fail(
        formats::ImgError::of(formats::ImgError::Kind::TrailingBytes, parsed->trailing.size()).message());
  const formats::ImgRecord& record = parsed->record;
  theme::ThemePicture picture;
  picture.width = record.width;
  picture.height = record.height;
  // The first factor is widened so that the product is formed in std::size_t: 3 by 2 pixels expect
  // 24 bytes.
  const std::size_t expected = std::size_t{record.width} * record.height * 4;
  if (record.eight_bits) {
    if (!record.palette) return fail("8-bit IMG without an embedded palette needs the global palette");
    picture.rgba.reserve(expected);
    for (std::size_t y = 0; y < record.height; ++y) {
      const auto row = formats::img_row_bytes(record, y);
      // A stored row may be longer than the picture is wide; only the first width bytes are used
      // and the rest is ignored.
      if (!row || row->size() < record.width) return fail("bad IMG row");
      auto rgba = expand_palette_indices(row->first(record.width), *record.palette);
      if (!rgba) return Failure(std::move(rgba).error());
      picture.rgba.insert(picture.rgba.end(), rgba->begin(), rgba->end());
    }
  } else {
    // Filling with zeros makes every pixel transparent beforehand, so the loop writes only where a
    // bit is set.
    picture.rgba.assign(expected, 0);
    for (std::size_t y = 0; y < record.height; ++y) {
      const auto row = formats::img_row_bytes(record, y);
      for (std::size_t x = 0; x < record.width; ++x) {
        if (!row || x / 8 >= row->size()) return fail("bad IMG bit");
        // The lowest bit of each byte is the leftmost pixel: x = 10 reads bit 2 of byte 1. The
        // check above keeps that byte inside the row.
        if (((*row)[x / 8] >> (x % 8)) & 1U) {
          const std::size_t at = (y * record.width + x) * 4;
          picture.rgba[at] = picture.rgba[at + 1] = picture.rgba[at + 2] = picture.rgba[at + 3] = 255;
        }
      }
    }
  }
  if (picture.rgba.size() != expected) return fail("IMG size");
  return picture;
}

std::expected<SpriteFrames, base::TextError> decode_theme_sprite_frames(base::Bytes bytes,
                                                                        SpriteDecodeMode mode) {
  switch (mode) {
    case SpriteDecodeMode::Packed:
      return mp_packed(bytes);
    case SpriteDecodeMode::PlainTheme:
      return mp_plain(bytes);
    case SpriteDecodeMode::Unpacked:
      return mp_unpacked(bytes);
  }
  // Reached only by a mode value that matches no case, since each case returns.
  return fail(kNotPacked);
}

// Lends the scene theme's archive reader the decoders of this file, so a picture from an archive
// passes the same checks as one given to decode_img_rgba. The temporary lives until the call has
// returned.
std::expected<theme::ThemePicture, base::TextError> load_archive_img(const formats::DirArchive& archive,
                                                                     std::string_view name) {
  return theme::read_archive_picture(archive, name, MenuArtSceneDecoders{});
}

// The path is checked first and the reader sees only its normalised form, so a refused path never
// reaches the reader. Errors from both steps are worded by the same function.
std::expected<std::vector<std::uint8_t>, base::TextError> read_asset_with(const assets::AssetStore& store,
                                                                          AssetReader reader,
                                                                          std::string_view path) {
  auto checked = assets::normalize_asset_path(path);
  if (!checked) return fail(assets::display_asset_error(checked.error()));
  auto file = reader(store, checked->normalised);
  if (!file) return fail(assets::display_asset_error(file.error()));
  return std::move(file->bytes);
}

std::expected<theme::ThemePicture, base::TextError> MenuArtSceneDecoders::decode_picture(
    base::Bytes bytes) const {
  return decode_img_rgba(bytes);
}

std::expected<theme::ThemeSprite, base::TextError> MenuArtSceneDecoders::decode_sprite(
    base::Bytes bytes, std::uint8_t mode) const {
  // The mode arrives as a bare byte and must be checked before the cast to the enum. The test
  // relies on Unpacked having the highest value; a mode added after it needs a new bound here.
  if (mode > static_cast<std::uint8_t>(SpriteDecodeMode::Unpacked))
    return fail(fmt::format("unsupported sprite decoding mode {}", mode));
  auto frames = decode_theme_sprite_frames(bytes, static_cast<SpriteDecodeMode>(mode));
  if (!frames) return Failure(std::move(frames).error());
  theme::ThemeSprite sprite;
  sprite.flags = frames->flags;
  sprite.frames.reserve(frames->frames.size());
  // The frames are taken by non-const reference so that their pixels can be moved out rather than
  // copied; the source sprite is finished with after this loop.
  for (SpriteFrame& frame : frames->frames) {
    theme::ThemeSpriteFrame out;
    out.picture = theme::ThemePicture{frame.width, frame.height, std::move(frame.rgba)};
    // The hotspot is the centre of the sprite's extent measured from the frame's own corner: an
    // extent of 30 and x0 of 4 give 15 - 4 = 11. Halving drops the remainder, and a frame that
    // starts beyond the centre gets a negative value.
    out.hotspot_x = frames->extent_width / 2 - frame.x0;
    out.hotspot_y = frames->extent_height / 2 - frame.y0;
    sprite.frames.push_back(std::move(out));
  }
  return sprite;
}

}  // namespace zk::menu_art_frontend
