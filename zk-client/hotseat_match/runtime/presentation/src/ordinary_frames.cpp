// Ordinary theme sprite frames: the frame table is range-checked before anything is decoded, the
// compact palette is mapped once (through a private registry, or into the sprite's palette group),
// and every animation step becomes one RGBA frame.
#include <fmt/format.h>

#include <new>

#include "zk/base/try.h"
#include "zk/formats/palette.h"
#include "zk/formats/palette_registry.h"
#include "zk/formats/theme_sprite.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/theme_frames.h"

namespace zk::presentation {

namespace {

// Turns the bytes of an ordinary theme sprite into a list with one entry per frame index. Two
// paths share the helpers: registry_form serves ordinary_theme_frames and its unprefixed twin and
// can run without a palette, while sidecar_form serves ordinary_palette_frames and also gives each
// non-empty frame a palette identity. Both parse, range-check, map the palette to slots, decode,
// and then let ordinary_steps colour the result. Mapping and colour table must belong together,
// because decoded pixels are slot numbers that the table turns into colours. The first failure
// ends the whole call, so no partial list comes back.
struct FrameRange {
  std::uint64_t begin = 0;
  std::uint64_t end = 0;
};

[[nodiscard]] base::TextError fail(std::string_view text) {
  return base::TextError(text);
}

// The limits for one check_ordinary_ranges call; both budgets apply to the sum over the sprite's
// frames, not to a single frame.
struct RangeCheck {
  // Counted in RGBA bytes, four for each pixel.
  std::uint64_t decoded_limit = 0;
  std::optional<std::uint64_t> sidecar_budget;  // the sidecar form only
  bool check_overlap = false;
};

// The bounds of every frame record, in order; records without area are skipped.
[[nodiscard]] std::expected<void, base::TextError> check_ordinary_ranges(const formats::SprMetadata& metadata,
                                                                         const RangeCheck& check) {
  std::uint64_t bytes = 0;
  std::vector<FrameRange> ranges;
  for (const formats::SprFrame frame : formats::spr_frames(metadata)) {
    if (frame.x0 >= frame.x1 || frame.y0 >= frame.y1) continue;
    const std::int32_t width = frame.width();
    const std::int32_t height = frame.height();
    if (width > kMaxThemeFrameSide || height > kMaxThemeFrameSide) {
      return std::unexpected(fail("An ordinary theme frame exceeds the normal sprite dimension bound."));
    }
    const std::uint64_t pixels = std::uint64_t(width) * std::uint64_t(height);
    if (pixels > kMaxThemeFramePixels) {
      return std::unexpected(fail("Ordinary theme frame expansion exceeds the normal pixel bound."));
    }
    // The total runs over all frames with area: a 64 by 32 frame adds 2048 pixels, so 8192 bytes,
    // and two of them just fit a limit of 16384.
    bytes += pixels * 4;
    if (bytes > check.decoded_limit) {
      return std::unexpected(fail("Ordinary theme frames exceed the bounded decoded cache."));
    }
    // The sidecar budget is counted in pixels, so the byte total is divided back by 4: 8192 bytes
    // weigh 2048 here.
    if (check.sidecar_budget && bytes / 4 > *check.sidecar_budget) {
      return std::unexpected(fail("Ordinary palette frames exceed the bounded sidecar cache."));
    }
    // Each range is compared with all earlier ones, so the cost grows with the square of the frame
    // count. Two records that share one location are refused as well.
    if (check.check_overlap) {
      const FrameRange range{frame.location, frame.location + pixels};
      for (const FrameRange& earlier : ranges) {
        // Half-open ranges that merely touch do not overlap: [0, 16) and [16, 32) pass, while [0,
        // 16) and [12, 28) are refused.
        if (range.begin < earlier.end && earlier.begin < range.end) {
          return std::unexpected(
              fail("Overlapping ordinary theme frames require the original shared palette context."));
        }
      }
      ranges.push_back(range);
    }
  }
  return {};
}

// The compact palette registered in a private registry of slots 1 to 255: one slot per entry.
struct PrivateColours {
  // Indexed by compact palette entry; the value is the slot that the entry received.
  std::vector<std::uint8_t> mapping;
  formats::SuppliedPalette table{};
};

[[nodiscard]] std::expected<PrivateColours, base::TextError> private_colours(base::Bytes palette) {
  auto registry = formats::new_terrain_palette_registry();
  if (!registry) return std::unexpected(registry.error());
  PrivateColours colours;
  // Reads whole RGB triples and ignores one or two trailing bytes: 7 bytes give the entries at 0
  // and 3, and the loop stops at 6 because 9 exceeds 7.
  for (std::size_t i = 0; i + 3 <= palette.size(); i += 3) {
    const auto slot = formats::palette_index_for(
        *registry, formats::colour_key(palette[i], palette[i + 1], palette[i + 2]));
    if (!slot) return std::unexpected(fail("The ordinary theme palette cannot be retained."));
    colours.mapping.push_back(*slot);
  }
  // Taken after the loop so that the table holds every colour registered above.
  colours.table = formats::registry_colour_table(*registry);
  return colours;
}

// How the stored values of a decoded frame become colours.
struct ColourRule {
  const formats::SuppliedPalette* private_table = nullptr;  // the registry form of an unregistered sprite
  const formats::SuppliedPalette* device_table = nullptr;   // the presentation palette's table
};

// Expands one slot per pixel to RGBA, row by row without padding. The width must be at least 1
// when a private table is set, because the column is found with a modulo; ordinary_steps skips
// empty frames before calling.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> colour_frame(base::Bytes pixels,
                                                                                     std::size_t width,
                                                                                     const ColourRule& rule) {
  // Rounds the width down to a multiple of 4. At width 10 this gives 8, so with a private table
  // columns 0 to 7 use it and columns 8 and 9, the tail, use the device table.
  const std::size_t compact_columns = width & ~std::size_t{3};
  std::vector<std::uint8_t> rgba(pixels.size() * 4, 0);
  for (std::size_t i = 0; i < pixels.size(); ++i) {
    const std::uint8_t p = pixels[i];
    // Slot 0 stays transparent black from the zero fill and needs no table entry, so it passes
    // even where no table is available.
    if (p == 0) continue;
    const formats::PaletteEntry* entry = nullptr;
    if (rule.private_table != nullptr && i % width < compact_columns) {
      entry = &(*rule.private_table)[p];
      if (entry->present == 0) return std::unexpected(fail("Unbound ordinary theme global color."));
    } else {
      // Without a presentation palette there is no device table, so an unregistered sprite still
      // succeeds if its tail columns hold nothing but zeros.
      if (rule.device_table == nullptr || (*rule.device_table)[p].present == 0) {
        return std::unexpected(fail("Selected ordinary theme has an unresolved nonzero global tail color."));
      }
      entry = &(*rule.device_table)[p];
    }
    rgba[4 * i] = entry->red;
    rgba[4 * i + 1] = entry->green;
    rgba[4 * i + 2] = entry->blue;
    rgba[4 * i + 3] = 255;
  }
  return rgba;
}

// Step by step through one cycle of frames: each frame index once, in order.
[[nodiscard]] std::expected<ThemeFrames, base::TextError> ordinary_steps(
    const formats::DecodedThemeSprite& decoded, const ColourRule& rule,
    std::optional<std::uint64_t> sidecar_budget) {
  const std::uint16_t n = decoded.metadata.frame_count;
  const std::uint64_t cycle = cycle_length(n, decoded.metadata.flags);
  ThemeFrames frames;
  frames.reserve(n);
  for (std::uint16_t k = 0; k < n; ++k) {
    const std::uint32_t phase = cycle_phase(k, cycle);
    auto selection = formats::spr_frame_for_phase(decoded.metadata, static_cast<std::int32_t>(phase));
    if (!selection) return std::unexpected(base::TextError(selection.error().message()));
    // The result is positional, so the frame selected for the phase must be frame k itself;
    // otherwise pixels would be stored under the wrong index.
    if (selection->frame != k)
      return std::unexpected(fail("The ordinary theme phase cannot address its checked frame."));
    if (selection->width < 1 || selection->height < 1) {
      // An empty frame still takes its place with a default entry, which keeps frames[k] in step
      // with frame index k.
      frames.emplace_back();
      continue;
    }
    auto view = formats::spr_phase_frame_rect(decoded, static_cast<std::int32_t>(phase));
    if (!view) return std::unexpected(base::TextError(view.error().message()));
    ThemeFrame frame;
    frame.rgba = ZK_TRY(colour_frame(view->pixels, static_cast<std::size_t>(selection->width), rule));
    // The whole budget is handed over for each frame; the sum over all frames was already bounded
    // by check_ordinary_ranges.
    if (sidecar_budget) {
      auto identity = slot_class_map(view->pixels, frame.rgba, *sidecar_budget);
      if (!identity) return std::unexpected(identity.error());
      frame.palette_identity = *std::move(identity);
    }
    frame.label = kOrdinaryFrameLabel;
    frame.width = static_cast<std::uint16_t>(selection->width);
    frame.height = static_cast<std::uint16_t>(selection->height);
    frame.phase = static_cast<std::uint16_t>(phase);
    frame.geometry = *selection;
    frames.push_back(std::move(frame));
  }
  return frames;
}

// The palette may be null, which leaves the sprite without a group and without a device table. A
// registered sprite takes its slots from its group and its colours from the device table; an
// unregistered one uses the private registry for both, apart from the tail columns.
[[nodiscard]] std::expected<ThemeFrames, base::TextError> registry_form(base::Bytes bytes,
                                                                        formats::SprProfile profile,
                                                                        const PresentationPalette* palette,
                                                                        std::uint32_t sprite_id,
                                                                        std::uint64_t decoded_limit) {
  const std::optional<std::uint64_t> group =
      palette != nullptr ? registered_group(*palette, sprite_id) : std::optional<std::uint64_t>{};
  auto sprite = formats::parse_theme_spr(bytes, profile);
  if (!sprite) return std::unexpected(base::TextError(sprite.error().message()));
  // A sprite without frames succeeds with an empty list before its palette is looked at.
  if (sprite->metadata.frame_count == 0) return ThemeFrames{};
  // Overlapping records are refused just for sprites without a registered group.
  ZK_TRY(check_ordinary_ranges(sprite->metadata, {decoded_limit, std::nullopt, !group}));
  PrivateColours colours = ZK_TRY(private_colours(sprite->envelope.palette));
  // Replaces the private slots. The private registration has still run, so a palette it cannot
  // hold is refused for grouped sprites too.
  if (group) colours.mapping = ZK_TRY(resolve_group_slots(palette->groups, *group, sprite->envelope.palette));
  ZK_TRY(check_compact_mapping(colours.mapping.size()));
  auto decoded = formats::decode_ordinary_theme_sprite(*sprite, colours.mapping);
  if (!decoded) return std::unexpected(base::TextError(decoded.error().message()));
  ColourRule rule;
  // Points into the local colours, which stay alive until ordinary_steps has returned. Group slots
  // must not be read through this table, since its numbering is private to the sprite.
  rule.private_table = group ? nullptr : &colours.table;
  rule.device_table = palette != nullptr ? &palette->colour_table : nullptr;
  return ordinary_steps(*decoded, rule, std::nullopt);
}

// The private registration is run for its failure alone: its colours are dropped, but a palette it
// cannot hold ends the call. Slots come from the group, so ColourRule carries just the device
// table and overlapping records are accepted.
[[nodiscard]] std::expected<ThemeFrames, base::TextError> sidecar_form(
    base::Bytes bytes, formats::SprProfile profile, std::uint64_t decoded_budget,
    std::uint64_t sidecar_budget, const PresentationPalette& palette, std::uint64_t group) {
  auto sprite = formats::parse_theme_spr(bytes, profile);
  if (!sprite) return std::unexpected(base::TextError(sprite.error().message()));
  if (sprite->metadata.frame_count == 0) return ThemeFrames{};
  ZK_TRY(check_ordinary_ranges(sprite->metadata, {decoded_budget, sidecar_budget, false}));
  (void)ZK_TRY(private_colours(sprite->envelope.palette));
  const std::vector<std::uint8_t> mapping =
      ZK_TRY(resolve_group_slots(palette.groups, group, sprite->envelope.palette));
  ZK_TRY(check_compact_mapping(mapping.size()));
  auto decoded = formats::decode_ordinary_theme_sprite(*sprite, mapping);
  if (!decoded) return std::unexpected(base::TextError(decoded.error().message()));
  ColourRule rule;
  rule.device_table = &palette.colour_table;
  return ordinary_steps(*decoded, rule, sidecar_budget);
}

}  // namespace

