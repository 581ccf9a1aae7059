// A prepared match presented headless through the production frame services: the terrain quad and
// one textured quad per live tumbet at its position, a tumbet that moves between frames moving in
// the paint list, a projectile table filled with world objects to its capacity presenting what the
// queue's budget keeps, and tumbets far outside the world presenting beside the others; the
// tumbets' name labels, the target cursor, and with the theme artwork the composed scene; a trail
// puff at the scene task address it shares with the damage texts drawn as its sprite; the
// keys the viewport keeps from the focus navigation while it offers a hover target; the engine's
// announcement queue as the announcements read it, a root HUD caption that is no game announcement,
// and an announcement handed over painted in the fonts handed over, or noted as the frame's
// announcement diagnostic without them.
#include "zk/presentation/match_view_services.h"

#include <fmt/format.h>
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <functional>
#include <map>
#include <memory>
#include <optional>
#include <set>
#include <string>
#include <utility>
#include <variant>
#include <vector>

#include "atlas_test_support.h"
#include "targeting_test_support.h"
#include "world_texts_doubles.h"
#include "zk/engine/identity_registry.h"
#include "zk/engine/kind_step.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/observation.h"
#include "zk/engine/projectile_record.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/task_tree.h"
#include "zk/engine/team_bars.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/palette_font.h"
#include "zk/formats/palette_registry.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/match_ui/announcements.h"
#include "zk/match_ui/match_overlay_nodes.h"
#include "zk/match_ui/palette_glyphs.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/presentation/announcements.h"
#include "zk/presentation/atlas_palette.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/theme_artwork.h"
#include "zk/presentation/view_controls.h"
#include "zk/presentation/world_entity_sprites.h"
#include "zk/presentation/world_paint.h"
#include "zk/presentation/world_texts.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/scene_resources.h"
#include "zk/terrain_source/terrain_source.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation::match_view_services_test {
namespace {

constexpr std::int32_t kPx = kWorldPixel;
constexpr std::uint32_t kOilDrumSprite = 452;
// The sprite of a scene child of the second variant (a trail puff or a bubble drawn at scale 1.6),
// which the fixture's water holds with the other three.
constexpr std::uint32_t kSceneChildVariant = 2;
constexpr std::uint32_t kSceneChildSprite = 667;
constexpr ui::Vec2 kScreen{1280.0F, 720.0F};

const resources::MatchResources& view_resources() {
  static const auto resources = test::load_atlas_fixture_resources();
  EXPECT_TRUE(resources.has_value()) << resources.error().message();
  return *resources;
}

// The atlas of the fixture's sprites and an oil drum sprite written like them, built once.
const std::vector<AtlasSprite>& view_atlas() {
  static const std::vector<AtlasSprite> sprites = [] {
    static const auto resources = test::load_atlas_fixture_resources();
    EXPECT_TRUE(resources.has_value()) << resources.error().message();
    static const std::vector<std::uint8_t> drum = testkit::fixture_sprite(kOilDrumSprite);
    AtlasSources sources = atlas_sources_from(*resources);
    sources.sprites.push_back(AtlasSpriteSource{drum, kOilDrumSprite, sources.sprites.front().profile});
    const test::PreviewRendererDouble renderer;
    auto atlas = build_match_sprite_atlas(sources, renderer);
    EXPECT_TRUE(atlas.has_value()) << atlas.error().message();
    return std::move(atlas->sprites);
  }();
  return sprites;
}

std::vector<ui::ClippedShape> textured_meshes(const ui::FrameOutput& output, ui::TextureId texture) {
  std::vector<ui::ClippedShape> meshes;
  for (const ui::ClippedShape& shape : output.shapes) {
    const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
    if (mesh != nullptr && mesh->mesh->texture == texture) meshes.push_back(shape);
  }
  return meshes;
}

// The quad's corners, lowest first on each axis (a mirrored frame may list them swapped).
ui::Rect quad(const ui::ClippedShape& shape) {
  const ui::Mesh& mesh = *std::get<ui::MeshShape>(shape.shape.value).mesh;
  ui::Rect rect{mesh.vertices.at(0).pos, mesh.vertices.at(0).pos};
  for (const ui::Vertex& v : mesh.vertices) {
    rect.min = {std::min(rect.min.x, v.pos.x), std::min(rect.min.y, v.pos.y)};
    rect.max = {std::max(rect.max.x, v.pos.x), std::max(rect.max.y, v.pos.y)};
  }
  return rect;
}

bool holds(const ui::Rect& rect, ui::Vec2 point) {
  return rect.min.x <= point.x && point.x <= rect.max.x && rect.min.y <= point.y && point.y <= rect.max.y;
}

// A running prepared match of six tumbets, presented frame by frame in a 1280 x 720 page.
class MatchViewServicesTest : public ::testing::Test {
 public:
  void SetUp() override {
    ASSERT_FALSE(view_atlas().empty());
    auto prepared = match_testkit::build_prepared_match(recipe());
    ASSERT_TRUE(prepared.has_value()) << prepared.error();
    engine_ = engine::build_match_engine(*std::move(prepared));
    engine_->turn.owner_present = 1;
    engine_->turn.owner_team = 1;
    engine_->turn.owner_member = 1;
    engine_->turn.phase = sim::TurnPhase::Active;

    const terrain_source::TerrainLayoutView terrain = terrain_source::terrain_layout_view(engine_->terrain);
    rgba_.assign(std::size_t{terrain.width} * terrain.height * 4, 180);
    MatchPresentationSources sources;
    sources.drowning_provider_prepared = true;
    sources.retained_atlas = &view_atlas();
    sources.terrain.rgba = rgba_;
    sources.terrain.width = terrain.width;
    sources.terrain.height = terrain.height;
    auto built = build_match_presentation(sources);
    ASSERT_TRUE(built.has_value()) << built.error().message();
    presentation_ = std::make_unique<MatchPresentation>(*std::move(built));
    sources_ = sources;
    services_ = std::make_unique<MatchViewServices>(*engine_, extras_);
    harness_ = std::make_unique<ui_testkit::UiHarness>([this](ui::Ui& ui) { page(ui); }, kScreen);
  }

  // One frame of the match; the frame's result.
  const std::expected<ChosenTarget, base::TextError>& frame() {
    harness_->frame();
    engine_->trailer.tick_counter += 1;
    return *result_;
  }

  [[nodiscard]] std::vector<std::uint32_t> live_slots() const {
    std::vector<std::uint32_t> slots;
    for (std::uint32_t slot = 0; slot < sim::kActorSlots; ++slot) {
      if (engine_->actors[slot].occupied()) slots.push_back(slot);
    }
    return slots;
  }

  // Where the world point of a 16.16 position lies on the screen: the camera looks at the world's
  // centre at zoom 1, so world pixel (960, 348) sits at the centre of the 1280 x 720 viewport.
  [[nodiscard]] static ui::Vec2 screen_point(std::int32_t x, std::int32_t y) {
    return {static_cast<float>(x / kPx - 960 + 640), static_cast<float>(y / kPx - 348 + 360)};
  }
  [[nodiscard]] ui::Vec2 tumbet_point(std::uint32_t slot) const {
    const sim::MovementRecord& m = engine_->actors[slot].movement;
    return screen_point(m.x, m.y);
  }

