// Building the match sprite atlas: sprites in a fixed order, each decoded once through the checked
// decoders when the match has a presentation palette, frames cut into pages of 18, pages checked
// against their packed scene atlas and given their palette group map and palette image. Every
// failure drops what was built and returns one sentence.
#include "zk/presentation/atlas_palette.h"

#include <fmt/format.h>

#include <algorithm>
#include <new>

#include "zk/base/try.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/theme_frames.h"
#include "zk/resources/match_resources.h"

namespace zk::presentation {

namespace {

[[nodiscard]] base::TextError atlas_fail(std::string_view text) {
  return base::TextError(text);
}

// These two profiles go through the ordinary decoders: in checked_frames they select the unpacked
// variant, and in build_sprite they allow the fallback to ordinary theme frames.
[[nodiscard]] bool ordinary_profile(formats::SprProfile profile) noexcept {
  return profile == formats::SprProfile::Theme80 || profile == formats::SprProfile::Theme32;
}

// A frame of a sprite's step: its RGBA and, from the checked decoders, its palette identity.
struct StepFrame {
  std::vector<std::uint8_t> rgba;
  // One byte per pixel, row by row and without a border, so it holds a quarter as many entries as
  // the RGBA. It is empty for frames from the preview renderer.
  std::optional<std::vector<std::uint8_t>> identity;
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  formats::SprFrameSelection geometry{};
};

// Running byte totals over the whole atlas, not per sprite: the same object passes through every
// build_sprite and build_page call, so a late sprite can fail because earlier ones used up the
// room.
struct AtlasBudget {
  std::uint64_t decoded = 0;
  std::uint64_t pages = 0;
};

// The checked frames (with palette identity) of a registered sprite, or none.
[[nodiscard]] std::expected<std::optional<ThemeFrames>, base::TextError> checked_frames(
    const AtlasSources& sources, const AtlasSpriteSource& sprite, const AtlasBudget& budget) {
  // An empty result is no failure. It tells build_sprite to try the next way of decoding, for want
  // of a scene, a palette or a registration of this sprite.
  if (!sources.scene_present || sources.palette == nullptr) return std::nullopt;
  if (!registered_group(*sources.palette, sprite.sprite_id)) return std::nullopt;
  // The minimum keeps the unsigned subtraction from wrapping. The quarter passed along with the
  // remainder is the same allowance in pixels, at four bytes each.
  const std::uint64_t remaining = kMaxAtlasDecodedBytes - std::min(budget.decoded, kMaxAtlasDecodedBytes);
  if (ordinary_profile(sprite.profile)) {
    return ordinary_palette_frames(sprite.bytes, sprite.profile, remaining, remaining / 4, *sources.palette,
                                   sprite.sprite_id);
  }
  return packed_palette_frames(sprite.bytes, sprite.profile, remaining, remaining / 4, *sources.palette,
                               sprite.sprite_id);
}

// Copies instead of moving, because a later step of the cycle may select the same decoded frame
// again.
[[nodiscard]] StepFrame step_from_theme_frame(const ThemeFrame& frame) {
  return StepFrame{frame.rgba, frame.palette_identity, frame.width, frame.height, frame.geometry};
}

// The palette group map of a page: each frame's identity with a one-pixel border repeating its edge.
[[nodiscard]] std::expected<std::vector<std::uint8_t>, base::TextError> page_group_map(
    const SceneAtlas& atlas, std::span<const StepFrame> frames) {
  std::vector<std::uint8_t> map;
  try {
    // Pixels that no frame or border covers stay in class 0. A failed allocation becomes an error
    // sentence here instead of an exception leaving the build.
    map.assign(std::size_t{atlas.width} * atlas.height, 0);
  } catch (const std::bad_alloc&) {
    return std::unexpected(atlas_fail("Could not reserve the bounded palette group atlas."));
  }
  // Relies on check_palette_page having passed: every frame has an identity, and its place leaves
  // room for the border on all four sides.
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const SceneAtlasPlacement& at = atlas.frames[f];
    const std::vector<std::uint8_t>& identity = *frames[f].identity;
    const std::int64_t w = frames[f].width;
    const std::int64_t h = frames[f].height;
    for (std::int64_t row = 0; row < h + 2; ++row) {
      const std::int64_t source_row = std::clamp<std::int64_t>(row - 1, 0, h - 1);
      for (std::int64_t column = 0; column < w + 2; ++column) {
        // Clamping repeats the edge pixels into the border. For a frame 2 pixels wide, columns 0,
        // 1, 2 and 3 read source columns 0, 0, 1 and 1.
        const std::int64_t source_column = std::clamp<std::int64_t>(column - 1, 0, w - 1);
        // The loop starts one pixel above and to the left of the frame's place, which is why a
        // place of 0 in either direction is refused beforehand.
        const std::size_t to = static_cast<std::size_t>((at.y - 1 + row) * atlas.width + (at.x - 1 + column));
        map[to] = identity[static_cast<std::size_t>(source_row * w + source_column)];
      }
    }
  }
  return map;
}

// Guards the unchecked index arithmetic of page_group_map by comparing the built atlas with the
// frames it was made from. Placement f must describe frame f, so the order of the inputs has to be
// kept.
[[nodiscard]] std::expected<void, base::TextError> check_palette_page(const SceneAtlas& atlas,
                                                                      std::span<const StepFrame> frames) {
  if (atlas.frames.size() != frames.size()) {
    return std::unexpected(atlas_fail("Palette atlas source count differs from its prepared RGBA atlas."));
  }
  const std::uint64_t w = atlas.width;
  const std::uint64_t h = atlas.height;
  // The sides are bounded before they are multiplied, and the product is taken in 64 bits, so it
  // cannot wrap past the pixel limit.
  if (w < 1 || h < 1 || w > kMaxAtlasPageSide || h > kMaxAtlasPageSide || w * h > kMaxAtlasPagePixels) {
    return std::unexpected(atlas_fail("Palette atlas exceeds the existing bounded RGBA atlas capacity."));
  }
  if (atlas.rgba.size() != 4 * w * h) {
    return std::unexpected(atlas_fail("Palette atlas RGBA dimensions and byte count differ."));
  }
  for (std::size_t f = 0; f < frames.size(); ++f) {
    const SceneAtlasPlacement& at = atlas.frames[f];
    const StepFrame& frame = frames[f];
    // The comparison with the page side uses "or equal" to leave one pixel for the right and lower
    // border. On a page 10 wide, a frame 8 wide fits at x 1 (9 is below 10) but not at x 2.
    if (at.width != frame.width || at.height != frame.height || at.geometry != frame.geometry ||
        frame.rgba.size() != std::size_t{4} * frame.width * frame.height || at.x < 1 || at.y < 1 ||
        std::uint64_t{at.x} + frame.width >= w || std::uint64_t{at.y} + frame.height >= h) {
      return std::unexpected(
          atlas_fail("Palette atlas frame metadata differs from its prepared RGBA frame."));
    }
    ZK_TRY(check_group_rgba(frame.identity->size(), frame.rgba, kMaxAtlasDecodedBytes / 4));
  }
  return {};
}

// Turns up to one page of frames into a scene atlas plus its palette data. The span must not be
// empty, since the first frame decides whether the page carries identities; build_sprite calls it
// only with at least one frame.
[[nodiscard]] std::expected<AtlasPage, base::TextError> build_page(const AtlasSources& sources,
                                                                   const AtlasFrameServices& services,
                                                                   std::span<const StepFrame> frames,
                                                                   AtlasBudget& budget) {
  const bool with_identity = frames.front().identity.has_value();
  for (const StepFrame& frame : frames) {
    // A page has one group map for all its frames, so a frame without an identity among others
    // that have one would leave part of the map undefined.
    if (frame.identity.has_value() != with_identity) {
      return std::unexpected(
          atlas_fail("A normal atlas cannot mix checked and unavailable palette identities."));
    }
  }
  std::vector<AtlasFrameInput> inputs;
  inputs.reserve(frames.size());
  for (const StepFrame& frame : frames)
    inputs.push_back({frame.rgba, frame.width, frame.height, frame.geometry});
  SceneAtlas atlas = ZK_TRY(services.build_scene_atlas(inputs));

  AtlasPage page;
  std::optional<std::vector<std::uint8_t>> map;
  if (with_identity) {
    // The check must come before the map, which writes at the placements without testing them.
    ZK_TRY(check_palette_page(atlas, frames));
    map = ZK_TRY(page_group_map(atlas, frames));
  }
  // Counts the finished page including its borders and unused area, so this total differs from the
  // sum of the decoded frames.
  budget.pages += atlas.rgba.size();
  if (budget.pages > kMaxAtlasPageBytes)
    return std::unexpected(atlas_fail("Match sprites exceed the atlas cache limit."));
  // Three outcomes follow: checked identities give a real map and image; the class 0 case gives an
  // image from an all-zero map; and a scene whose palette is absent leaves the page with neither.
  if (map) {
    page.palette_image = ZK_TRY(build_atlas_palette_image(atlas.rgba, *map, atlas.width, atlas.height));
    page.palette_group_map = std::make_shared<const std::vector<std::uint8_t>>(*std::move(map));
  } else if (!sources.scene_present || sources.palette != nullptr) {
    // Without scene resources every page is still drawn through a palette image, all class 0. So is
    // the page of a sprite the palette prefix did not register although the scene has its palette
    // (a sprite the resources read a second time under another id): with its class-0 map it is
    // drawn in its own colours instead of failing every frame the presentation shades.
    if (atlas.rgba.size() > kMaxPaletteImageRgbaBytes) {
      return std::unexpected(atlas_fail("Palette image exceeds its checked pixel extent."));
    }
    // One class byte per pixel, hence a quarter of the RGBA size. The vector is moved into the
    // page only after the palette image has been built from it, and only when a scene is present.
    std::vector<std::uint8_t> zeros(atlas.rgba.size() / 4, 0);
    page.palette_image = ZK_TRY(build_atlas_palette_image(atlas.rgba, zeros, atlas.width, atlas.height));
    if (sources.scene_present)
      page.palette_group_map = std::make_shared<const std::vector<std::uint8_t>>(std::move(zeros));
  }
  // Moved last, because the palette image above is still built from this atlas's pixels and sides.
  page.scene_atlas = std::make_shared<const SceneAtlas>(std::move(atlas));
  return page;
}

// Reads the sprite's header, chooses one of three frame sources, walks the animation cycle into
// steps and cuts the collected frames into pages. The frame sources are tried in order: checked
// palette frames, ordinary theme frames, then the preview renderer one phase at a time.
[[nodiscard]] std::expected<AtlasSprite, base::TextError> build_sprite(const AtlasSources& sources,
                                                                       const AtlasFrameServices& services,
                                                                       const AtlasSpriteSource& source,
                                                                       AtlasBudget& budget) {
  auto envelope = formats::read_spr_envelope_for_profile(source.bytes, source.profile);
  if (!envelope) return std::unexpected(base::TextError(envelope.error().message()));
  auto metadata = formats::parse_spr_metadata(*envelope, source.profile);
  if (!metadata) return std::unexpected(base::TextError(metadata.error().message()));

  AtlasSprite sprite;
  sprite.sprite_id = source.sprite_id;
  sprite.header_word = metadata->header_word;
  sprite.flags = metadata->flags;
  sprite.width = metadata->width;
  sprite.height = metadata->height;
  sprite.frame_count = metadata->frame_count;
  const std::uint16_t n = metadata->frame_count;
  // A sprite without frames is kept with its header values but has no steps or pages. Leaving here
  // also means the cycle is never computed for zero frames.
  if (n == 0) return sprite;

  const std::optional<ThemeFrames> checked = ZK_TRY(checked_frames(sources, source, budget));
  std::optional<ThemeFrames> ordinary;
  if (!checked && ordinary_profile(source.profile)) {
    // Given the whole decoded limit rather than what is left of it; the shared total is enforced
    // step by step in the loop below.
    ordinary = ZK_TRY(ordinary_theme_frames(source.bytes, source.profile,
                                            sources.scene_present ? sources.palette : nullptr,
                                            source.sprite_id, kMaxAtlasDecodedBytes));
  }

  const std::uint64_t cycle = cycle_length(n, metadata->flags);
  std::vector<StepFrame> frames;
  for (std::uint64_t k = 0; k < cycle; ++k) {
    const std::uint32_t phase = cycle_phase(k, cycle);
    auto selection = formats::spr_frame_for_phase(*metadata, static_cast<std::int32_t>(phase));
    if (!selection) return std::unexpected(base::TextError(selection.error().message()));
    // An empty frame still takes a step, marked as having no picture, so that step k keeps
    // matching position k of the cycle. It adds nothing to the pages or the budget.
    if (selection->width < 1 || selection->height < 1) {
      sprite.steps.push_back({false, 0});
      continue;
    }
    // A back-and-forth cycle shows its frames twice: each step takes a copy of its selected frame.
    StepFrame frame;
    if (checked) {
      // Both the index and the entry are tested, since the decoded list can be shorter than the
      // selection asks for or hold an empty entry.
      if (selection->frame >= checked->size() || !(*checked)[selection->frame]) {
        return std::unexpected(atlas_fail("Missing checked indexed palette frame."));
      }
      frame = step_from_theme_frame(*(*checked)[selection->frame]);
    } else if (ordinary) {
      if (selection->frame >= ordinary->size() || !(*ordinary)[selection->frame]) {
        return std::unexpected(atlas_fail("Missing checked ordinary theme frame."));
      }
      frame = step_from_theme_frame(*(*ordinary)[selection->frame]);
    } else {
      // Takes the phase, while the two decoded lists above are indexed by the frame selected for
      // that phase.
      auto rendered = services.render_sprite_frame_preview(source.bytes, source.profile,
                                                           static_cast<std::int32_t>(phase));
      if (!rendered) {
        return std::unexpected(base::TextError(fmt::format(
            "Match sprite {:#x} phase {}: {}", source.sprite_id, phase, rendered.error().message())));
      }
      // Without an identity, the page built from these frames can only get the class 0 map or none
      // at all.
      frame = StepFrame{std::move(rendered->rgba), std::nullopt, rendered->width, rendered->height,
                        rendered->geometry};
    }
    // Every step counts, including repeats: a frame shown twice in a back-and-forth cycle is
    // charged twice, because two copies are held.
    budget.decoded += frame.rgba.size();
    if (budget.decoded > kMaxAtlasDecodedBytes) {
      return std::unexpected(atlas_fail("Match sprites exceed the decoded cache limit."));
    }
    // Stores the index the frame is about to get, so it must come before the push. The index runs
    // across all pages of the sprite: with 18 frames per page, index 20 is the frame at position 2
    // of page 1.
    sprite.steps.push_back({true, frames.size()});
    frames.push_back(std::move(frame));
  }

  // The last page takes what remains: 40 frames give pages of 18, 18 and 4.
  for (std::size_t first = 0; first < frames.size(); first += kAtlasFramesPerPage) {
    const std::size_t count = std::min(kAtlasFramesPerPage, frames.size() - first);
    sprite.pages.push_back(
        ZK_TRY(build_page(sources, services, std::span(frames).subspan(first, count), budget)));
  }
  return sprite;
}

}  // namespace

