// The texture registry: ids, queued changes, patches of held images, the indexed one-pixel shortcut,
// handles that free their texture, colour images, and the filter bytes of the options.
#include <gtest/gtest.h>

#include <optional>
#include <thread>
#include <vector>

#include "context_state.h"
#include "zk/ui/context.h"
#include "zk/ui/held_textures.h"
#include "zk/ui/texture.h"
#include "zk/ui/texture_filter.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

// Fills the image with exactly w * h copies of the colour, because color_image_new aborts when the
// pixel count and the size disagree.
ColorImage solid(std::uint64_t w, std::uint64_t h, Color32 c) {
  return color_image_new({w, h}, std::vector<Color32>(w * h, c));
}

// Returns what was queued since the previous call and leaves an empty delta behind. Tests
// therefore also call it just to discard a creation, so that the next call shows only the change
// under test. The caller must not already hold the registry lock, since it is taken here.
TexturesDelta take_changes(const UiContext& context) {
  // The frame pass moves the pending changes out; a bare registry read does the same here.
  TextureRegistry& registry = *context.state().textures;
  // The exchange writes to the manager, so a shared lock would not do. The returned delta is built
  // before the lock is released.
  std::unique_lock lock(registry.lock);
  return std::exchange(registry.manager.pending, TexturesDelta{});
}

// The options carry the renderer's filter bytes, not the enumerators' numbers: the renderer samples
// linearly only for 1.
TEST(Textures, FilterChoicesBecomeTheRenderersBytes) {
  EXPECT_EQ(texture_filter_byte(TextureFilter::Nearest), 2);
  EXPECT_EQ(texture_filter_byte(TextureFilter::Linear), 1);
  EXPECT_EQ(texture_filter_options(TextureFilter::Nearest), (TextureOptions{2, 2, 0}));
  // The second argument arrives as the third field of the options, which is 0 when it is left out.
  // The filter byte fills both of the first two.
  EXPECT_EQ(texture_filter_options(TextureFilter::Linear, 2), (TextureOptions{1, 1, 2}));
}

TEST(Textures, IdsCountFromOne) {
  UiContext context;
  std::vector<TextureHandle> handles;
  // Keeping every handle alive means that no texture is freed during the loop, so the ids show
  // plain counting from 1 in a fresh context.
  for (int i = 0; i < 10; ++i) handles.push_back(load_ui_texture(context, "t", solid(1, 1, Color32{}), {}));
  for (std::uint64_t i = 0; i < 10; ++i) EXPECT_EQ(handles[i].id(), (TextureId{0, i + 1}));
}

TEST(Textures, EveryChangeIsQueuedInOrder) {
  UiContext context;
  const TextureOptions linear{1, 1, 0};
  TextureHandle handle = load_ui_texture(context, "menu", solid(2, 2, Color32{1}), {});
  set_ui_texture(handle, solid(3, 1, Color32{2}), linear);
  set_ui_texture(handle, solid(4, 1, Color32{3}), linear);
  // The recorded size follows the latest replacement at once, without a frame in between.
  EXPECT_EQ(texture_meta(context, handle.id()), (std::array<std::uint64_t, 2>{4, 1}));
  const TexturesDelta delta = take_changes(context);
  // Changes are grouped by texture id: one texture gives one entry, whose list holds the creation
  // and both replacements. The 3 x 1 image is not dropped although the 4 x 1 image supersedes it
  // before any frame.
  ASSERT_EQ(delta.changes.size(), 1U);
  const std::vector<TextureChange>& changes = delta.changes.at(handle.id());
  ASSERT_EQ(changes.size(), 3U);
  EXPECT_EQ(image_source_size(changes[0].image), (std::array<std::uint64_t, 2>{2, 2}));
  EXPECT_EQ(image_source_size(changes[2].image), (std::array<std::uint64_t, 2>{4, 1}));
  EXPECT_EQ(changes[2].options, linear);
  // A change without a position replaces the whole image; a patch carries the position of its
  // corner.
  EXPECT_FALSE(changes[2].position);
}