  [[nodiscard]] ui::TextureId terrain_texture() const { return presentation_->terrain_texture->id(); }

  // The textured quads that are neither the terrain nor an oil drum's.
  [[nodiscard]] std::vector<ui::Rect> tumbet_quads() const {
    std::vector<ui::Rect> quads;
    const ui::TextureId drum = drum_texture();
    for (const ui::ClippedShape& shape : harness_->output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&shape.shape.value);
      if (mesh == nullptr || mesh->mesh->texture == ui::TextureId{} ||
          mesh->mesh->texture == terrain_texture() || mesh->mesh->texture == drum) {
        continue;
      }
      quads.push_back(quad(shape));
    }
    return quads;
  }

  [[nodiscard]] ui::TextureId drum_texture() const { return sprite_texture(kOilDrumSprite); }

  [[nodiscard]] ui::TextureId sprite_texture(std::uint32_t sprite) const {
    const auto found = presentation_->atlas.index.find(sprite);
    if (found == presentation_->atlas.index.end()) return ui::TextureId{};
    const AtlasPage& page = presentation_->atlas.sprites[found->second].pages.at(0);
    return page.texture ? page.texture->id() : ui::TextureId{};
  }

  // Fills every vacant record of the projectile table, up to its capacity, with an oil drum inside
  // the world, each a world object of the draw tree with its own registry entry; the count placed.
  std::size_t fill_with_oil_drums() {
    engine::ProjectileTable& table = engine_->projectile;
    table.resize(engine::kProjectileTableCapacity, table.back());
    std::size_t placed = 0;
    for (std::size_t index = 0; index < table.size(); ++index) {
      engine::ProjectileRecord& record = table[index];
      if (!record.vacant()) continue;
      const std::uint64_t serial = 5000 + index;
      const auto identity = engine::PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), serial);
      if (!engine::register_physical_identity(engine_->common_registry, identity)) break;
      record.body.contact.present = 0;
      record.body.x = static_cast<std::int32_t>(40 + (index * 37) % 1840) * kPx;
      record.body.y = static_cast<std::int32_t>(100 + (index * 13) % 500) * kPx;
      record.world.present = static_cast<std::int32_t>(engine::WorldKind::kOilDrum);
      record.order = serial;
      engine_->draw_tasks.world.push_back(identity);
      ++placed;
    }
    return placed;
  }

  // Places `count` oil drums in the draw walk without registry entries; the count placed.
  std::size_t fill_with_oil_drums_unregistered(std::size_t count) {
    engine::ProjectileTable& table = engine_->projectile;
    std::size_t placed = 0;
    for (std::size_t index = 0; index < table.size() && placed < count; ++index) {
      engine::ProjectileRecord& record = table[index];
      if (!record.vacant()) continue;
      const std::uint64_t serial = 9000 + index;
      record.body.contact.present = 0;
      record.body.x = static_cast<std::int32_t>(200 + 40 * placed) * kPx;
      record.body.y = 300 * kPx;
      record.world.present = static_cast<std::int32_t>(engine::WorldKind::kOilDrum);
      record.order = serial;
      engine_->draw_tasks.world.push_back(
          engine::PhysicalIdentity::world_object(static_cast<std::uint16_t>(index), serial));
      ++placed;
    }
    return placed;
  }

  // Presents the match again with the fixture's theme artwork at a detail level and the scene
  // resources handed to the services.
  void present_with_artwork(std::uint8_t level) {
    const std::expected<resources::SceneResources, base::TextError>& scene = *view_resources().scene;
    sources_.scene = &scene;
    sources_.frame_services = &renderer_;
    sources_.theme.visual_detail = {1, level};
    sources_.theme.water_level = mv_test_water_level(*engine_);
    auto built = build_match_presentation(sources_);
    ASSERT_TRUE(built.has_value()) << built.error().message();
    presentation_ = std::make_unique<MatchPresentation>(*std::move(built));
    MatchViewSources view;
    view.scene = &scene;
    services_ = std::make_unique<MatchViewServices>(*engine_, extras_, view);
  }
  static std::int32_t mv_test_water_level(const engine::MatchEngine& engine) {
    return engine.environment.water_start >> 16;
  }

  // The texture record the world paint keeps for a replay frame piece, when the last frame drew it:
  // its texture is painted in the last frame's output.
  [[nodiscard]] std::optional<ReplayBorderTexture> replay_piece_texture(std::uint32_t piece) const {
    std::optional<ReplayBorderTexture> stored;
    {
      const ui::WidgetMemoryGuard guard(harness_->context());
      stored =
          guard.memory().get<ReplayBorderTexture>(ui::widget_id_from_key_u32(kReplayBorderTextureKey, piece));
    }
    if (!stored || textured_meshes(harness_->output(), stored->texture.id()).empty()) return std::nullopt;
    return stored;
  }
  [[nodiscard]] bool replay_piece_drawn(std::uint32_t piece) const {
    return replay_piece_texture(piece).has_value();
  }

  [[nodiscard]] std::vector<std::string> label_texts() const {
    std::vector<std::string> texts;
    for (const auto& [id, node] : harness_->tree().nodes) {
      // A label's text is its name, or its value when it has no name.
      if (node.role != ui::Role::Label) continue;
      if (node.label) texts.push_back(*node.label);
      if (node.value) texts.push_back(*node.value);
    }
    return texts;
  }

 protected:
  std::unique_ptr<engine::MatchEngine> engine_;
  MatchPresentationSources sources_;
  const test::PreviewRendererDouble renderer_;
  std::vector<std::uint8_t> rgba_;
  std::unique_ptr<MatchPresentation> presentation_;
  const WorldEntityExtras extras_;
  std::unique_ptr<MatchViewServices> services_;
  std::optional<std::expected<ChosenTarget, base::TextError>> result_;
  std::unique_ptr<ui_testkit::UiHarness> harness_;
  // Clear: the network runtime's normal frame with its page controls.
  bool local_runtime_ = true;
  // Runs in every frame before the match view presents.
  std::function<void(ui::Ui&)> before_frame_;
  // The engine's whiteout as the frame sees it, when a test sets one.
  std::optional<std::int32_t> whiteout_;

 protected:
  // The teams and tumbets of the match.
  [[nodiscard]] virtual match_testkit::PreparedMatchRecipe recipe() const {
    return match_testkit::even_recipe(3, 2);
  }

 private:
  void page(ui::Ui& ui) {
    if (before_frame_) before_frame_(ui);
    MatchFrameEngine facts = match_frame_engine(*engine_);
    if (whiteout_) facts.whiteout = *whiteout_;
    result_ = present_match_frame(*presentation_, ui, facts, engine::observe_match_status(*engine_),
                                  local_runtime_, *services_);
  }
};

