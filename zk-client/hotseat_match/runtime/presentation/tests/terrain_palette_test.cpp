// The normal terrain palette image, the text that explains its absence, and the terrain texture.
#include "zk/presentation/terrain_palette.h"

#include <gtest/gtest.h>

#include <vector>

#include "zk/presentation/camera_step.h"
#include "zk/presentation/palette.h"
#include "zk/ui/context.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui_context.h"

namespace zk::presentation::terrain_palette_test {
namespace {

// Feeds build_normal_terrain_palette a plane, a raw palette and a scene state, and reads back its
// table of five-byte entries: class, red, green, blue, alpha. The scene state picks the path: an
// unavailable scene takes the raw palette, a failed prefix gives no image, and a presentation
// palette needs a retained colour for each nonzero index in use. The fixture starts with a plane
// of zeros, so a test adds only the indices it cares about. The last tests leave the palette and
// follow the terrain texture through its handle, from creation to replacement.
struct TerrainFixture {
  std::vector<std::uint8_t> indices = std::vector<std::uint8_t>(kNormalTerrainBytes, 0);
  std::vector<std::uint8_t> palette = std::vector<std::uint8_t>(768, 0);

  TerrainFixture() {
    // Integer division makes entry k the grey (k, k, k): bytes 3, 4 and 5 all become 1. An entry
    // read from the wrong place therefore shows its own number.
    for (std::size_t i = 0; i < 768; ++i) palette[i] = static_cast<std::uint8_t>(i / 3);
  }
  [[nodiscard]] NormalTerrainInputs inputs(ScenePaletteState scene) const {
    NormalTerrainInputs in;
    // The plane is a view of the fixture's index vector, so the fixture must outlive the inputs
    // made from it.
    in.plane = IndexedTerrainPlane{kNormalTerrainWidth, indices};
    in.terrain_palette = palette;
    in.scene = std::move(scene);
    return in;
  }
};

// A prefix whose group 3 holds the colour (5, 5, 5).
PresentationPalette palette_with_terrain_colour() {
  PaletteGroups groups = new_palette_groups();
  // Groups are numbered from 1, so groups[2] is group 3. This is its only added colour, which is
  // why (6, 6, 6) is refused later.
  EXPECT_TRUE(formats::palette_index_for(groups[2], formats::colour_key(5, 5, 5)));
  return build_presentation_colour_table(std::move(groups));
}

TEST(NormalTerrainPalette, NothingWithoutAPlaneOrWithAFailedPrefix) {
  TerrainFixture fixture;
  NormalTerrainInputs in = fixture.inputs(SceneUnavailable{});
  // A missing plane is no error: the call succeeds and the optional inside the result is empty.
  // The failed prefix ends the same way although its plane is complete.
  in.plane.reset();
  EXPECT_FALSE(build_normal_terrain_palette(in)->has_value());
  EXPECT_FALSE(build_normal_terrain_palette(fixture.inputs(PrefixFailed{"no fonts"}))->has_value());
}

TEST(NormalTerrainPalette, ExtentIsCheckedEvenWithoutAPrefix) {
  TerrainFixture fixture;
  NormalTerrainInputs narrow = fixture.inputs(SceneUnavailable{});
  // The indices keep their full length, so the width alone causes the refusal.
  narrow.plane->width = 1919;
  EXPECT_EQ(build_normal_terrain_palette(narrow).error().message(),
            "Normal terrain requires its checked indexed extent.");
  NormalTerrainInputs short_plane = fixture.inputs(SceneUnavailable{});
  // Here the width is right and a single index is missing at the end.
  short_plane.plane->indices = short_plane.plane->indices.first(kNormalTerrainBytes - 1);
  EXPECT_EQ(build_normal_terrain_palette(short_plane).error().message(),
            "Normal terrain requires its checked indexed extent.");
}

TEST(NormalTerrainPalette, FailedSceneUsesTheTerrainPaletteAsItIs) {
  TerrainFixture fixture;
  const auto image = build_normal_terrain_palette(fixture.inputs(SceneUnavailable{"no theme"}));
  ASSERT_TRUE(image.has_value() && image->has_value());
  const std::vector<std::uint8_t>& entries = *(*image)->entries;
  ASSERT_EQ(entries.size(), 256u * 5);
  // Entry 0 is fully transparent, while entry 1 is opaque and takes its grey from the raw palette.
  // Both have class 0, as no group is known without a scene palette.
  EXPECT_EQ(std::vector<std::uint8_t>(entries.begin(), entries.begin() + 10),
            (std::vector<std::uint8_t>{0, 0, 0, 0, 0, 0, 1, 1, 1, 255}));
  EXPECT_EQ((*image)->plane->width, kNormalTerrainWidth);
  EXPECT_EQ((*image)->plane->height, kNormalTerrainHeight);
}

TEST(NormalTerrainPalette, UsedIndicesTakeTheClassOfTheirGroupSlot) {
  TerrainFixture fixture;
  // One pixel is enough to make index 5 count as used.
  fixture.indices[100] = 5;
  const PresentationPalette palette = palette_with_terrain_colour();
  // The scene state holds a pointer to the palette, so the palette has to stay alive as long as
  // these inputs are used.
  NormalTerrainInputs in = fixture.inputs(&palette);
  EXPECT_EQ(build_normal_terrain_palette(in).error().message(),
            "Normal terrain has no retained source palette.");

  // The table of retained colours now exists but holds none, which moves the error from the whole
  // table to slot 5. Index 0 is also in use and is not complained about.
  in.retained_colours.emplace();
  EXPECT_EQ(build_normal_terrain_palette(in).error().message(),
            "Terrain private slot5 has no retained source colour.");
  (*in.retained_colours)[5] = TerrainColour{5, 5, 5};
  const auto image = build_normal_terrain_palette(in);
  ASSERT_TRUE(image.has_value() && image->has_value());
  const std::vector<std::uint8_t>& entries = *(*image)->entries;
  // Entry 5 begins at byte 5 x 5 = 25; its class 3 is the group in which (5, 5, 5) was found.
  EXPECT_EQ(std::vector<std::uint8_t>(entries.begin() + 25, entries.begin() + 30),
            (std::vector<std::uint8_t>{3, 5, 5, 5, 255}));
  // Byte 5 x i is the class of entry i. It stays 0 for indices that the plane does not use.
  for (std::size_t i = 0; i < 256; ++i) {
    if (i != 5) {
      EXPECT_EQ(entries[5 * i], 0) << i;
    }
  }

  (*in.retained_colours)[5] = TerrainColour{6, 6, 6};
  // The colour is retained this time but is not in group 3, so the error names the slot, the group
  // and the colour instead of a nearest match being taken.
  EXPECT_EQ(
      build_normal_terrain_palette(in).error().message(),
      "Terrain private slot5, native group3, RGB(6, 6, 6): The selected color was not registered in its "
      "original palette group. Native group3, compact index1, RGB(6, 6, 6).");
}

TEST(NormalTerrainPalette, OnlyIndexZeroNeedsNoColours) {
  TerrainFixture fixture;
  const PresentationPalette palette = palette_with_terrain_colour();
  NormalTerrainInputs in = fixture.inputs(&palette);
  // The table stays without colours, and the build still succeeds because index 0 never asks for
  // one.
  in.retained_colours.emplace();
  const auto image = build_normal_terrain_palette(in);
  ASSERT_TRUE(image.has_value() && image->has_value());
  for (std::size_t i = 0; i < 256; ++i) EXPECT_EQ((*(*image)->entries)[5 * i], 0);
}

TEST(NormalTerrainPalette, IdentityErrorNamesEveryReason) {
  EXPECT_EQ(
      device_palette_identity_error(false, SceneUnavailable{}),
      "Normal terrain has no checked device palette identity. The indexed terrain plane was not prepared.");
  EXPECT_EQ(
      device_palette_identity_error(true, SceneUnavailable{"bad theme"}),
      "Normal terrain has no checked device palette identity. Environment scene art preparation failed: "
      "bad theme");
  // With both causes present both sentences appear, the plane's before the prefix's.
  EXPECT_EQ(
      device_palette_identity_error(false, PrefixFailed{"no font"}),
      "Normal terrain has no checked device palette identity. The indexed terrain plane was not prepared. "
      "Device palette prefix preparation failed: no font");
}

// An app that does nothing, so that a frame can be run just to collect the texture changes waiting
// in the context.
class IdleApp final : public ui::DesktopApp {
 public:
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui&, const ui::FrameEnvironment&) override {}
};

TEST(NormalTerrainPalette, TextureSamplingFollowsTheCamera) {
  struct Case {
    bool smooth;
    double zoom;
    std::uint8_t filter;  // the renderer's bytes: 2 nearest, 1 linear
  };
  // Linear sampling needs smooth zoom and a zoom that is not a whole number: 2.5 and 0.75 give 1,
  // while 2.0 gives 2 even with smoothing on. Without smoothing 2.5 stays at 2.
  for (const Case c : {Case{false, 2.5, 2}, Case{true, 2.5, 1}, Case{true, 2.0, 2}, Case{true, 0.75, 1}}) {
    // A fresh context for each case keeps the changes of one case out of the next.
    ui::UiContext context;
    CameraView camera = new_camera_view(2, 1, 640, 480, 1.0);
    camera.smooth_zoom = c.smooth;
    camera.zoom_mode = CameraZoomMode::fixed(c.zoom);
    std::optional<ui::TextureHandle> slot;
    // Two pixels by one, four bytes each, make the eight bytes.
    ensure_match_terrain_texture(slot, context, 2, 1, std::vector<std::uint8_t>(8, 255), nullptr, camera);
    ASSERT_TRUE(slot.has_value());
    IdleApp app;
    bool first = true;
    const ui::FrameEnvironment environment;
    ui::TexturesDelta delta =
        ui::run_ui_frame(context, ui::FrameInput{}, ui::AppBundle{first, app, environment}).texture_changes;
    // Looking up an id without changes would give an empty list, so the size is asserted before
    // the first change is read.
    ASSERT_EQ(delta.changes[slot->id()].size(), 1u) << c.zoom;
    EXPECT_EQ(delta.changes[slot->id()][0].options, (ui::TextureOptions{c.filter, c.filter, 0}))
        << c.smooth << " " << c.zoom;
  }
}

TEST(NormalTerrainPalette, TextureIsCreatedOnce) {
  ui::UiContext context;
  const CameraView camera = new_camera_view(2, 1, 640, 480, 1.0);
  std::optional<ui::TextureHandle> slot;
  const std::vector<std::uint8_t> rgba(8, 255);
  ensure_match_terrain_texture(slot, context, 2, 1, rgba, nullptr, camera);
  ASSERT_TRUE(slot.has_value());
  const ui::TextureId first = slot->id();
  // The filled slot makes the second call keep its texture; a new one each frame would change the
  // id that others hold.
  ensure_match_terrain_texture(slot, context, 2, 1, rgba, nullptr, camera);
  EXPECT_EQ(slot->id(), first);
  EXPECT_EQ(ui::texture_meta(context, first), (std::array<std::uint64_t, 2>{2, 1}));
  // Replacing the image works on the existing handle, so the size becomes 3 x 1 under the old id.
  replace_texture_image(
      *slot, std::make_shared<const ui::ColorImage>(ui::color_image_new({3, 1}, std::vector<ui::Color32>(3))),
      {});
  EXPECT_EQ(ui::texture_meta(context, first), (std::array<std::uint64_t, 2>{3, 1}));
}

}  // namespace
}  // namespace zk::presentation::terrain_palette_test
