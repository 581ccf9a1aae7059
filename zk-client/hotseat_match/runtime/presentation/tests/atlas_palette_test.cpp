// The match sprite atlas over the match data fixture (loaded as match resources, with the real
// palette prefix as the scene palette), and its rules for steps, pages, identities and budgets.
#include "zk/presentation/atlas_palette.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <set>

#include "atlas_test_support.h"
#include "zk/assets/asset_store.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/presentation/palette.h"
#include "zk/presentation/palette_prefix.h"
#include "zk/presentation/theme_frames.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/sprite_groups.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/spr_writer.h"
#include "zk/ui/context.h"

namespace zk::presentation {
namespace {

// Match resources loaded once from a game folder holding the fixture.
const resources::MatchResources& fixture_resources() {
  // The static local is initialised on the first call only, so the tests that use the fixture
  // share one load and must leave it unchanged. A test that wants other inputs edits its own
  // AtlasSources, as the one without a scene does.
  static const resources::MatchResources loaded = [] {
    auto resources = test::load_atlas_fixture_resources();
    EXPECT_TRUE(resources.has_value()) << resources.error().message();
    return *std::move(resources);
  }();
  return loaded;
}

// The expected values are worked out again from the source bytes and the palette registrations
// rather than read back from the atlas. A wrong step count, geometry or colour class therefore
// can't confirm itself.
TEST(MatchSpriteAtlas, FixtureSpritesAreEachInTheAtlasOnce) {
  const resources::MatchResources& resources = fixture_resources();
  const AtlasSources sources = atlas_sources_from(resources);
  ASSERT_TRUE(resources.scene != nullptr);
  ASSERT_TRUE(resources.scene->has_value()) << resources.scene->error().message();
  ASSERT_TRUE(sources.scene_present);
  const auto& scene_palette = (*resources.scene)->theme_palette;
  ASSERT_TRUE(scene_palette.has_value()) << scene_palette.error().message();
  ASSERT_NE(sources.palette, nullptr) << "the scene palette is the prefix";
  const test::PreviewRendererDouble services;
  const auto atlas = build_match_sprite_atlas(sources, services);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  ASSERT_EQ(atlas->sprites.size(), sources.sprites.size());

  // Every sprite the match loads is decoded into exactly one record.
  std::set<std::uint32_t> ids;
  // The set drops duplicates, so its size equals the number of sources only if no id occurs twice.
  // The index is compared with the same count next, which rules out a sprite without an entry of
  // its own.
  for (const AtlasSpriteSource& s : sources.sprites) ids.insert(s.sprite_id);
  EXPECT_EQ(ids.size(), sources.sprites.size());
  EXPECT_EQ(atlas->index.size(), ids.size());
  for (std::size_t i = 0; i < sources.sprites.size(); ++i) {
    // Records keep the order of the sources, so one position addresses both lists.
    const AtlasSprite& sprite = atlas->sprites[i];
    const AtlasSpriteSource& source = sources.sprites[i];
    EXPECT_EQ(sprite.sprite_id, source.sprite_id);
    auto envelope = formats::read_spr_envelope_for_profile(source.bytes, source.profile);
    ASSERT_TRUE(envelope.has_value());
    auto metadata = formats::parse_spr_metadata(*envelope, source.profile);
    ASSERT_TRUE(metadata.has_value());
    // The cycle counts steps, not stored frames: the flags can make a sprite play back and forth,
    // and then 4 frames give 7 steps.
    const std::uint64_t cycle = cycle_length(metadata->frame_count, metadata->flags);
    ASSERT_EQ(sprite.steps.size(), cycle) << source.sprite_id;
    // A registration is optional. The class check further down applies only to sprites that have
    // one.
    const bool registered = registered_group(*sources.palette, source.sprite_id).has_value();
    for (std::uint64_t k = 0; k < cycle; ++k) {
      const AtlasStep& step = sprite.steps[k];
      ASSERT_TRUE(step.present);
      EXPECT_EQ(step.frame_index, k);
      // Steps fill pages in order, 18 to a page. Step 20, for example, is slot 2 of page 1.
      const AtlasPage& page = sprite.pages[k / kAtlasFramesPerPage];
      const SceneAtlasPlacement& placed = page.scene_atlas->frames[k % kAtlasFramesPerPage];
      // The step is turned into a phase and back into a frame selection, the same route a caller
      // of the renderer takes. A page that put the right frames in the wrong slots would fail the
      // geometry comparison below.
      const auto selection =
          formats::spr_frame_for_phase(*metadata, static_cast<std::int32_t>(cycle_phase(k, cycle)));
      ASSERT_TRUE(selection.has_value());
      // The hotspot and the frame record travel with the frame into the atlas.
      EXPECT_EQ(placed.geometry, *selection);
      // A sprite the prefix did not register is drawn through a class-0 palette image as well.
      EXPECT_TRUE(page.palette_image.has_value());
      EXPECT_NE(page.palette_group_map, nullptr);
      if (registered) {
        // Graphics sprites are group 1, the scene's water sprites group 2: every opaque page pixel
        // carries that class, every margin and transparent pixel class 0.
        const auto klass = static_cast<std::uint8_t>(*registered_group(*sources.palette, source.sprite_id));
        const auto& map = *page.palette_group_map;
        const auto& rgba = page.scene_atlas->rgba;
        // The map has one byte for each pixel and the page four, so the alpha of pixel p is at 4 *
        // p + 3; for pixel 2 that is byte 11.
        for (std::size_t p = 0; p < map.size(); ++p) {
          if (rgba[4 * p + 3] == 255) {
            // A fatal assertion ends the test at the first wrong pixel. A non-fatal one could
            // report a failure for each pixel of a page.
            ASSERT_EQ(map[p], klass) << source.sprite_id;
          }
        }
      }
      // Building needs no UI context and leaves the texture empty; it is filled only when a page
      // is loaded into a context, as the eviction test does by hand.
      EXPECT_FALSE(page.texture.has_value());
    }
  }
  EXPECT_GT(atlas->largest_page_side, 0u);
  // Marker 1 is drawn with sprite 622. The two sides are compared with each other, so the check
  // holds whether or not the fixture carries that sprite.
  EXPECT_TRUE(marker_sprite_record(*atlas, 1).has_value() == atlas->index.contains(622));
}

TEST(MatchSpriteAtlas, WithoutSceneEveryPageHasAClassZeroPaletteImage) {
  AtlasSources sources = atlas_sources_from(fixture_resources());
  // Both fields are changed together: the flag says whether there is a scene, the pointer whether
  // its palette can be used. The budget test covers the remaining pairing, a scene without a
  // palette.
  sources.scene_present = false;
  sources.palette = nullptr;
  sources.sprites.resize(3);
  const test::PreviewRendererDouble services;
  const auto atlas = build_match_sprite_atlas(sources, services);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  for (const AtlasSprite& sprite : atlas->sprites) {
    for (const AtlasPage& page : sprite.pages) {
      ASSERT_TRUE(page.palette_image.has_value());
      const auto& entries = *page.palette_image->entries;
      for (std::size_t e = 0; e < entries.size(); e += 5) EXPECT_EQ(entries[e], 0);
    }
  }
}

// Builds a sprite of 4 by 1 pixel frames that differ only in their last pixel. That pixel is 1 + f
// % 70, so it stays between 1 and 70: frame 0 has 1, frame 69 has 70 and frame 70 starts again at
// 1. Up to 70 frames are therefore distinct, and no pixel value is 0.
std::vector<std::uint8_t> packed_frames_sprite(std::size_t frames, std::uint16_t flags) {
  std::vector<testkit::SprFrameImage> images;
  for (std::size_t f = 0; f < frames; ++f)
    images.push_back({0, 0, 4, 1, {1, 2, 3, static_cast<std::uint8_t>(1 + f % 70)}});
  return testkit::write_spr(testkit::packed_spr_spec(formats::SprProfile::Packed80, 4, 1, flags, images, 4));
}

TEST(MatchSpriteAtlas, StepsAndPages) {
  // Nineteen frames are one more than a page holds, the smallest count that needs a second page.
  const auto nineteen = packed_frames_sprite(19, 0);
  const auto back_and_forth = packed_frames_sprite(4, formats::kSprFlagPingPong);
  const auto empty =
      testkit::write_spr(testkit::packed_spr_spec(formats::SprProfile::Packed80, 4, 1, 0, {}, 1));
  AtlasSources sources;
  // The last entry repeats id 40 with different bytes, so the index has to choose between two
  // records. The third has no frames at all, which is accepted and gives a record without steps or
  // pages.
  sources.sprites = {{nineteen, 40}, {back_and_forth, 41}, {empty, 42}, {back_and_forth, 40}};
  const test::PreviewRendererDouble services;
  const auto atlas = build_match_sprite_atlas(sources, services);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  const AtlasSprite& long_sprite = atlas->sprites[0];
  ASSERT_EQ(long_sprite.pages.size(), 2u);
  EXPECT_EQ(long_sprite.pages[0].scene_atlas->frames.size(), 18u);
  EXPECT_EQ(long_sprite.pages[1].scene_atlas->frames.size(), 1u);
  // Steps count on across pages: the single frame of the second page is step 18, not step 0 of
  // that page.
  EXPECT_EQ(long_sprite.steps[18], (AtlasStep{true, 18}));
  EXPECT_EQ(atlas->sprites[1].steps.size(), 7u);
  EXPECT_TRUE(atlas->sprites[2].steps.empty());
  EXPECT_TRUE(atlas->sprites[2].pages.empty());
  // The index maps a sprite id to its position in the sprites list, so an empty sprite can still
  // be looked up.
  EXPECT_EQ(atlas->index.at(42), 2u);
  EXPECT_EQ(atlas->index.at(40), 0u);  // the first record keeps the id
}

TEST(MatchSpriteAtlas, BackAndForthSpritesWithPaletteIdentityReuseTheirFrames) {
  // Registered sprites take their frames from the checked list by selected frame: the steps on the
  // way back show the frames of the way out again.
  const auto sprite = packed_frames_sprite(4, formats::kSprFlagPingPong);
  PaletteGroups groups = new_palette_groups();
  // The colours have to be in the groups before the colour table is built, because the groups are
  // moved into it on the next line.
  ASSERT_TRUE(register_scene_sprite_palette(groups[0], sprite, 0));
  PresentationPalette palette = build_presentation_colour_table(std::move(groups));
  // This links the sprite id to its colours. Group numbers start at 1 while the groups are indexed
  // from 0, so the colours put in groups[0] belong to group 1; class 0 is left for pixels without
  // a group.
  palette.registrations.push_back({41, 1});
  AtlasSources sources;
  sources.sprites = {{sprite, 41}};
  sources.scene_present = true;
  // The sources hold only a pointer, so the palette must outlive the build.
  sources.palette = &palette;
  const test::PreviewRendererDouble services;
  const auto atlas = build_match_sprite_atlas(sources, services);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  ASSERT_EQ(atlas->sprites[0].steps.size(), 7u);
  const AtlasPage& page = atlas->sprites[0].pages[0];
  ASSERT_TRUE(page.palette_image.has_value());
  // Collects the stored frame behind each placement. Seven placements with only four different
  // frames show that the way back repeats frames and adds no new ones.
  std::set<std::uint16_t> shown;
  for (const SceneAtlasPlacement& placed : page.scene_atlas->frames) shown.insert(placed.geometry.frame);
  EXPECT_EQ(shown, (std::set<std::uint16_t>{0, 1, 2, 3}));
  // The repeated frames still get placements of their own, one for each step, so a step number can
  // be used directly as a slot number.
  EXPECT_EQ(page.scene_atlas->frames.size(), 7u);
}

// The frame services of the tests, with hooks that damage a rendered frame or a packed page and a
// record of the phases the renderer was asked for.
class HookedServices final : public AtlasFrameServices {
 public:
  [[nodiscard]] std::expected<RenderedSpriteFrame, base::TextError> render_sprite_frame_preview(
      base::Bytes bytes, formats::SprProfile profile, std::int32_t phase) const override {
    // The phase is recorded before the failure hook is looked at, so a refused request is in the
    // list too.
    phases.push_back(phase);
    if (render_failure) return std::unexpected(base::TextError(*render_failure));
    auto frame = inner_.render_sprite_frame_preview(bytes, profile, phase);
    // Only the byte count is changed; width, height and geometry stay those of the real frame.
    // This lets a tiny sprite stand for a huge one in the budget test.
    if (frame && rendered_bytes) frame->rgba.assign(*rendered_bytes, 0);
    return frame;
  }
  [[nodiscard]] std::expected<SceneAtlas, base::TextError> build_scene_atlas(
      std::span<const AtlasFrameInput> frames) const override {
    auto atlas = inner_.build_scene_atlas(frames);
    // The hook runs after packing succeeded, so it changes a well-formed page and a test can break
    // exactly one property of it.
    if (atlas && damage) damage(*atlas);
    return atlas;
  }