TEST_F(MatchViewServicesTest, TerrainAndOneQuadPerLiveTumbetAtItsPosition) {
  const std::vector<std::uint32_t> slots = live_slots();
  ASSERT_EQ(slots.size(), 6u);
  for (int k = 0; k < 3; ++k) {
    const auto& result = frame();
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_FALSE(result->present());

    // The terrain covers the world from pixel (0, 0) to (1920, 696).
    const std::vector<ui::ClippedShape> terrain = textured_meshes(harness_->output(), terrain_texture());
    ASSERT_EQ(terrain.size(), 1u);
    EXPECT_EQ(quad(terrain[0]), (ui::Rect{screen_point(0, 0), screen_point(1920 * kPx, 696 * kPx)}));

    const std::vector<ui::Rect> quads = tumbet_quads();
    ASSERT_EQ(quads.size(), slots.size());
    for (std::uint32_t slot : slots) {
      const ui::Vec2 at = tumbet_point(slot);
      const auto count =
          std::count_if(quads.begin(), quads.end(), [&](const ui::Rect& r) { return holds(r, at); });
      EXPECT_EQ(count, 1) << "slot " << slot;
    }
    for (const ui::Rect& r : quads) {
      // The fixture's frames are 8 x 8 pixels, drawn at zoom 1.
      EXPECT_EQ(r.width(), 8.0F);
      EXPECT_EQ(r.height(), 8.0F);
    }
  }
  EXPECT_EQ(services_->drop_notice().dropped_total, 0u);
}

// The engine at its limit: six teams of three, the most a match starts with, and every other actor
// slot filled with a copy of its team's first tumbet further along.
class FullMatchViewServicesTest : public MatchViewServicesTest {
 protected:
  [[nodiscard]] match_testkit::PreparedMatchRecipe recipe() const override {
    return match_testkit::even_recipe(6, 3);
  }
  void fill_every_slot() {
    for (std::uint32_t team = 0; team < 6; ++team) {
      const sim::MatchActorSlot first = engine_->actors.slots()[team * 8];
      for (std::uint32_t member = 0; member < 8; ++member) {
        const std::uint32_t slot = team * 8 + member;
        if (engine_->actors.slots()[slot].occupied()) continue;
        sim::MatchActorSlot& copy = engine_->actors.edit(slot);
        copy = first;
        copy.movement.x += static_cast<std::int32_t>(member) * 12 * kPx;
      }
    }
  }
};

// Slots no team's roster registered are not drawn (the world queue walks the registered tumbets),
// and they hinder neither the frame nor the tumbets that are.
TEST_F(FullMatchViewServicesTest, EveryActorSlotOccupiedPresentsAndTheRegisteredTumbetsAreDrawn) {
  const std::vector<std::uint32_t> registered = live_slots();
  ASSERT_EQ(registered.size(), 18u);
  fill_every_slot();
  ASSERT_EQ(live_slots().size(), sim::kActorSlots);
  for (int k = 0; k < 2; ++k) {
    const auto& result = frame();
    ASSERT_TRUE(result.has_value()) << result.error().message();
    const std::vector<ui::Rect> quads = tumbet_quads();
    ASSERT_EQ(quads.size(), registered.size());
    for (std::uint32_t slot : registered) {
      const ui::Vec2 at = tumbet_point(slot);
      EXPECT_GE(std::count_if(quads.begin(), quads.end(), [&](const ui::Rect& r) { return holds(r, at); }), 1)
          << "slot " << slot;
    }
  }
  EXPECT_EQ(services_->drop_notice().dropped_total, 0u);
}

// The front end stores the comfort record in the context and publishes the flashing choice each
// frame; the match frame takes its motion choices from the record, and a stored reduce-flashing
// choice drops the whiteout, which the plain terrain could not show.
TEST_F(MatchViewServicesTest, TheStoredComfortRecordAndFlashingChoiceReachTheMatchFrame) {
  ComfortChoice stored{.revision = 5, .reduced_motion = 1, .reduce_flashing = 1, .high_contrast = 0};
  before_frame_ = [&stored](ui::Ui& ui) {
    const ui::WidgetMemoryGuard guard(ui.context());
    guard.memory().put(ui::widget_id_from_key(kComfortChoiceKey), stored);
    publish_frame_flashing_choice(stored.reduce_flashing);
  };
  whiteout_ = 0x8000;
  const auto& reduced = frame();
  ASSERT_TRUE(reduced.has_value()) << reduced.error().message();
  EXPECT_TRUE(presentation_->reduced_motion);
  EXPECT_EQ(presentation_->comfort_revision, 5u);

  stored.reduce_flashing = 0;
  EXPECT_FALSE(frame().has_value()) << "the whiteout reaches the plain terrain again";
  publish_frame_flashing_choice(0);
}

TEST_F(MatchViewServicesTest, ATumbetThatMovesMovesInThePaintList) {
  ASSERT_TRUE(frame().has_value());
  const std::vector<ui::Rect> before = tumbet_quads();
  const std::uint32_t slot = live_slots().front();
  const ui::Vec2 at = tumbet_point(slot);
  const auto moved =
      std::find_if(before.begin(), before.end(), [&](const ui::Rect& r) { return holds(r, at); });
  ASSERT_NE(moved, before.end());

  sim::MatchActorSlot& actor = engine_->actors.edit(slot);
  actor.movement.x += 20 * kPx;
  actor.movement.y -= 5 * kPx;
  const auto& result = frame();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  const std::vector<ui::Rect> after = tumbet_quads();
  ASSERT_EQ(after.size(), before.size());
  const ui::Rect expected{{moved->min.x + 20, moved->min.y - 5}, {moved->max.x + 20, moved->max.y - 5}};
  EXPECT_EQ(std::count(after.begin(), after.end(), expected), 1);
  // The other tumbets stayed where they were.
  for (const ui::Rect& r : before) {
    if (&r != &*moved) {
      EXPECT_EQ(std::count(after.begin(), after.end(), r), 1);
    }
  }
}

TEST_F(MatchViewServicesTest, AFullWorldObjectTablePresentsWhatTheQueueBudgetKeeps) {
  // The table's last record is vacant, so that the ones appended after it are too.
  ASSERT_TRUE(!engine_->projectile.empty() && engine_->projectile.back().vacant());
  const std::size_t drums = fill_with_oil_drums();
  ASSERT_GT(drums, kWorldQueuePacketLimit);

  // The HUD cues of the team rows come first, then the world objects in the walk, which fill the
  // rest of the budget; the tumbets come last and are dropped with the other world objects.
  const std::size_t cues = 2 * static_cast<std::size_t>(std::count_if(
                                   engine_->root_hud.teams.begin(), engine_->root_hud.teams.end(),
                                   [](std::uint32_t team) { return team != 0; }));
  for (int k = 0; k < 2; ++k) {
    const auto& result = frame();
    ASSERT_TRUE(result.has_value()) << result.error().message();
    EXPECT_EQ(textured_meshes(harness_->output(), drum_texture()).size(), kWorldQueuePacketLimit - cues);
    EXPECT_TRUE(tumbet_quads().empty());
    // The notice shows once for the view, with the first frame's count.
    const std::string notice =
        fmt::format("The world queue dropped {} packets beyond its budget of 1024 packets and 65536 bytes.",
                    cues + drums + live_slots().size() - kWorldQueuePacketLimit);
    EXPECT_EQ(harness_->find_node(ui::Role::Label, notice) != nullptr, k == 0);
  }
  const WorldQueueDropNotice& drops = services_->drop_notice();
  EXPECT_EQ(drops.frames_with_drops, 2u);
  EXPECT_EQ(drops.dropped_total, 2 * (cues + drums + live_slots().size() - kWorldQueuePacketLimit));
  EXPECT_TRUE(drops.raised);
}