// Lists sprites first, then companions, then the scene's bubbles. The order matters when an id
// occurs twice, because the index keeps the earlier one. The palette is a plain pointer into the
// resources, so they must outlive the result.
AtlasSources atlas_sources_from(const resources::MatchResources& resources) {
  AtlasSources sources;
  for (const auto* table : {&resources.sprites, &resources.companions}) {
    for (const resources::MatchSpriteEntry& entry : *table) {
      sources.sprites.push_back(
          {entry.bytes, entry.resource, resources::match_sprite_profile(resources, entry.resource)});
    }
  }
  if (resources.scene && resources.scene->has_value()) {
    const resources::SceneResources& scene = **resources.scene;
    sources.scene_present = true;
    if (scene.theme_palette.has_value()) {
      // The cast gives null when the scene's palette is of another type. The scene still counts as
      // present then, so the pages are built without palette image and map.
      sources.palette = dynamic_cast<const PresentationPalette*>(scene.theme_palette->get());
    }
    for (const resources::BubbleSprite& bubble : scene.bubbles) {
      const auto profile = formats::spr_profile_from_number(bubble.profile);
      // A bubble without bytes or with an unknown profile number is passed over quietly and does
      // not fail the atlas.
      if (!bubble.bytes || !profile) continue;
      // The stated length is capped by the bytes at hand, since taking more than a span holds is
      // undefined: a length of 500 over 400 bytes uses 400.
      sources.sprites.push_back(
          {base::Bytes(*bubble.bytes).first(std::min<std::size_t>(bubble.length, bubble.bytes->size())),
           bubble.id, *profile});
    }
  }
  return sources;
}