TEST(Textures, LastHandleFreesTheTexture) {
  UiContext context;
  std::optional<TextureHandle> first = load_ui_texture(context, "art", solid(2, 3, Color32{}), {});
  const TextureId id = first->id();
  // Copying a handle shares ownership of the same id and creates no second texture, so the reset
  // of the first handle below must free nothing.
  std::optional<TextureHandle> clone = *first;
  first.reset();
  EXPECT_EQ(texture_meta(context, id), (std::array<std::uint64_t, 2>{2, 3}));
  // This also empties the queue of the creation, so the later check sees only what the clone's
  // reset adds.
  EXPECT_TRUE(take_changes(context).free_list.empty());
  clone.reset();
  // A freed id reads as size 0 x 0 and not as an error.
  EXPECT_EQ(texture_meta(context, id), (std::array<std::uint64_t, 2>{0, 0}));
  EXPECT_EQ(take_changes(context).free_list, (std::vector<TextureId>{id}));
}

TEST(Textures, HandleDropFreesUnderTheWriteLock) {
  UiContext context;
  TextureHandle handle = load_ui_texture(context, "art", solid(2, 1, Color32{}), {});
  const TextureId id = handle.id();
  (void)take_changes(context);
  TextureRegistry& registry = *context.state().textures;
  // The drop is called directly while the handle is still alive, so the free seen below comes from
  // this call and not from the handle's destructor, which runs after the last check.
  texture_handle_drop(registry, id);
  EXPECT_EQ(texture_meta(context, id), (std::array<std::uint64_t, 2>{0, 0}));
  EXPECT_FALSE(registry.manager.images.contains(id));
  EXPECT_EQ(take_changes(context).free_list, (std::vector<TextureId>{id}));
  // The lock is free again: another drop takes it and queues the id once more.
  texture_handle_drop(registry, TextureId{0, 99});
  // An id that was never created is queued too. Had the first drop kept the lock, the second would
  // never have returned.
  EXPECT_EQ(take_changes(context).free_list, (std::vector<TextureId>{TextureId{0, 99}}));
}

TEST(Textures, ClonesDroppedAtOnceOnTwoThreadsFreeTheTextureOnce) {
  UiContext context;
  // The outcome depends on how the two threads interleave, so the race is repeated. All rounds
  // share one context and therefore one registry.
  for (int round = 0; round < 50; ++round) {
    std::optional<TextureHandle> a = load_ui_texture(context, "art", solid(1, 1, Color32{}), {});
    std::optional<TextureHandle> b = *a;
    // The id is read before the threads start, because either handle may be gone afterwards.
    const TextureId id = a->id();
    (void)take_changes(context);
    // Each thread resets its own optional, so the only things they contend for are the shared
    // ownership and the registry.
    std::thread left([&] { a.reset(); });
    std::thread right([&] { b.reset(); });
    left.join();
    right.join();
    // Comparing the whole list catches both failures: an empty list if neither drop saw itself as
    // the last, and the id twice if both did.
    EXPECT_EQ(take_changes(context).free_list, (std::vector<TextureId>{id}));
  }
}

TEST(Textures, TextureCreatedAndFreedBeforeTheFrameIsInBothLists) {
  zk::ui_testkit::UiHarness harness(nullptr);
  TextureId id;
  {
    // The handle dies at the end of this block, before the first frame, so creation and free wait
    // in the same delta. The creation is not cancelled by the free.
    TextureHandle handle = load_ui_texture(harness.context(), "brief", solid(1, 1, Color32{}), {});
    id = handle.id();
  }
  const FrameOutput& output = harness.frame();
  EXPECT_TRUE(output.texture_changes.changes.contains(id));
  EXPECT_EQ(output.texture_changes.free_list, (std::vector<TextureId>{id}));
  // The first frame moved the pending changes out, so the second has none to report.
  EXPECT_TRUE(harness.frame().texture_changes.changes.empty());
}

TEST(Textures, FreeingAnUnknownIdStillQueuesIt) {
  TextureManager manager;
  // A bare manager takes no lock and needs no context; freeing queues the id without requiring
  // that an image is held for it.
  texture_manager_free(manager, TextureId{0, 77});
  EXPECT_EQ(manager.pending.free_list, (std::vector<TextureId>{TextureId{0, 77}}));
}

// The indices 1 0 / 0 1 put the second palette colour on the diagonal. The first pixel uses entry
// 1 and not entry 0, so taking the first palette entry for the first pixel's colour would show up
// in the tests.
std::shared_ptr<const IndexedImage> indexed_2x2() {
  auto plane = std::make_shared<IndexPlane>();
  plane->width = 2;
  plane->height = 2;
  plane->data = {1, 0, 0, 1};
  return std::make_shared<const IndexedImage>(
      IndexedImage{plane, {Color32{0xff000000}, Color32{0xff0000ff}}});
}