// After an explosion the walk holds its debris and sparks, which the registry does not rank.
// The HUD is drawn over the match from the engine: the turn clock of the team in turn, one health
// row per team and the wind; without the HUD's artwork every clock and wind keeps its node and names
// what is missing.
TEST_F(MatchViewServicesTest, TheHudShowsTheTurnTheTeamsAndTheWind) {
  engine_->trailer.entry_context.force_x = 20'000;
  engine_->statistics.turn_actor = std::uint64_t{1} << 32 | 1;
  for (std::size_t t = 0; t < engine_->configuration.teams.size(); ++t)
    engine_->configuration.teams[t].app_id = 100 + t;
  const auto& result = frame();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  const auto named = [&](std::string_view prefix) -> const ui::AccessNode* {
    for (const auto& [id, node] : harness_->tree().nodes) {
      if (node.label && node.label->starts_with(prefix)) return &node;
    }
    return nullptr;
  };
  EXPECT_NE(named("Turn time remaining: "), nullptr);
  const ui::AccessNode* wind = named("Wind: Right");
  ASSERT_NE(wind, nullptr);
  ASSERT_TRUE(wind->description.has_value());
  EXPECT_TRUE(wind->description->ends_with("Original wind artwork is unavailable."));
  std::size_t rows = 0;
  for (const auto& [id, node] : harness_->tree().nodes) {
    if (node.label && node.label->starts_with("Team ") && node.label->find("; health ") != std::string::npos)
      ++rows;
  }
  EXPECT_EQ(rows, engine_->configuration.teams.size());
}

TEST_F(MatchViewServicesTest, AnUnrankedWorldObjectIsLeftOutAndTheWorldIsStillDrawn) {
  ASSERT_EQ(fill_with_oil_drums_unregistered(1), 1u);
  const auto& result = frame();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  // The HUD paints its pixel art as solid meshes of the default texture, so only a drum sprite of
  // the atlas can show a drawn drum.
  const ui::TextureId drum = drum_texture();
  if (drum != ui::TextureId{}) EXPECT_TRUE(textured_meshes(harness_->output(), drum).empty());
  EXPECT_EQ(tumbet_quads().size(), live_slots().size());
}

TEST_F(MatchViewServicesTest, TumbetsFarOutsideTheWorldPresentAndTheOthersAreStillDrawn) {
  // At the ends of the 16.16 range on every side.
  const std::array<std::array<std::int32_t, 2>, 4> far = {{{32767 * kPx, 100 * kPx},
                                                           {-32768 * kPx, 100 * kPx},
                                                           {900 * kPx, -32768 * kPx},
                                                           {900 * kPx, 32767 * kPx}}};
  const std::vector<std::uint32_t> slots = live_slots();
  for (std::size_t k = 0; k < far.size(); ++k) {
    sim::MatchActorSlot& actor = engine_->actors.edit(slots[k]);
    actor.movement.x = far[k][0];
    actor.movement.y = far[k][1];
  }
  for (int k = 0; k < 2; ++k) {
    const auto& result = frame();
    ASSERT_TRUE(result.has_value()) << result.error().message();
  }
  const std::vector<ui::Rect> quads = tumbet_quads();
  for (std::size_t k = far.size(); k < slots.size(); ++k) {
    const ui::Vec2 at = tumbet_point(slots[k]);
    EXPECT_EQ(std::count_if(quads.begin(), quads.end(), [&](const ui::Rect& r) { return holds(r, at); }), 1);
  }
}

TEST_F(MatchViewServicesTest, WithTheArtworkTheSceneLabelsAndTurnMarkerAreDrawn) {
  present_with_artwork(2);
  ASSERT_TRUE(presentation_->theme_artwork.available());
  // The turn start shows every label and the marker of the chosen tumbet (slot 0).
  for (std::uint32_t slot : live_slots()) {
    engine_->turn_cycle.presentation[slot].first_factor = 0x10000;
    engine_->turn_cycle.presentation[slot].second_factor = slot == 0 ? 0x10000 : 0;
  }
  for (int k = 0; k < 2; ++k) {
    const auto& result = frame();
    ASSERT_TRUE(result.has_value()) << result.error().message();
    const ThemeArtwork& artwork = *presentation_->theme_artwork.artwork;
    EXPECT_TRUE(artwork.scene.present);
    EXPECT_FALSE(artwork.scene.water_layers.empty());
    EXPECT_TRUE(services_->environment().world_rect.has_value());
    EXPECT_EQ(textured_meshes(harness_->output(), terrain_texture()).size(), 1u);

    // Each tumbet's name label is a node of the tree.
    const std::vector<std::string> labels = label_texts();
    for (std::uint32_t slot : live_slots()) {
      const sim::MovementRecord& m = engine_->actors[slot].movement;
      const std::vector<std::uint8_t>& name =
          engine_->configuration.teams.at(m.team - 1).tumbet_names.at(m.member - 1);
      const std::string text(name.begin(), name.end());
      ASSERT_FALSE(text.empty());
      EXPECT_NE(std::find_if(labels.begin(), labels.end(),
                             [&](const std::string& label) { return label.find(text) != std::string::npos; }),
                labels.end())
          << "slot " << slot << " " << text;
    }
    // The turn marker of team 1 is drawn from its atlas page.
    const auto marker = presentation_->atlas.index.find(kTurnMarkerSpriteBase + 1);
    if (marker != presentation_->atlas.index.end()) {
      const AtlasPage& page = presentation_->atlas.sprites[marker->second].pages.at(0);
      ASSERT_TRUE(page.texture.has_value());
      EXPECT_FALSE(textured_meshes(harness_->output(), page.texture->id()).empty());
    } else {
      ADD_FAILURE() << "the fixture's atlas has no turn marker";
    }
  }
}

// A trail puff or a bubble is a scene child: the draw tasks name it by the scene task address it
// shares with the damage texts, while the scene task slot there stays free. The frame draws its
// sprite where it is, with the plain queue and with the theme artwork's, instead of refusing it as a
// moving text of a stale identity.
TEST_F(MatchViewServicesTest, ASceneChildAtAFreeSceneTaskAddressIsDrawnAsItsSprite) {
  const std::int32_t x = 700 * kPx;
  const std::int32_t y = 300 * kPx;
  engine::RequestJournal journal;
  const sim::NormalSceneEffect puff{base::Fixed::from_raw(x), base::Fixed::from_raw(y), std::nullopt,
                                    kSceneChildVariant};
  ASSERT_TRUE(
      engine::emit_normal_scene_effect(engine_->scene_children, puff, mv_test_water_level(*engine_), journal)
          .has_value());
  ASSERT_TRUE(engine::apply_scene_task_records(engine_->draw_tasks, journal.task_events).has_value());
  ASSERT_EQ(engine_->environment.scene_tasks[0][0].kind, engine::kSceneTaskFree);
  ASSERT_TRUE(engine::collect_observed_events(*engine_).has_value());

  for (const bool artwork : {false, true}) {
    SCOPED_TRACE(artwork ? "theme artwork" : "plain");
    if (artwork) {
      present_with_artwork(2);
      ASSERT_TRUE(presentation_->theme_artwork.available());
    }
    const auto& result = frame();
    ASSERT_TRUE(result.has_value()) << result.error().message();
    const std::vector<ui::ClippedShape> drawn =
        textured_meshes(harness_->output(), sprite_texture(kSceneChildSprite));
    ASSERT_EQ(drawn.size(), 1u);
    EXPECT_TRUE(holds(quad(drawn[0]), screen_point(x, y)));
  }
}