// Builds the sprites one after another against one budget. The first failure returns at once and
// the partly built atlas is destroyed with it. The index is made last, when no sprite changes its
// position any more.
std::expected<MatchSpriteAtlas, base::TextError> build_match_sprite_atlas(
    const AtlasSources& sources, const AtlasFrameServices& services) {
  MatchSpriteAtlas atlas;
  AtlasBudget budget;
  atlas.sprites.reserve(sources.sprites.size());
  for (const AtlasSpriteSource& source : sources.sprites) {
    atlas.sprites.push_back(ZK_TRY(build_sprite(sources, services, source, budget)));
  }
  index_match_sprite_atlas(atlas);
  return atlas;
}

// Starts from nothing each time, so it can be called again after the sprite list has changed.
// Every page must already have its scene atlas, which is read here without a test.
void index_match_sprite_atlas(MatchSpriteAtlas& atlas) {
  atlas.index.clear();
  atlas.largest_page_side = 0;
  for (std::size_t i = 0; i < atlas.sprites.size(); ++i) {
    // An id that is already present is left alone, so the first sprite with an id wins. A later
    // duplicate stays in the list but cannot be found through the index.
    atlas.index.try_emplace(atlas.sprites[i].sprite_id, i);
    for (const AtlasPage& page : atlas.sprites[i].pages) {
      atlas.largest_page_side = std::max<std::uint64_t>(
          {atlas.largest_page_side, page.scene_atlas->width, page.scene_atlas->height});
    }
  }
}