TEST(Textures, OnePixelPatchRepeatingAnIndexedImageStaysWhole) {
  TextureManager manager;
  const TextureId id{0, 1};
  const auto indexed = indexed_2x2();
  record_texture_change(manager, id, indexed, {}, std::nullopt);
  // The patch is one pixel at the origin and its colour equals that of the indexed image's first
  // pixel, which is what selects the shortcut: the held indexed image is queued again as a whole.
  record_texture_change(manager, id, std::make_shared<const ColorImage>(solid(1, 1, Color32{0xff0000ff})), {},
                        std::array<std::uint64_t, 2>{0, 0});
  const auto& changes = manager.pending.changes.at(id);
  ASSERT_EQ(changes.size(), 2U);
  EXPECT_FALSE(changes[1].position);
  ASSERT_TRUE(std::holds_alternative<std::shared_ptr<const IndexedImage>>(changes[1].image));
  // This compares shared pointers, so the queued image must be the same object and not an equal
  // copy.
  EXPECT_EQ(std::get<std::shared_ptr<const IndexedImage>>(changes[1].image), indexed);

  // Another colour is an ordinary patch, and the held image becomes its colour expansion.
  record_texture_change(manager, id, std::make_shared<const ColorImage>(solid(1, 1, Color32{0xffffffff})), {},
                        std::array<std::uint64_t, 2>{0, 0});
  EXPECT_TRUE(manager.pending.changes.at(id)[2].position);
  const auto* held = std::get_if<std::shared_ptr<const ColorImage>>(&manager.images.at(id));
  ASSERT_NE(held, nullptr);
  // The indices 1, 0, 0, 1 are expanded first and the patch then overwrites pixel 0, so only the
  // last pixel still shows palette entry 1.
  EXPECT_EQ((*held)->pixels, (std::vector<Color32>{Color32{0xffffffff}, Color32{0xff000000},
                                                   Color32{0xff000000}, Color32{0xff0000ff}}));
}

TEST(Textures, IndexedImagesExpandThroughTheirPalette) {
  const auto indexed = indexed_2x2();
  const ColorImage expanded = expand_indexed_image(*indexed);
  EXPECT_EQ(expanded.size, (std::array<std::uint64_t, 2>{2, 2}));
  EXPECT_EQ(expanded.source_size, (std::array<float, 2>{2.0F, 2.0F}));
  EXPECT_EQ(expanded.pixels, (std::vector<Color32>{Color32{0xff0000ff}, Color32{0xff000000},
                                                   Color32{0xff000000}, Color32{0xff0000ff}}));
  EXPECT_EQ(indexed_image_first_color(*indexed), Color32{0xff0000ff});
  // A 16-bit plane of 2 x 1 pixels with the bytes 01 00 02 00 gives palette colours 1 and 2.
  auto wide = std::make_shared<IndexPlane>();
  wide->width = 2;
  wide->height = 1;
  wide->bits = 16;
  // Each index takes two bytes, low byte first. Read as single bytes, the first two would give
  // indices 1 and 0 and so the colours 11 and 10, not 11 and 12.
  wide->data = {1, 0, 2, 0};
  const IndexedImage sixteen{wide, {Color32{10}, Color32{11}, Color32{12}}};
  EXPECT_EQ(expand_indexed_image(sixteen).pixels, (std::vector<Color32>{Color32{11}, Color32{12}}));
  EXPECT_EQ(indexed_image_first_color(sixteen), Color32{11});
}

TEST(Textures, PatchesApplyOnlyWhenTheyFit) {
  UiContext context;
  TextureHandle handle = load_ui_texture(context, "grid", solid(3, 2, Color32{0}), {});
  // Column 1 plus width 2 is 3, which just fits. In row 1 of a 3-wide image the patch covers
  // pixels 1 * 3 + 1 = 4 and 5.
  set_texture_image(handle, {1, 1}, solid(2, 1, Color32{9}), TextureOptions{0, 0, 1});
  set_texture_image(handle, {2, 0}, solid(2, 1, Color32{5}), {});  // runs past the right edge
  TextureRegistry& registry = *context.state().textures;
  // The test reads the manager directly, so it holds the lock itself. Being declared after the
  // handle, the lock is released before the handle is destroyed, whose drop needs the lock
  // exclusively.
  std::shared_lock lock(registry.lock);
  const auto& held = *std::get<std::shared_ptr<const ColorImage>>(registry.manager.images.at(handle.id()));
  EXPECT_EQ(held.pixels,
            (std::vector<Color32>{Color32{0}, Color32{0}, Color32{0}, Color32{0}, Color32{9}, Color32{9}}));
  // The patch that does not fit leaves the held pixels alone but is still queued, after the
  // creation and the first patch.
  EXPECT_EQ(registry.manager.pending.changes.at(handle.id()).size(), 3U);
  EXPECT_EQ(registry.manager.metadata.at(handle.id()).size, (std::array<std::uint64_t, 2>{3, 2}));
  EXPECT_EQ(registry.manager.metadata.at(handle.id()).name, "grid");
}

