// The paint list: appending and replacing entries, meshes, image painting, shape tags and
// layout-job sections.
#include <gtest/gtest.h>

#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk::ui;

// Checks the data that painting leaves behind: the frame's shape list, the vertices and indices of
// meshes, packed colours and text sections. Painting calls only append to or replace entries in a
// list held by the context, so those tests paint inside a harness page and inspect the output once
// the frame has run. Meshes, tags, colours and layout jobs are plain values and are tested without
// a frame.
const LayerId kLayer{widget_id_from_key("layer"), 1};
const Rect kClip{{0, 0}, {50, 50}};

Shape circle(float radius) {
  return Shape{CircleShape{{0, 0}, Stroke{}, radius, Color32{0xffffffff}}};
}

// An empty shape reserves the first place, and a later set fills it. This lets a shape that is
// known late still be painted beneath those added before it.
TEST(Paint, AddReturnsConsecutiveIndicesAndSetReplaces) {
  std::vector<std::size_t> indices;
  zk::ui_testkit::UiHarness harness([&](Ui& ui) {
    // The vector lives outside the page callback, so a page drawn more than once would otherwise
    // pile up indices.
    indices.clear();
    indices.push_back(painter_add(ui.context(), kLayer, kClip, Shape{NoopShape{}}));
    indices.push_back(painter_add(ui.context(), kLayer, kClip, circle(2)));
    painter_set(ui.context(), indices[0], circle(1));
    painter_set(ui.context(), 2, circle(9));  // one past the end: nothing changes
  });
  const FrameOutput& output = harness.frame();
  EXPECT_EQ(indices, (std::vector<std::size_t>{0, 1}));
  ASSERT_EQ(output.shapes.size(), 2U);
  EXPECT_EQ(std::get<CircleShape>(output.shapes[0].shape.value).radius, 1.0F);
  // Replacing the shape keeps the clip rectangle given when the entry was added.
  EXPECT_EQ(output.shapes[0].clip, kClip);
  EXPECT_EQ(std::get<CircleShape>(output.shapes[1].shape.value).radius, 2.0F);
}

TEST(Paint, MeshQuadsShareTheirDiagonal) {
  Mesh mesh;
  mesh_add_rect_with_uv(mesh, Rect{{0, 0}, {1, 1}}, Rect{{0, 0}, {1, 1}}, Color32{1});
  mesh_add_rect_with_uv(mesh, Rect{{10, 20}, {30, 40}}, Rect{{0.25F, 0.5F}, {0.75F, 1}}, Color32{2});
  ASSERT_EQ(mesh.vertices.size(), 8U);
  // The second quad's indices are offset by the four vertices already in the mesh. Both triangles,
  // 4 5 6 and 4 6 7, use the edge from 4 to 6.
  EXPECT_EQ(std::vector<std::uint32_t>(mesh.indices.begin() + 6, mesh.indices.end()),
            (std::vector<std::uint32_t>{4, 5, 6, 4, 6, 7}));
  // Corners run from the minimum corner along x first, so vertex 5 is the second quad's (max x,
  // min y) and vertex 7 its (min x, max y). Texture coordinates follow the same order.
  EXPECT_EQ(mesh.vertices[5].pos, (Vec2{30, 20}));
  EXPECT_EQ(mesh.vertices[5].uv, (Vec2{0.75F, 0.5F}));
  EXPECT_EQ(mesh.vertices[7].pos, (Vec2{10, 40}));
  EXPECT_EQ(mesh.vertices[7].uv, (Vec2{0.25F, 1}));
  EXPECT_EQ(mesh.vertices[7].color, Color32{2});
}