TEST_F(MatchViewServicesTest, FailedSceneResourcesShowTheirNoticeAndThePlainWorld) {
  const std::expected<resources::SceneResources, base::TextError> failed =
      std::unexpected(base::TextError("back.spr is missing"));
  sources_.scene = &failed;
  sources_.frame_services = &renderer_;
  auto built = build_match_presentation(sources_);
  ASSERT_TRUE(built.has_value()) << built.error().message();
  presentation_ = std::make_unique<MatchPresentation>(*std::move(built));
  ASSERT_TRUE(presentation_->theme_artwork.artwork.has_value());
  EXPECT_EQ(presentation_->theme_artwork.failure, "back.spr is missing");
  const auto& result = frame();
  ASSERT_TRUE(result.has_value()) << result.error().message();
  EXPECT_NE(
      harness_->find_node(ui::Role::Label, "Selected theme artwork is unavailable: back.spr is missing"),
      nullptr);
  EXPECT_EQ(tumbet_quads().size() >= live_slots().size(), true);
}

TEST_F(MatchViewServicesTest, TheNormalFrameShowsThePageControlsAndTheirFocusButtonMovesTheCamera) {
  const auto find = [&](std::string_view name) {
    for (const auto& [id, node] : harness_->tree().nodes) {
      if (node.role != ui::Role::Label && ui_testkit::node_name(node) == name) return &node;
    }
    return static_cast<const ui::AccessNode*>(nullptr);
  };
  ASSERT_TRUE(frame().has_value());
  EXPECT_EQ(find(kFocusActiveTumbetText), nullptr);
  EXPECT_NE(find(kMatchCameraLabel), nullptr);

  local_runtime_ = false;
  ASSERT_TRUE(frame().has_value());
  const ui::AccessNode* focus = find(kFocusActiveTumbetText);
  ASSERT_NE(focus, nullptr);
  ASSERT_NE(find(kDetailAccessibleLabel), nullptr);
  const auto& b = *focus->bounds;
  harness_->click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
  ASSERT_TRUE(frame().has_value());
  // The camera looks 32 pixels above the active tumbet at zoom 4, and holds there.
  const sim::MovementRecord& tumbet = engine_->actors[0].movement;
  const std::array<double, 2> centre = camera_view_centre(*presentation_->camera);
  EXPECT_NEAR(centre[0], tumbet.x / 65536.0, 0.5);
  EXPECT_NEAR(centre[1], tumbet.y / 65536.0 - 32.0, 0.5);
  EXPECT_EQ(presentation_->followed_point.hold, kPlayerMoveHold);
}

// While the pointer offers a map target the viewport keeps the vertical arrows, which aim the weapon,
// and nothing else: its lock replaces whatever lock the page set before it in the frame, so Tab still
// moves the keyboard focus on. Without a hover target the viewport sets no lock, and the page's
// own lock of Tab for the viewport holds.
class ArmedMatchViewServicesTest : public MatchViewServicesTest {
 protected:
  [[nodiscard]] match_testkit::PreparedMatchRecipe recipe() const override {
    match_testkit::PreparedMatchRecipe armed = match_testkit::even_recipe(3, 2);
    armed.starting_inventory[kHomingMissileWeapon] = 3;
    return armed;
  }
};

TEST_F(ArmedMatchViewServicesTest, WithAHoverTargetTheViewportKeepsOnlyTheVerticalArrows) {
  // The active tumbet holds a Homing Missile with ammunition; the network runtime allows targeting.
  const auto& weapons = engine_->configuration.weapons;
  const auto row = std::find_if(weapons.begin(), weapons.end(),
                                [](const auto& weapon) { return weapon.id == kHomingMissileWeapon; });
  ASSERT_NE(row, weapons.end());
  const auto index = static_cast<std::uint32_t>(row - weapons.begin());
  engine_->inventory.actor_controls[0].selection_present = 1;
  engine_->inventory.actor_controls[0].selected_weapon = index;
  engine_->inventory.ammo.at(index)[0] = 3;
  targeting_test::ResolverDouble resolver;
  MatchViewSources view;
  view.target_resolver = &resolver;
  services_ = std::make_unique<MatchViewServices>(*engine_, extras_, view);
  presentation_->local_targeting_allowed = true;
  local_runtime_ = false;

  // The page locks Tab for the viewport before the match view presents; the viewport is focused.
  std::optional<ui::WidgetId> viewport;
  before_frame_ = [&](ui::Ui& ui) {
    if (viewport) ui::set_focus_lock_filter(ui.context(), *viewport, ui::kFocusLockTab);
  };
  ASSERT_TRUE(frame().has_value());
  viewport = harness_->find_node_id(ui::Role::Image, kMatchCameraLabel);
  ASSERT_TRUE(viewport.has_value());
  const ui::AccessNode* toggle = targeting_test::control_node(*harness_, "Choose target on map");
  ASSERT_NE(toggle, nullptr);
  const auto& b = *toggle->bounds;
  harness_->click_at({static_cast<float>((b[0] + b[2]) * 0.5), static_cast<float>((b[1] + b[3]) * 0.5)});
  ASSERT_TRUE(frame().has_value());
  ASSERT_TRUE(presentation_->targeting.choose_on_map);
  ASSERT_TRUE(presentation_->targeting.awaiting_target);
  harness_->push(ui::InputEvent::accessibility_action(*viewport, ui::kActionFocus));
  ASSERT_TRUE(frame().has_value());
  ASSERT_EQ(ui::focused_widget(harness_->context()), viewport);

  const auto over_viewport = [&]() {
    const ui::AccessNode* node = harness_->node(*viewport);
    const auto& r = *node->bounds;
    return ui::Vec2{static_cast<float>((r[0] + r[2]) * 0.5), static_cast<float>((r[1] + r[3]) * 0.5)};
  };
  // Hovered with a map target awaited: the hover target is there, and Tab leaves the viewport.
  harness_->move_to(over_viewport());
  ASSERT_TRUE(frame().has_value());
  ASSERT_TRUE(frame().has_value());
  ASSERT_TRUE(presentation_->hover_target_present);
  harness_->key(ui::Key::Tab);
  ASSERT_TRUE(frame().has_value());
  EXPECT_NE(ui::focused_widget(harness_->context()), viewport);

  // Without a hover target (choosing on the map switched off) the page's lock of Tab holds.
  presentation_->targeting.choose_on_map = false;
  harness_->push(ui::InputEvent::accessibility_action(*viewport, ui::kActionFocus));
  ASSERT_TRUE(frame().has_value());
  ASSERT_TRUE(frame().has_value());
  ASSERT_EQ(ui::focused_widget(harness_->context()), viewport);
  ASSERT_FALSE(presentation_->hover_target_present);
  harness_->key(ui::Key::Tab);
  ASSERT_TRUE(frame().has_value());
  EXPECT_EQ(ui::focused_widget(harness_->context()), viewport);
}