TEST(Textures, PatchWithoutAHeldImageRecordsItsOwnSize) {
  TextureManager manager;
  record_texture_change(manager, TextureId{0, 4}, std::make_shared<const ColorImage>(solid(2, 5, Color32{})),
                        {}, std::array<std::uint64_t, 2>{3, 3});
  // With no earlier image the size is the patch's own 2 x 5; the position 3, 3 is not added. No
  // image is held, because a patch alone does not give the whole picture.
  EXPECT_EQ(manager.metadata.at(TextureId{0, 4}).size, (std::array<std::uint64_t, 2>{2, 5}));
  EXPECT_FALSE(manager.images.contains(TextureId{0, 4}));
}

TEST(Textures, HeldTexturesAreTheLiveImagesAsTheyNowStand) {
  UiContext context;
  const TextureOptions linear{1, 1, 0};
  std::optional<TextureHandle> gone = load_ui_texture(context, "gone", solid(1, 1, Color32{9}), {});
  TextureHandle patched = load_ui_texture(context, "patched", solid(2, 1, Color32{1}), {});
  // The patch's options replace those given at creation, so the held texture reports linear below.
  set_texture_image(patched, {1, 0}, solid(1, 1, Color32{2}), linear);
  auto plane = std::make_shared<IndexPlane>();
  plane->width = 1;
  plane->height = 1;
  plane->data = {0, 0, 0, 0};
  auto indexed_image = std::make_shared<IndexedImage>();
  indexed_image->plane = plane;
  indexed_image->palette = {Color32{7}};
  TextureHandle indexed = load_ui_texture(context, "indexed", solid(1, 1, Color32{}), {});
  // The texture starts as a colour image and becomes indexed under the same id; only the latest
  // image is held.
  set_ui_texture_indexed(indexed, indexed_image, {0, 0, 1});
  gone.reset();
  (void)take_changes(context);  // the frames since then are all applied; the images stay held

  const auto held = held_textures(context);
  // The dropped texture is absent, and the other two come in the order of their creation. Emptying
  // the queue did not affect them.
  ASSERT_EQ(held.size(), 2U);
  EXPECT_EQ(held[0].id, patched.id());
  EXPECT_EQ(held[0].options, linear);
  const auto& colour = *std::get<std::shared_ptr<const ColorImage>>(held[0].image);
  EXPECT_EQ(colour.pixels, (std::vector<Color32>{Color32{1}, Color32{2}}));
  EXPECT_EQ(held[1].id, indexed.id());
  EXPECT_EQ(held[1].options, (TextureOptions{0, 0, 1}));
  EXPECT_EQ(std::get<std::shared_ptr<const IndexedImage>>(held[1].image), indexed_image);
}

TEST(Textures, ColourImagesFromRgbaBytes) {
  const std::vector<std::uint8_t> bytes = {1, 2, 3, 4, 5, 6, 7, 8, 9, 10, 11, 12, 13, 14, 15, 16};
  const ColorImage image = color_image_from_rgba({2, 2}, bytes);
  ASSERT_EQ(image.pixels.size(), 4U);
  // Pixel 1 is read from bytes 4 to 7, four bytes to a pixel.
  EXPECT_EQ(image.pixels[1], Color32::rgba(5, 6, 7, 8));
  EXPECT_EQ(image.source_size, (std::array<float, 2>{2.0F, 2.0F}));
}

TEST(TexturesDeathTest, WrongByteCountsAreCallerBugs) {
  const std::vector<std::uint8_t> bytes(15, 0);
  EXPECT_DEATH((void)color_image_from_rgba({2, 2}, bytes), "left: 16, right: 15");
  EXPECT_DEATH((void)color_image_new({2, 2}, std::vector<Color32>(3)), "colour image pixels");
  // 2^62 * 8 is 2^65, which would wrap to 0 in 64 bits. The overflow is reported in its own right,
  // not as a mismatch with the 15 bytes.
  EXPECT_DEATH((void)color_image_from_rgba({1ULL << 62, 8}, bytes), "overflows");
}

}  // namespace