// A copy of the records only: the scene atlases and group maps are held by shared pointers, so
// their pixels are shared with the source and not duplicated.
std::vector<AtlasSprite> clone_match_sprite_atlas(const std::vector<AtlasSprite>& sprites) {
  return sprites;
}

// Works on a copy and leaves the given sprites with their handles. The copy gives up its texture,
// shaded palette and upload bytes on every page but keeps the scene atlas, group map and palette
// image.
std::vector<AtlasSprite> evict_unused_atlas_entries(const std::vector<AtlasSprite>& sprites) {
  std::vector<AtlasSprite> copy = clone_match_sprite_atlas(sprites);
  for (AtlasSprite& sprite : copy) {
    for (AtlasPage& page : sprite.pages) {
      // Dropping the copy's handle frees the texture when it was the last one; the texture manager
      // queues the removal for the render thread.
      page.texture.reset();
      page.shaded_palette.reset();
      page.upload_bytes.reset();
    }
  }
  return copy;
}

// Returns a position in the atlas's sprite list, so index_match_sprite_atlas must have run since
// that list last changed. A team without a marker sprite gives none.
std::optional<std::size_t> marker_sprite_record(const MatchSpriteAtlas& atlas, std::uint32_t team) {
  const auto found = atlas.index.find(kMarkerSpriteBase + team);
  if (found == atlas.index.end()) return std::nullopt;
  return found->second;
}

}  // namespace zk::presentation