  // Mutable because the interface methods are const. The list is never cleared, so a test that
  // compares it needs a fresh instance.
  mutable std::vector<std::int32_t> phases;
  std::optional<std::string> render_failure;
  std::optional<std::size_t> rendered_bytes;
  // A plain function pointer takes only lambdas without captures, so the damage can't depend on
  // state of the test.
  void (*damage)(SceneAtlas&) = nullptr;

 private:
  test::PreviewRendererDouble inner_;
};

// A packed sprite registered in group 1 of its own presentation palette, so that its frames carry
// their palette identity.
struct RegisteredSprite {
  std::vector<std::uint8_t> bytes;
  PresentationPalette palette;
};

// The id must be the one the caller later puts in its AtlasSources, since the registration is
// found by id. The returned object has to stay alive during the build because the sources point to
// its palette.
RegisteredSprite registered_sprite(std::uint32_t id, std::size_t frames, std::uint16_t flags) {
  std::vector<std::uint8_t> bytes = packed_frames_sprite(frames, flags);
  PaletteGroups groups = new_palette_groups();
  EXPECT_TRUE(register_scene_sprite_palette(groups[0], bytes, 0));
  PresentationPalette palette = build_presentation_colour_table(std::move(groups));
  palette.registrations.push_back({id, 1});
  return {std::move(bytes), std::move(palette)};
}

TEST(MatchSpriteAtlas, BackAndForthStepsAskForTheirPhases) {
  const auto sprite = packed_frames_sprite(4, formats::kSprFlagPingPong);
  AtlasSources sources;
  sources.sprites = {{sprite, 41}};
  HookedServices services;
  const auto atlas = build_match_sprite_atlas(sources, services);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  // Step k of 7 asks for k * 65536 / 7, rounded up. For k = 1 that is 9362.29, so 9363. Rounding
  // down would land in the step before: 9362 * 7 is 65534, still under 65536, while 9363 * 7 is
  // 65541.
  EXPECT_EQ(services.phases, (std::vector<std::int32_t>{0, 9363, 18725, 28087, 37450, 46812, 56174}));
  EXPECT_EQ(atlas->sprites[0].steps.size(), 7u);
}

TEST(MatchSpriteAtlas, PagesWithAndWithoutIdentityCoexistAcrossSprites) {
  const RegisteredSprite registered = registered_sprite(41, 2, 0);
  const auto plain = packed_frames_sprite(2, 0);
  AtlasSources sources;
  // Only id 41 is registered in the palette. Id 42 takes part in the same build without a
  // registration.
  sources.sprites = {{registered.bytes, 41}, {plain, 42}};
  sources.scene_present = true;
  sources.palette = &registered.palette;
  const HookedServices services;
  const auto atlas = build_match_sprite_atlas(sources, services);
  ASSERT_TRUE(atlas.has_value()) << atlas.error().message();
  EXPECT_TRUE(atlas->sprites[0].pages[0].palette_image.has_value());
  EXPECT_TRUE(atlas->sprites[0].pages[0].palette_group_map != nullptr);
  // A page without identity beside the scene's palette (its sprite is not registered) is drawn
  // through a palette image of class 0 everywhere, so that the frame can still shade the others.
  const AtlasPage& plain_page = atlas->sprites[1].pages[0];
  ASSERT_TRUE(plain_page.palette_image.has_value());
  ASSERT_NE(plain_page.palette_group_map, nullptr);
  // One class for each pixel against four bytes of RGBA for each pixel.
  EXPECT_EQ(plain_page.palette_group_map->size() * 4, plain_page.scene_atlas->rgba.size());
  for (const std::uint8_t klass : *plain_page.palette_group_map) EXPECT_EQ(klass, 0);
}

TEST(MatchSpriteAtlas, PalettePagesAreCheckedAgainstTheirSceneAtlas) {
  struct Case {
    const char* what;
    void (*damage)(SceneAtlas&);
    std::string message;
  };
  const std::string frame_text = "Palette atlas frame metadata differs from its prepared RGBA frame.";
  // Each case breaks one rule, and the expected sentence also fixes the order of the checks. A
  // width of 0 or 8193 no longer fits the byte count either, yet the capacity sentence is
  // expected, so capacity has to be checked before the byte count.
  const std::vector<Case> cases = {
      {"a frame short", [](SceneAtlas& a) { a.frames.pop_back(); },
       "Palette atlas source count differs from its prepared RGBA atlas."},
      {"no width", [](SceneAtlas& a) { a.width = 0; },
       "Palette atlas exceeds the existing bounded RGBA atlas capacity."},
      {"too wide", [](SceneAtlas& a) { a.width = 8193; },
       "Palette atlas exceeds the existing bounded RGBA atlas capacity."},
      {"bytes short", [](SceneAtlas& a) { a.rgba.pop_back(); },
       "Palette atlas RGBA dimensions and byte count differ."},
      {"no left margin", [](SceneAtlas& a) { a.frames[0].x = 0; }, frame_text},
      {"no bottom margin",
       [](SceneAtlas& a) {
         // The frame is 1 pixel high and starts at row 1, so a page height of 2 ends right below
         // it. The bytes are cut to match, from 11 * 3 * 4 = 132 to 11 * 2 * 4 = 88; otherwise the
         // byte count check would answer first.
         a.height = static_cast<std::uint16_t>(a.frames[0].height + 1);
         a.rgba.resize(std::size_t{4} * a.width * a.height);
       },
       frame_text},
      {"other size", [](SceneAtlas& a) { ++a.frames[1].width; }, frame_text},
      {"other hotspot", [](SceneAtlas& a) { ++a.frames[0].geometry.hotspot_x; }, frame_text},
  };
  // Two frames are needed because one case changes frames[1].
  const RegisteredSprite sprite = registered_sprite(41, 2, 0);
  for (const Case& c : cases) {
    AtlasSources sources;
    sources.sprites = {{sprite.bytes, 41}};
    sources.scene_present = true;
    sources.palette = &sprite.palette;
    HookedServices services;
    services.damage = c.damage;
    const auto atlas = build_match_sprite_atlas(sources, services);
    ASSERT_FALSE(atlas.has_value()) << c.what;
    EXPECT_EQ(atlas.error().message(), c.message) << c.what;
  }
}

TEST(MatchSpriteAtlas, BudgetsAndRendererFailures) {
  const auto sprite = packed_frames_sprite(2, 0);
  AtlasSources sources;
  sources.sprites = {{sprite, 7}};
  {
    // Two frames of 17 MiB pass the 32 MiB of decoded frames with the first, not the second.
    HookedServices services;
    // 17 MiB fits in the limit and 34 MiB doesn't, so the error can only come from the running
    // total and not from a single frame.
    services.rendered_bytes = 17u * 1024 * 1024;
    EXPECT_EQ(build_match_sprite_atlas(sources, services).error().message(),
              "Match sprites exceed the decoded cache limit.");
  }
  {
    HookedServices services;
    services.render_failure = "no frame";
    // The renderer's text is wrapped with the sprite id in hexadecimal and the phase asked for.
    // Phase 0 is the first request, so the build stops there.
    EXPECT_EQ(build_match_sprite_atlas(sources, services).error().message(),
              "Match sprite 0x7 phase 0: no frame");
  }
  {
    // Pages of 25 MiB: the second passes the 48 MiB of atlas pages. With the scene present and no
    // palette, no palette image is built from them.
    AtlasSources two = sources;
    // The same bytes under another id make a second sprite with its own page, and the page total
    // is counted across sprites.
    two.sprites.push_back({sprite, 8});
    two.scene_present = true;
    HookedServices services;
    // 25 MiB fits and 50 MiB doesn't. The real frames take only 16 bytes each, so the limit on
    // decoded frames stays out of the way.
    services.damage = [](SceneAtlas& a) { a.rgba.assign(25u * 1024 * 1024, 0); };
    EXPECT_EQ(build_match_sprite_atlas(two, services).error().message(),
              "Match sprites exceed the atlas cache limit.");
  }
}

TEST(MatchSpriteAtlas, MalformedSpriteFailsWithItsSentence) {
  const std::vector<std::uint8_t> broken = {'S', 'P', 'R', 0x1A, 9, 0, 0, 0};
  AtlasSources sources;
  sources.sprites = {{broken, 7}};
  const test::PreviewRendererDouble services;
  const auto atlas = build_match_sprite_atlas(sources, services);
  ASSERT_FALSE(atlas.has_value());
  // Only the start of the sentence is fixed; the detail after the colon comes from the envelope
  // reader and may change with it.
  EXPECT_TRUE(atlas.error().message().starts_with("invalid or unsupported SPR envelope: "))
      << atlas.error().message();
}

class IdleApp final : public ui::DesktopApp {
 public:
  // The app does nothing in any callback, so it adds no texture changes of its own to the frame
  // run below.
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui&, const ui::FrameEnvironment&) override {}
};

TEST(MatchSpriteAtlas, EvictionDropsTexturesAndCachesOnly) {
  const auto sprite = packed_frames_sprite(2, 0);
  AtlasSources sources;
  sources.sprites = {{sprite, 5}};
  const test::PreviewRendererDouble services;
  auto atlas = build_match_sprite_atlas(sources, services);
  ASSERT_TRUE(atlas.has_value());
  ui::UiContext context;
  AtlasPage& page = atlas->sprites[0].pages[0];
  page.texture = ui::load_ui_texture(context, "page", ui::color_image_new({1, 1}, {ui::Color32{1}}), {});
  page.upload_bytes = std::make_shared<const std::vector<std::uint8_t>>(4, 0);
  // The id is copied now because page refers into atlas->sprites and dangles once that list is
  // cleared.
  const ui::TextureId id = page.texture->id();

  // Eviction returns a new list and leaves the one passed in as it was, which is why page still
  // has its texture afterwards.
  const std::vector<AtlasSprite> kept = evict_unused_atlas_entries(atlas->sprites);
  EXPECT_FALSE(kept[0].pages[0].texture.has_value());
  EXPECT_FALSE(kept[0].pages[0].upload_bytes);
  EXPECT_EQ(kept[0].pages[0].scene_atlas, page.scene_atlas);
  // The presentation still holds the texture, so it stays registered until its own handle goes.
  EXPECT_NE(ui::texture_meta(context, id), (std::array<std::uint64_t, 2>{0, 0}));
  // Destroys the last handle. The evicted copy is still alive here, so a texture handle left in it
  // would keep the id registered and fail the next check.
  atlas->sprites.clear();
  EXPECT_EQ(ui::texture_meta(context, id), (std::array<std::uint64_t, 2>{0, 0}));
  // The last handle only queues the removal: the GPU side deletes the texture when it takes the
  // frame's texture changes on the render thread.
  IdleApp app;
  bool first = true;
  const ui::FrameEnvironment environment;
  const ui::TexturesDelta delta =
      ui::run_ui_frame(context, ui::FrameInput{}, ui::AppBundle{first, app, environment}).texture_changes;
  // A removal that was queued appears in the free list of the next frame that runs.
  EXPECT_NE(std::ranges::find(delta.free_list, id), delta.free_list.end());
}

}  // namespace
}  // namespace zk::presentation