// Both sprite decoders call this before the mapping reaches the formats code; exactly
// kMaxCompactMappings entries still pass.
std::expected<void, base::TextError> check_compact_mapping(std::size_t entries) {
  if (entries > formats::kMaxCompactMappings) {
    formats::CompactPaletteError error;
    error.kind = formats::CompactPaletteError::Kind::TooManyMappings;
    error.entries = entries;
    return std::unexpected(base::TextError(error.message()));
  }
  return {};
}

// Searches from the newest registration back, so the last one wins: with sprite 7 registered to
// group 1 and later to group 2, the answer is 2.
std::optional<std::uint64_t> registered_group(const PresentationPalette& palette,
                                              std::uint32_t sprite_id) noexcept {
  for (auto it = palette.registrations.rbegin(); it != palette.registrations.rend(); ++it) {
    if (it->sprite_id == sprite_id) return it->group;
  }
  return std::nullopt;
}

std::expected<ThemeFrames, base::TextError> ordinary_theme_frames(base::Bytes bytes,
                                                                  formats::SprProfile profile,
                                                                  const PresentationPalette* palette,
                                                                  std::uint32_t sprite_id,
                                                                  std::uint64_t decoded_limit) {
  auto frames = registry_form(bytes, profile, palette, sprite_id, decoded_limit);
  if (!frames) {
    // The id is printed in hex directly after the word, so sprite 26 reads "resource0x1a".
    return std::unexpected(base::TextError(
        fmt::format("Ordinary atlas resource{:#x}: {}", sprite_id, frames.error().message())));
  }
  return frames;
}