// The engine's queue as the announcements read it: the head's slot is the current one, shown only
// while an announcement runs and waits, slid in as far as it has faded in; an empty ring gives empty
// slots.
TEST(EngineAnnouncementQueue, TheHeadsSlotSlidInAsFarAsItsOpacity) {
  struct Case {
    const char* name;
    engine::AnnouncementQueue queue;
    std::uint32_t current;
    std::int32_t shown;
    std::int32_t slide;
  };
  const Case cases[] = {
      {"idle with one waiting", {1, 0, 0, 0, 0}, 0, 0, 0},
      {"running with none waiting", {3, 3, 2, 500, 0x10000}, 3, 0, 0},
      {"fading in", {4, 2, 1, 0, 0x4000}, 2, 1, 0x4000},
      {"held", {5, 4, 2, 1200, 0x10000}, 4, 1, 0x10000},
      {"faded out past zero", {7, 6, 3, 2020, -1000}, 6, 1, 0},
      {"indices beyond eight", {11, 10, 2, 0, 0x10000}, 2, 1, 0x10000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const AnnouncementQueueState state = engine_announcement_queue(c.queue, engine::new_root_hud(2));
    EXPECT_EQ(state.current_index, c.current);
    EXPECT_EQ(state.shown, c.shown);
    EXPECT_EQ(state.slide, c.slide);
    for (const AnnouncementRecord& slot : state.slots) EXPECT_EQ(slot.scope_tag, kAnnouncementSlotEmpty);
  }
}

// The queue's records are the root HUD's entries: a caption is a literal announcement in its display
// word's font, for everybody or for its team; a turn's activation composes the selected weapon's
// caption from the settings the controls stored (code 5 names the fifth weapon name).
TEST(EngineAnnouncementQueue, RootHudEntriesAreTheQueuesRecords) {
  engine::RootHud hud = engine::new_root_hud(2);
  ASSERT_TRUE(engine::push_root_caption(hud, "Fred takes a turn", 19));
  engine::RootHudEntry team_caption{};
  team_caption.tag = engine::kRootHudTeamCaptionTag;
  team_caption.team_word = 2;
  team_caption.caption_word = 18;
  std::copy_n("Team only", 9, team_caption.text.begin());
  ASSERT_TRUE(engine::push_root_hud_entry(hud, team_caption));
  engine::RootHudEntry activation{};
  activation.tag = engine::kRootHudCaptionTag;
  activation.team = 2;
  activation.fuse = engine::FuseSettings{{1, 3, 0, 1, 5, 4, 0}};
  activation.caption_word = engine::kTurnActivationCaptionWord;
  ASSERT_TRUE(engine::push_root_hud_entry(hud, activation));

  const AnnouncementQueueState state =
      engine_announcement_queue(engine::AnnouncementQueue{3, 0, 2, 0, 0x10000}, hud);
  AnnouncementRecord caption;
  caption.scope_tag = kAnnouncementForEverybody;
  caption.form = kLiteralAnnouncementForm;
  caption.selector = 19;
  std::copy_n("Fred takes a turn", 17, caption.literal_text.begin());
  EXPECT_EQ(state.slots[0], caption);
  AnnouncementRecord for_team;
  for_team.scope_tag = kAnnouncementForOneTeam;
  for_team.scope_team = 2;
  for_team.form = kLiteralAnnouncementForm;
  for_team.selector = 18;
  std::copy_n("Team only", 9, for_team.literal_text.begin());
  EXPECT_EQ(state.slots[1], for_team);
  AnnouncementRecord weapon;
  weapon.scope_tag = kAnnouncementForEverybody;
  weapon.speaker_team = 2;
  weapon.form = 1;
  weapon.third_clause_number = 3;
  weapon.fifth_clause_flag = 0;
  weapon.fifth_clause_number = 1;
  weapon.weapon_name_index = 4;
  weapon.count = 4;
  weapon.side = 0;
  weapon.selector = static_cast<std::int32_t>(engine::kTurnActivationCaptionWord);
  EXPECT_EQ(state.slots[2], weapon);
  EXPECT_EQ(state.slots[3].scope_tag, kAnnouncementSlotEmpty);
  EXPECT_EQ(state.current_index, 0u);
  EXPECT_EQ(state.shown, 1);
}

// A readable font for every team font slot and every palette font of the HUD's artwork, as the
// match's resources would be handed over; `without` leaves one HUD font out, with its failure text.
class MvLegibleFonts {
 public:
  explicit MvLegibleFonts(std::optional<std::uint8_t> without = std::nullopt) {
    auto registry = formats::palette_registry_with_range(1, 255);
    EXPECT_TRUE(registry.has_value());
    const std::vector<std::uint8_t> file = testkit::write_font(testkit::legible_font_spec(palette_));
    auto loaded = formats::team_font_style(base::Bytes(file), *registry);
    EXPECT_TRUE(loaded.has_value()) << loaded.error().message();
    style_ = std::move(loaded->style);
    font_ = PaletteFont{style_.get(), palette_, style_->font_height};
    hud_.fonts.fill(style_);
    if (without) {
      const std::size_t position = *match_ui_resources::palette_font_position(*without);
      hud_.fonts[position] = nullptr;
      hud_.font_failures[position] = "a font left out";
    }
  }
  void hand_over(MatchViewSources& sources) const {
    hand_over_team_fonts(sources);
    sources.ui_resources = &hud_;
  }
  void hand_over_team_fonts(MatchViewSources& sources) const { sources.palette_fonts.fill(&font_); }

 private:
  std::vector<std::uint8_t> palette_{250, 10, 10, 10, 10, 250};
  std::shared_ptr<const formats::FontStyle> style_;
  PaletteFont font_{};
  match_ui_resources::MatchUiResources hud_{};
};

// The label of the last frame's tree with the given name.
const ui::AccessNode* mv_label(ui_testkit::UiHarness& harness, std::string_view name) {
  for (const auto& [id, node] : harness.tree().nodes) {
    if (ui_testkit::node_name(node) == name) return &node;
  }
  return nullptr;
}

// Whether glyph textures of a selector's font were made.
bool mv_glyphs_of(const ui::UiContext& context, std::uint8_t selector) {
  const std::optional<match_ui::PreparedFontStats> stats = match_ui::prepared_font_stats(context, selector);
  return stats && stats->uploads > 0;
}

// A caption the root HUD holds is the game announcement while the engine's queue runs it: it is
// painted in the HUD's palette font of its display word, frame after frame, and is gone once the
// queue has let it go.
TEST_F(MatchViewServicesTest, ARootHudCaptionIsTheGameAnnouncementWhileTheQueueRunsIt) {
  engine::push_root_caption(engine_->root_hud, "A CAPTION", 19);
  engine_->announcements = engine::AnnouncementQueue{1, 0, 2, 0, 0x10000};
  const MvLegibleFonts fonts;
  MatchViewSources view;
  fonts.hand_over(view);
  services_ = std::make_unique<MatchViewServices>(*engine_, extras_, view);
  for (int k = 0; k < 3; ++k) {
    const auto& drawn = frame();
    ASSERT_TRUE(drawn.has_value()) << drawn.error().message();
    EXPECT_NE(mv_label(*harness_, "A CAPTION"), nullptr);
    EXPECT_EQ(match_ui::announcement_diagnostic(harness_->context()), std::nullopt);
  }
  EXPECT_TRUE(mv_glyphs_of(harness_->context(), 19));

  engine_->announcements = engine::AnnouncementQueue{1, 1, 0, 0, 0};  // shown and taken
  ASSERT_TRUE(frame().has_value());
  EXPECT_EQ(mv_label(*harness_, "A CAPTION"), nullptr);
}

// An announcement handed over in place of the engine's queue is painted while the engine's queue
// has an announcement waiting (its announcement value): a literal in slot 0 in the HUD's palette
// font of its selector, slid three quarters in at the top of the view, and a label of the tree. It is
// not painted once it is no longer shown or the engine's queue holds nothing; without the HUD's fonts
// (the team fonts do not stand in for them) or without its selector's font its failure becomes the
// frame's announcement diagnostic while the frame goes on.
TEST_F(MatchViewServicesTest, AnAnnouncementHandedOverIsPaintedInItsSelectorsFont) {
  constexpr std::string_view kText = "A GAME ANNOUNCEMENT";
  test::AnnouncementServicesDouble values;
  AnnouncementRecord& record = values.queue.slots[0];
  record.scope_tag = kAnnouncementForEverybody;
  record.form = kLiteralAnnouncementForm;
  record.selector = 19;
  std::copy(kText.begin(), kText.end(), record.literal_text.begin());
  values.queue.shown = 1;
  values.queue.slide = 0xC000;
  engine_->announcements = engine::AnnouncementQueue{1, 0, 2, 0, 0x10000};

  const MvLegibleFonts team_fonts_only;
  MatchViewSources bare;
  team_fonts_only.hand_over_team_fonts(bare);
  bare.announcements = &values;
  services_ = std::make_unique<MatchViewServices>(*engine_, extras_, bare);
  const auto& failed = frame();
  ASSERT_TRUE(failed.has_value()) << failed.error().message();
  EXPECT_EQ(match_ui::announcement_diagnostic(harness_->context()),
            std::optional<std::string>("Original announcement initial font23 is unavailable."));

  const MvLegibleFonts without_19(19);
  MatchViewSources partial;
  without_19.hand_over(partial);
  partial.announcements = &values;
  services_ = std::make_unique<MatchViewServices>(*engine_, extras_, partial);
  ASSERT_TRUE(frame().has_value());
  EXPECT_EQ(match_ui::announcement_diagnostic(harness_->context()),
            std::optional<std::string>("The selected original announcement font is unavailable."));
  EXPECT_EQ(mv_label(*harness_, kText), nullptr);

  const MvLegibleFonts fonts;
  MatchViewSources view;
  fonts.hand_over(view);
  view.announcements = &values;
  services_ = std::make_unique<MatchViewServices>(*engine_, extras_, view);
  const auto& drawn = frame();
  ASSERT_TRUE(drawn.has_value()) << drawn.error().message();
  EXPECT_EQ(match_ui::announcement_diagnostic(harness_->context()), std::nullopt);
  const ui::AccessNode* label = mv_label(*harness_, kText);
  ASSERT_NE(label, nullptr);
  ASSERT_TRUE(label->bounds.has_value());
  // Three quarters of the 24 points below the hidden place: 240 - 248 + 18 below the view's top.
  EXPECT_NEAR(((*label->bounds)[1] + (*label->bounds)[3]) / 2.0, 10.0, 1.0);
  EXPECT_NEAR(((*label->bounds)[0] + (*label->bounds)[2]) / 2.0, kScreen.x / 2.0, 1.0);
  EXPECT_TRUE(mv_glyphs_of(harness_->context(), 19));

  values.queue.shown = 0;
  ASSERT_TRUE(frame().has_value());
  EXPECT_EQ(mv_label(*harness_, kText), nullptr);
  values.queue.shown = 1;
  engine_->announcements.head = 1;
  ASSERT_TRUE(frame().has_value());
  EXPECT_EQ(mv_label(*harness_, kText), nullptr);
  EXPECT_EQ(match_ui::announcement_diagnostic(harness_->context()), std::nullopt);
}

// The pointer aim step's report, field by field, as the world pointer record of the next frame's
// input dispatch.
TEST(WorldPointerRecord, ThePointerAimReportBecomesTheRecordTheDispatchReads) {
  struct Case {
    PointerAimInput aim;
    match_ui::WorldPointer record;
  };
  const auto record = [](std::uint32_t kind, std::int32_t step, std::uint8_t drives, std::uint8_t claims,
                         std::uint8_t hold, std::uint8_t keys, std::int8_t walk) {
    match_ui::WorldPointer r;
    r.kind = kind;
    r.aim_step = step;
    r.drives_aiming = drives;
    r.ui_claims_primary = claims;
    r.hold_walk = hold;
    r.keys_aim = keys;
    r.walk = walk;
    return r;
  };
  const Case cases[] = {
      {PointerAimInput{}, record(0, 0, 0, 0, 0, 0, 0)},
      {PointerAimInput{1, -7, true, false, false, false, -1}, record(1, -7, 1, 0, 0, 0, -1)},
      {PointerAimInput{1, 12, true, true, false, false, 1}, record(1, 12, 1, 1, 0, 0, 1)},
      {PointerAimInput{0, 0, true, false, true, false, 0}, record(0, 0, 1, 0, 1, 0, 0)},
      {PointerAimInput{1, 3, false, false, false, true, 0}, record(1, 3, 0, 0, 0, 1, 0)},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(testing::Message() << "aiming " << c.aim.aiming << " steps " << c.aim.aim_steps);
    EXPECT_EQ(world_pointer_record(c.aim), c.record);
  }
}

// Every frame drawn stores the pointer aim step's report under "match-world-pointer", stamped with
// the frame's number: the pointer over the world view drives the aim, the pointer outside it does not.
TEST_F(MatchViewServicesTest, EveryFrameStoresItsPointerAimAsTheWorldPointer) {
  harness_->move_to(tumbet_point(0) + ui::Vec2{60.0F, -60.0F});
  ASSERT_TRUE(frame().has_value());
  ASSERT_TRUE(frame().has_value());
  std::optional<match_ui::WorldPointer> stored = match_ui::world_pointer(harness_->context());
  ASSERT_TRUE(stored.has_value());
  match_ui::WorldPointer expected = world_pointer_record(services_->last_pointer_aim());
  expected.frame = ui::frame_number(harness_->context());
  EXPECT_EQ(*stored, expected);
  EXPECT_EQ(stored->drives_aiming, 1);

  harness_->move_to({-20.0F, -20.0F});
  ASSERT_TRUE(frame().has_value());
  stored = match_ui::world_pointer(harness_->context());
  ASSERT_TRUE(stored.has_value());
  EXPECT_EQ(stored->frame, ui::frame_number(harness_->context()));
  EXPECT_EQ(stored->drives_aiming, 0);
  EXPECT_EQ(stored->kind, match_ui::WorldPointer::kPointing);
}

// The HUD's record of an archive written by our own writers holding the replay border sprites at
// the given positions (each a packed sprite with one frame of its own width) and, when asked, the
// animated replay sprite of two frames.
struct ReplayArtwork {
  ReplayArtwork(std::vector<std::size_t> borders, bool animation) {
    testkit::DirWriter writer;
    for (const std::size_t position : borders) {
      const auto width = static_cast<std::uint16_t>(6 + 2 * position);
      const auto piece = static_cast<std::uint32_t>(match_ui_resources::kFirstReplayBorderSprite + position);
      files.emplace(piece, sprite({solid(width, 4)}));
      writer.add(match_ui_resources::kReplayBorderFiles[position], files.at(piece));
    }
    if (animation) {
      files.emplace(match_ui_resources::kReplayAnimationSprite, sprite({solid(5, 5, 1), solid(5, 5, 2)}));
      writer.add(match_ui_resources::kReplayAnimationFile,
                 files.at(match_ui_resources::kReplayAnimationSprite));
    }
    const std::vector<std::uint8_t> bytes = writer.bytes();
    const auto archive = formats::parse_dir_archive(bytes);
    EXPECT_TRUE(archive.has_value());
    if (archive) record = match_ui_resources::load_match_ui_resources(*archive);
  }
  static testkit::SprFrameImage solid(std::uint16_t width, std::uint16_t height, std::uint8_t value = 1) {
    return testkit::SprFrameImage{0, 0, width, height,
                                  std::vector<std::uint8_t>(std::size_t{width} * height, value)};
  }
  static std::vector<std::uint8_t> sprite(const std::vector<testkit::SprFrameImage>& frames) {
    return testkit::write_spr(testkit::packed_spr_spec(formats::SprProfile::Packed80, 16, 16, 0, frames, 1));
  }

  // The sprite file of each piece, by piece number.
  std::map<std::uint32_t, std::vector<std::uint8_t>> files;
  std::shared_ptr<const match_ui_resources::MatchUiResources> record;
};

// While the replay frame is shown the overlay gives it a label node over the world view, whose
// description names the replay artwork that could not be prepared; without the frame there is none.
TEST_F(MatchViewServicesTest, TheShownReplayFrameIsALabelNamingItsMissingArtwork) {
  ASSERT_TRUE(frame().has_value());
  EXPECT_EQ(harness_->find_node(ui::Role::Label, "Action replay frame"), nullptr);

  presentation_->replay_overlay_progress = 0x10000;
  ASSERT_TRUE(frame().has_value());
  const ui::AccessNode* node = harness_->find_node(ui::Role::Label, "Action replay frame");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->description, "TV frame and animated replay indicator.");
  const ui::AccessNode* viewport = harness_->find_node(ui::Role::Image, kMatchCameraLabel);
  ASSERT_NE(viewport, nullptr);
  EXPECT_EQ(node->bounds, viewport->bounds);

  // The record of an archive that holds only the top and bottom border sprites.
  const ReplayArtwork artwork({0, 1}, false);
  MatchViewSources view;
  view.ui_resources = artwork.record.get();
  services_ = std::make_unique<MatchViewServices>(*engine_, extras_, view);
  ASSERT_TRUE(frame().has_value());
  node = harness_->find_node(ui::Role::Label, "Action replay frame");
  ASSERT_NE(node, nullptr);
  EXPECT_EQ(node->description,
            "TV frame and animated replay indicator. data\\spr\\tvleft.spr: missing original replay border "
            "data\\spr\\tvright.spr: missing original replay border data\\spr\\tvhigh.spr: missing "
            "original replay border data\\spr\\replay.spr: missing original animated replay artwork");
  // The pieces the record holds are drawn, and the missing ones leave nothing behind.
  EXPECT_TRUE(replay_piece_drawn(9));
  EXPECT_TRUE(replay_piece_drawn(10));
  for (const std::uint32_t piece : {11u, 12u, 13u, 602u}) EXPECT_FALSE(replay_piece_drawn(piece)) << piece;

  presentation_->replay_overlay_progress = 0;
  ASSERT_TRUE(frame().has_value());
  EXPECT_EQ(harness_->find_node(ui::Role::Label, "Action replay frame"), nullptr);
}

