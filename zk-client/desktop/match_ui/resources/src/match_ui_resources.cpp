// Loading the overlay's artwork from the graphics archive, item by item, each failure kept as the
// item's own text.
#include "zk/match_ui_resources/match_ui_resources.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/img.h"
#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"
#include "zk/formats/spr.h"

namespace zk::match_ui_resources {

namespace {

// The palette fonts' selectors 1 to 8 lie at positions 0 to 7, selectors 16 to 27 at 8 to 19.
constexpr std::uint8_t kLastSmallSelector = 8;
constexpr std::uint8_t kFirstLargeSelector = 16;
constexpr std::uint8_t kLastLargeSelector = 27;

// Puts the archive path in front of the reason. The helpers below return the bare reason, and the
// loaders add the path just before storing the text.
[[nodiscard]] std::string ur_failure(std::string_view path, std::string_view reason) {
  return fmt::format("{}: {}", path, reason);
}

// The twenty fonts share one registry, so that together they use at most its 255 slots.
void ur_load_fonts(const formats::DirArchive& archive, MatchUiResources& resources) {
  // The registry outlives the loop, so slots taken by one font stay taken for the next. A font
  // late in the list can therefore fail on colours that would have fitted alone.
  auto registry = formats::palette_registry_with_range(1, 255);
  ZK_CHECK(registry.has_value(), "the palette font range 1 to 255 is valid");
  std::uint64_t total = 0;
  for (std::size_t position = 0; position < kPaletteFontCount; ++position) {
    const std::string_view path = kPaletteFontFiles[position].path;
    const formats::DirEntry* entry = formats::find_dir_entry(archive, path);
    if (entry == nullptr) {
      // A failed font leaves its position empty and the loop goes on, so one bad file costs only
      // its own selector.
      resources.font_failures[position] = ur_failure(path, kMissingFont);
      continue;
    }
    const std::uint64_t size = entry->payload.size();
    // The single-file limit is tested first, so the sum is formed only with a bounded size. A font
    // refused here adds nothing to the total, and a smaller one later in the list may still fit.
    if (size > kMaxPaletteFontBytes || total + size > kMaxPaletteFontTotalBytes) {
      resources.font_failures[position] = ur_failure(path, kFontsExceedCache);
      continue;
    }
    // A font within the bounds counts towards them whether or not it builds.
    total += size;
    auto built = formats::team_font_style(entry->payload, *registry);
    if (!built) {
      resources.font_failures[position] = ur_failure(path, built.error().message());
      continue;
    }
    resources.fonts[position] = std::move(built->style);
  }
}

// An IMG item's record, refused with the IMG error's text when the bytes do not hold exactly one.
[[nodiscard]] std::expected<formats::ImgRecord, std::string> ur_img_record(base::Bytes bytes) {
  auto parsed = formats::parse_img_record(bytes);
  if (!parsed) return std::unexpected(parsed.error().message());
  // Parsing succeeds even when bytes are left over after the record, so that case needs its own
  // test. The error carries the number of leftover bytes.
  if (!parsed->trailing.empty()) {
    return std::unexpected(
        formats::ImgError::of(formats::ImgError::Kind::TrailingBytes, parsed->trailing.size()).message());
  }
  return parsed->record;
}

// Rendered pixel bytes of the icons accepted so far. One budget serves both the highlighted and
// the plain set.
struct UrIconBudget {
  std::uint64_t pixel_bytes = 0;
};

// The checks run from cheap to costly: file size before parsing, sides before rendering, and the
// shared budget once the rendered size is known. The first one that fails supplies the reason.
[[nodiscard]] std::expected<ResourceImage, std::string> ur_icon(const formats::DirArchive& archive,
                                                                std::string_view path, UrIconBudget& budget) {
  const formats::DirEntry* entry = formats::find_dir_entry(archive, path);
  if (entry == nullptr) return std::unexpected(std::string(kMissingIcon));
  if (entry->payload.size() > kMaxIconFileBytes) return std::unexpected(std::string(kOversizedIcon));
  const formats::ImgRecord record = ZK_TRY(ur_img_record(entry->payload));
  // The sides come from the parsed record, so an oversized icon is turned away before pixels are
  // produced for it.
  if (record.width > kMaxIconSide || record.height > kMaxIconSide)
    return std::unexpected(std::string(kIconTooLarge));
  auto rendered = preview::render_indexed_image_preview(record);
  if (!rendered) return std::unexpected(preview::display_image_preview_error(rendered.error()));
  // The new total is committed only after it passes, so a refused icon uses up no budget. A total
  // exactly at the limit is still accepted.
  const std::uint64_t total = budget.pixel_bytes + rendered->pixels.size();
  if (total > kMaxIconPixelBytes) return std::unexpected(std::string(kIconsExceedBudget));
  budget.pixel_bytes = total;
  // The digest covers the file's bytes as stored in the archive, not the rendered pixels.
  return ResourceImage{*std::move(rendered), base::sha256(entry->payload)};
}

// Loads the "hi" set completely before the "lo" set from one budget. If the budget runs out, the
// plain icons are the first to go without. The weapon id indexes the file name, the icon and the
// failure alike, so the load order affects the budget but not where a result is stored.
void ur_load_icons(const formats::DirArchive& archive, MatchUiResources& resources) {
  UrIconBudget budget;
  const auto variant = [&](std::string_view folder, auto& icons, auto& failures) {
    for (const std::uint8_t id : kWeaponIconLoadOrder) {
      const std::string path = fmt::format("data\\icons\\{}\\{}", folder, kWeaponIconFiles[id]);
      auto icon = ur_icon(archive, path, budget);
      if (icon) {
        icons[id] = *std::move(icon);
      } else {
        failures[id] = ur_failure(path, icon.error());
      }
    }
  };
  variant("hi", resources.highlighted_icons, resources.highlighted_icon_failures);
  variant("lo", resources.plain_icons, resources.plain_icon_failures);
}

// Follows the same steps as ur_icon but has no running total: the file size and the two side
// limits bound each wind image by itself.
[[nodiscard]] std::expected<ResourceImage, std::string> ur_wind(const formats::DirArchive& archive,
                                                                std::string_view path) {
  const formats::DirEntry* entry = formats::find_dir_entry(archive, path);
  if (entry == nullptr) return std::unexpected(std::string(kMissingWind));
  if (entry->payload.size() > kMaxWindFileBytes) return std::unexpected(std::string(kOversizedWind));
  const formats::ImgRecord record = ZK_TRY(ur_img_record(entry->payload));
  if (record.width > kMaxWindWidth || record.height > kMaxWindHeight)
    return std::unexpected(std::string(kWindTooLarge));
  auto rendered = preview::render_indexed_image_preview(record);
  if (!rendered) return std::unexpected(preview::display_image_preview_error(rendered.error()));
  return ResourceImage{*std::move(rendered), base::sha256(entry->payload)};
}

// A border sprite, none when its first frame has nothing to draw (the position then stays empty
// without a failure text).
[[nodiscard]] std::expected<std::optional<ResourceSprite>, std::string> ur_border(
    const formats::DirArchive& archive, std::string_view path, std::uint64_t& pixel_bytes) {
  using Kind = sprite_preview::SpritePreviewError::Kind;
  const formats::DirEntry* entry = formats::find_dir_entry(archive, path);
  if (entry == nullptr) return std::unexpected(std::string(kMissingBorder));
  if (entry->payload.size() > kMaxReplayBorderFileBytes)
    return std::unexpected(std::string(kOversizedBorder));
  // Only frame 0 is drawn and only the Packed80 profile is tried, unlike the replay animation,
  // which tries three profiles.
  auto rendered =
      sprite_preview::render_sprite_frame_preview(entry->payload, formats::SprProfile::Packed80, 0);
  if (!rendered) {
    const Kind kind = rendered.error().kind;
    if (kind == Kind::NonPositiveSize || kind == Kind::NoDrawableArea) return std::nullopt;
    return std::unexpected(sprite_preview::display_sprite_preview_error(rendered.error()));
  }
  // The size is judged after rendering, and the caller's running total rises only when the border
  // is accepted. An empty or refused border leaves it unchanged.
  const std::uint64_t total = pixel_bytes + rendered->pixels.size();
  if (rendered->width > kMaxReplayBorderWidth || rendered->height > kMaxReplayBorderHeight ||
      total > kMaxReplayBorderPixelBytes) {
    return std::unexpected(std::string(kBorderExceedsCache));
  }
  pixel_bytes = total;
  return ResourceSprite{*std::move(rendered), base::sha256(entry->payload)};
}

}  // namespace

// Closes the gap between the two selector ranges. Selector 8 gives 7, selector 16 gives 16 - 16 +
// 8 = 8, and selector 27 gives 19. Selectors 0, 9 to 15 and 28 upwards have no position.
std::optional<std::size_t> palette_font_position(std::uint8_t selector) noexcept {
  if (selector >= 1 && selector <= kLastSmallSelector) return selector - 1u;
  if (selector >= kFirstLargeSelector && selector <= kLastLargeSelector)
    return selector - kFirstLargeSelector + std::size_t{kLastSmallSelector};
  return std::nullopt;
}

// Null means either an unknown selector or a font that did not load; palette_font_failure returns
// a text only in the second case. The pointer is borrowed and lives no longer than the resources.
const formats::FontStyle* palette_font(const MatchUiResources& resources, std::uint8_t selector) noexcept {
  const std::optional<std::size_t> position = palette_font_position(selector);
  return position ? resources.fonts[*position].get() : nullptr;
}

// The view points into the string held by the resources, so it must not outlive them.
std::optional<std::string_view> palette_font_failure(const MatchUiResources& resources,
                                                     std::uint8_t selector) noexcept {
  const std::optional<std::size_t> position = palette_font_position(selector);
  if (!position || !resources.font_failures[*position]) return std::nullopt;
  return *resources.font_failures[*position];
}

// Has three outcomes: a frame, nothing to draw, or an error text. Artwork that failed to load
// counts as nothing to draw, and its reason stays in the resources' failure fields. The returned
// pointers refer into the resources, so the caller must keep those alive.
std::expected<std::optional<ReplaySpriteFrame>, std::string> replay_animation_phase(
    const MatchUiResources& resources, std::uint32_t sprite, std::int32_t phase) {
  // Border sprites are still pictures, so the phase is ignored for them.
  if (sprite >= kFirstReplayBorderSprite && sprite < kFirstReplayBorderSprite + kReplayBorderFiles.size()) {
    const std::optional<ResourceSprite>& border = resources.replay_border[sprite - kFirstReplayBorderSprite];
    if (!border) return std::nullopt;
    return ReplaySpriteFrame{&border->frame, &border->source_digest};
  }
  if (sprite != kReplayAnimationSprite) return std::unexpected(std::string(kReplayNoRegistration));
  const std::optional<ReplayAnimation>& animation = resources.replay_animation;
  if (!animation || animation->frames.empty()) return std::nullopt;
  const auto n = static_cast<std::int64_t>(animation->frames.size());
  // Both ways give a value from 0 to 65535. With wrapping, phase -1 becomes 65535 and 65536
  // becomes 0; without it, -1 is held at 0 and 70000 at 65535.
  const std::int64_t p = (animation->phase_flags & kReplayPhaseWraps) != 0
                             ? std::int64_t{static_cast<std::uint16_t>(phase)}
                             : std::clamp<std::int64_t>(phase, 0, 65535);
  std::int64_t index = 0;
  if ((animation->phase_flags & kReplayForwardAndBack) != 0) {
    // The cycle has 2n - 1 bands, and bands from n upwards are mirrored. With 4 frames, phase
    // 40000 gives 40000 * 7 / 65536 = 4, which becomes 7 - 4 = 3. The full run is 0 1 2 3 3 2 1,
    // so the last frame is held for two bands and frame 0 for one.
    index = p * (2 * n - 1) / 65536;
    if (index >= n) index = 2 * n - 1 - index;
  } else {
    index = p * n / 65536;
  }
  if (index < 0 || index >= n) {
    formats::SprPhaseError error;
    error.kind = formats::SprPhaseError::Kind::FrameIndexOutOfRange;
    error.index = static_cast<std::int32_t>(index);
    error.frame_count = static_cast<std::uint16_t>(n);
    return std::unexpected(error.message());
  }
  const std::optional<sprite_preview::DecodedFrame>& frame =
      animation->frames[static_cast<std::size_t>(index)];
  // Frames without a drawable area keep an empty entry, so the index still matches the sprite's
  // own frame number.
  if (!frame) return std::nullopt;
  return ReplaySpriteFrame{&*frame, &animation->source_digest};
}

// Each item ends as a result, a failure text or, for a border, neither. No failure stops the items
// after it, so callers must test each item they use. The finished object is handed out as const.
std::shared_ptr<const MatchUiResources> load_match_ui_resources(const formats::DirArchive& archive) {
  auto resources = std::make_shared<MatchUiResources>();
  ur_load_fonts(archive, *resources);
  ur_load_icons(archive, *resources);
  for (std::size_t side = 0; side < kWindImageFiles.size(); ++side) {
    auto wind = ur_wind(archive, kWindImageFiles[side]);
    if (wind) {
      resources->wind_images[side] = *std::move(wind);
    } else {
      resources->wind_failures[side] = ur_failure(kWindImageFiles[side], wind.error());
    }
  }
  // One total runs across all the border pieces in list order, separate from the icon budget.
  std::uint64_t border_bytes = 0;
  for (std::size_t position = 0; position < kReplayBorderFiles.size(); ++position) {
    auto border = ur_border(archive, kReplayBorderFiles[position], border_bytes);
    if (border) {
      // The assigned value may itself be empty, for a border with nothing to draw; that is why no
      // failure is recorded then.
      resources->replay_border[position] = *std::move(border);
    } else {
      resources->replay_border_failures[position] = ur_failure(kReplayBorderFiles[position], border.error());
    }
  }
  // The missing file is reported here because load_replay_animation sees only bytes and cannot
  // tell absence from a bad sprite.
  if (const formats::DirEntry* entry = formats::find_dir_entry(archive, kReplayAnimationFile)) {
    auto animation = load_replay_animation(entry->payload);
    if (animation) {
      resources->replay_animation = *std::move(animation);
    } else {
      resources->replay_animation_failure = ur_failure(kReplayAnimationFile, animation.error());
    }
  } else {
    resources->replay_animation_failure =
        fmt::format("{}: missing original animated replay artwork", kReplayAnimationFile);
  }
  return resources;
}

}  // namespace zk::match_ui_resources