// Gives the same frames as ordinary_theme_frames, but its errors carry the bare message without
// the sprite id.
std::expected<ThemeFrames, base::TextError> ordinary_theme_frames_unprefixed(
    base::Bytes bytes, formats::SprProfile profile, const PresentationPalette* palette,
    std::uint32_t sprite_id, std::uint64_t decoded_limit) {
  return registry_form(bytes, profile, palette, sprite_id, decoded_limit);
}

std::expected<ThemeFrames, base::TextError> ordinary_palette_frames(
    base::Bytes bytes, formats::SprProfile profile, std::uint64_t decoded_budget,
    std::uint64_t sidecar_budget, const PresentationPalette& palette, std::uint32_t sprite_id) {
  const auto group = registered_group(palette, sprite_id);
  // This refusal leaves without the resource prefix, since there is no group to name in it.
  if (!group) {
    return std::unexpected(
        fail("The ordinary palette sidecar requires its actual registered resource group."));
  }
  auto frames = sidecar_form(bytes, profile, decoded_budget, sidecar_budget, palette, *group);
  if (!frames) {
    return std::unexpected(
        base::TextError(fmt::format("Ordinary palette atlas resource{:#x}, native group{}: {}", sprite_id,
                                    *group, frames.error().message())));
  }
  return frames;
}

}  // namespace zk::presentation