// While the replay frame is shown its five border pieces and the animated indicator are drawn from
// the HUD's artwork, each texture built from its sprite's prepared texels and named by that sprite's
// digest; the indicator steps through its frames with the frame counter. With the theme artwork the
// scene's queue carries the same pieces.
TEST_F(MatchViewServicesTest, TheReplayFrameIsDrawnFromTheHudArtwork) {
  const ReplayArtwork artwork({0, 1, 2, 3, 4}, true);
  ASSERT_NE(artwork.record, nullptr);
  ASSERT_TRUE(artwork.record->replay_animation.has_value())
      << artwork.record->replay_animation_failure.value_or("");
  const auto with_artwork = [&](const std::expected<resources::SceneResources, base::TextError>* scene) {
    MatchViewSources view;
    view.scene = scene;
    view.ui_resources = artwork.record.get();
    services_ = std::make_unique<MatchViewServices>(*engine_, extras_, view);
  };
  with_artwork(nullptr);
  ASSERT_TRUE(frame().has_value());
  EXPECT_FALSE(replay_piece_drawn(9));

  presentation_->replay_overlay_progress = 0x10000;
  std::set<std::uint32_t> indicator_frames;
  for (std::uint32_t k = 0; k < 30; ++k) {
    presentation_->local_clock.counter = k;
    const auto& drawn = frame();
    ASSERT_TRUE(drawn.has_value()) << drawn.error().message();
    for (const auto& [piece, file] : artwork.files) {
      const std::optional<ReplayBorderTexture> texture = replay_piece_texture(piece);
      ASSERT_TRUE(texture.has_value()) << piece;
      EXPECT_EQ(texture->identity, base::sha256(file)) << piece;
      if (piece == match_ui_resources::kReplayAnimationSprite) indicator_frames.insert(texture->frame);
    }
  }
  EXPECT_EQ(indicator_frames, (std::set<std::uint32_t>{0, 1}));
  EXPECT_EQ(harness_->find_node(ui::Role::Label, "Action replay frame")->description,
            "TV frame and animated replay indicator.");

  // The top edge spans the whole view, stretched from its 6 x 4 texels.
  const ui::Rect top = quad(textured_meshes(harness_->output(), replay_piece_texture(9)->texture.id()).at(0));
  EXPECT_EQ(top.max.x - top.min.x, 6.0F * kScreen.x / 640.0F);

  present_with_artwork(1);
  with_artwork(&*view_resources().scene);
  presentation_->replay_overlay_progress = 0x10000;
  ASSERT_TRUE(presentation_->theme_artwork.available());
  const auto& drawn = frame();
  ASSERT_TRUE(drawn.has_value()) << drawn.error().message();
  for (const auto& [piece, file] : artwork.files) EXPECT_TRUE(replay_piece_drawn(piece)) << piece;
}

}  // namespace
}  // namespace zk::presentation::match_view_services_test