TEST(Paint, ShapeFromMeshMovesTheMeshIntoTheShape) {
  Mesh mesh;
  mesh.texture = TextureId{0, 7};
  mesh_add_rect_with_uv(mesh, Rect{{0, 0}, {2, 2}}, Rect{{0, 0}, {1, 1}}, Color32{5});
  // Taken before the move, because the mesh no longer owns this storage afterwards.
  const Vertex* vertices = mesh.vertices.data();
  const Shape shape = shape_from_mesh(std::move(mesh));
  EXPECT_EQ(shape_tag(shape), 8);
  const auto& held = std::get<MeshShape>(shape.value).mesh;
  ASSERT_NE(held, nullptr);
  // The reference above adds no owner, so a count of 1 means that the shape alone holds the mesh.
  EXPECT_EQ(held.use_count(), 1);
  EXPECT_EQ(held->texture, (TextureId{0, 7}));
  EXPECT_EQ(held->indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  // Moved, not copied: the shape holds the very vertex storage the mesh was built in.
  EXPECT_EQ(held->vertices.data(), vertices);
}

TEST(Paint, ImagesAreOneQuadMeshesOnThePaintersLayer) {
  zk::ui_testkit::UiHarness harness([](Ui& ui) {
    const Painter painter = make_painter(ui.context(), kLayer, kClip);
    (void)painter_image(painter, TextureId{0, 3}, Rect{{1, 2}, {3, 4}}, Rect{{0, 0}, {1, 1}},
                        Color32{0xff00ff00});
    (void)painter_circle_filled(painter, {5, 5}, 2, Color32{0xff0000ff});
  });
  const FrameOutput& output = harness.frame();
  ASSERT_EQ(output.shapes.size(), 2U);
  const auto& mesh = *std::get<MeshShape>(output.shapes[0].shape.value).mesh;
  EXPECT_EQ(mesh.texture, (TextureId{0, 3}));
  EXPECT_EQ(mesh.indices, (std::vector<std::uint32_t>{0, 1, 2, 0, 2, 3}));
  EXPECT_EQ(shape_tag(output.shapes[0].shape), 8);
  const auto& c = std::get<CircleShape>(output.shapes[1].shape.value);
  // A filled circle carries the default stroke, so only its fill is given.
  EXPECT_EQ(c.stroke, Stroke{});
  EXPECT_EQ(c.fill, Color32{0xff0000ff});
}

TEST(Paint, ShapeTags) {
  // Text is the one kind here with two tags: 0 by default and 1 once its first field holds a
  // colour. The other kinds have one tag each, so the numbers do not simply count the
  // alternatives.
  EXPECT_EQ(shape_tag(Shape{TextShape{}}), 0);
  EXPECT_EQ(shape_tag(Shape{TextShape{Color32{1}, nullptr, {}, {}}}), 1);
  EXPECT_EQ(shape_tag(Shape{NoopShape{}}), 2);
  EXPECT_EQ(shape_tag(Shape{ListShape{}}), 3);
  EXPECT_EQ(shape_tag(Shape{RectShape{}}), 4);
  EXPECT_EQ(shape_tag(Shape{CircleShape{}}), 5);
  EXPECT_EQ(shape_tag(Shape{LineSegmentShape{}}), 6);
  EXPECT_EQ(shape_tag(Shape{PathShape{}}), 7);
  EXPECT_EQ(shape_tag(Shape{MeshShape{}}), 8);
}

TEST(Paint, ColourChannelsArePackedRedLowest) {
  EXPECT_EQ(Color32::rgba(128, 128, 128, 255), Color32{0xff808080});
  // Red takes the lowest byte and alpha the highest, so 1, 2, 3, 4 packs to 04 03 02 01 when read
  // from the top.
  EXPECT_EQ(Color32::rgba(1, 2, 3, 4).packed, 0x04030201U);
  EXPECT_EQ(Color32{0x04030201}.b(), 3);
}

TEST(Paint, LayoutJobSectionsCoverTheAppendedBytes) {
  LayoutJob job;
  layout_job_append(job, "Hello", 0.0F, TextFormat{});
  layout_job_append(job, "", 2.0F, TextFormat{});
  layout_job_append(job, " world", 1.0F, TextFormat{});
  EXPECT_EQ(job.text, "Hello world");
  ASSERT_EQ(job.sections.size(), 3U);
  // Empty text still gets a section, with equal start and end, so its leading space of 2 is not
  // lost. The end is exclusive, which is why the next section starts at 5 too and ends at 11.
  EXPECT_EQ(job.sections[1].byte_start, 5U);
  EXPECT_EQ(job.sections[1].byte_end, 5U);
  EXPECT_EQ(job.sections[1].leading_space, 2.0F);
  EXPECT_EQ(job.sections[2].byte_start, 5U);
  EXPECT_EQ(job.sections[2].byte_end, 11U);
}

TEST(Paint, LayerPainterIsClippedToTheScreen) {
  UiContext context;
  const Painter painter = layer_painter(context, kLayer);
  // No clip is passed in, so the painter falls back to the whole screen.
  EXPECT_EQ(painter.clip, screen_rect(context));
  EXPECT_EQ(painter.layer, kLayer);
}

}  // namespace
