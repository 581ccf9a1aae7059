// The production classic label painter: the label of a tumbet the pass painted, placed above its box
// at the projected position, and nothing for a slot without a tumbet or without an actor.
#include "zk/presentation/classic_label_painter.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <vector>

#include "zk/engine/match_engine.h"
#include "zk/match_testkit/prepared_match_builder.h"
#include "zk/sim/actor_slot.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::presentation {
namespace {

class OneTumbet final : public WorldEntityEngine {
 public:
  std::map<std::size_t, TumbetSpriteFacts> tumbets;
  std::optional<TumbetSpriteFacts> tumbet(std::size_t slot) const override {
    const auto found = tumbets.find(slot);
    return found == tumbets.end() ? std::nullopt : std::optional(found->second);
  }
  std::optional<std::vector<sim::FixedPair>> rope_points(std::size_t) const override { return std::nullopt; }
  std::size_t projectile_count() const override { return 0; }
  std::optional<ProjectileSpriteFacts> projectile(std::size_t) const override { return std::nullopt; }
  const WeaponSpriteDescriptor* weapon_descriptor(std::uint64_t) const override { return nullptr; }
  bool grave_live(std::size_t) const override { return false; }
  std::int32_t tick_count() const override { return 0; }
};

class Actors final : public LabelActorSource {
 public:
  std::map<std::size_t, match_ui::LabelActor> actors;
  std::optional<match_ui::LabelActor> label_actor(std::size_t slot) const override {
    const auto found = actors.find(slot);
    return found == actors.end() ? std::nullopt : std::optional(found->second);
  }
};

std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

TEST(ClassicLabelPainter, TheLabelSitsAboveTheTumbetsBoxOnTheScreen) {
  OneTumbet entities;
  TumbetSpriteFacts facts;
  facts.position = WorldPoint{100 * 65536, 50 * 65536};
  entities.tumbets[3] = facts;
  Actors actors;
  actors.actors[3] = match_ui::LabelActor{1, 1, 80};
  actors.actors[4] = match_ui::LabelActor{1, 1, 80};
  match_ui::LabelTeamRecord reds;
  reds.team_number = 1;
  reds.name = bytes("Reds");
  reds.members[0] = bytes("Alf");
  const std::vector<match_ui::LabelTeamRecord> teams{reds};
  match_ui::ClassicLabelResources resources;
  resources.teams = teams;
  std::vector<bool> painted;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    ClassicLabelPainter labels(ui, entities, actors, resources);
    EntityView view;
    view.screen_origin = {10.0F, 20.0F};
    view.zoom = 2.0F;
    painted.clear();
    for (const std::size_t slot : {std::size_t{3}, std::size_t{4}, std::size_t{5}})
      painted.push_back(labels.paint_classic_labels(ui.painter(), slot, view, 0.0F).has_value());
  });
  ui::set_text_layout(harness.context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  harness.frame();
  EXPECT_EQ(painted, (std::vector<bool>{true, true, true}));
  const ui::AccessNode* node = harness.find_node(ui::Role::Label, "Team 1: Reds; tumbet 1: Alf; health 80");
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->bounds.has_value());
  // The tumbet stands at (10 + 200, 20 + 100); its box reaches 20 points up, the label's bottom
  // sits 4 points over the box and its middle over the tumbet.
  EXPECT_FLOAT_EQ(static_cast<float>((*node->bounds)[3]), 96.0F);
  EXPECT_FLOAT_EQ(static_cast<float>(((*node->bounds)[0] + (*node->bounds)[2]) / 2.0), 210.0F);
  // Slot 4 has an actor but no tumbet, slot 5 neither: one label only.
  std::size_t texts = 0;
  for (const ui::ClippedShape& shape : harness.output().shapes)
    texts += std::holds_alternative<ui::TextShape>(shape.shape.value) ? 1 : 0;
  EXPECT_EQ(texts, 1u);
}

// The place the layout reads is the rectangle the label is then drawn in; a shift moves the drawn
// label up by as much, and the slots without a tumbet have no place.
TEST(ClassicLabelPainter, TheLabelIsPlacedWhereItIsDrawnAndMovedByItsShift) {
  OneTumbet entities;
  TumbetSpriteFacts facts;
  facts.position = WorldPoint{100 * 65536, 50 * 65536};
  entities.tumbets[3] = facts;
  Actors actors;
  actors.actors[3] = match_ui::LabelActor{1, 1, 80};
  actors.actors[4] = match_ui::LabelActor{1, 1, 80};
  match_ui::LabelTeamRecord reds;
  reds.team_number = 1;
  reds.name = bytes("Reds");
  reds.members[0] = bytes("Alf");
  const std::vector<match_ui::LabelTeamRecord> teams{reds};
  match_ui::ClassicLabelResources resources;
  resources.teams = teams;
  std::vector<std::expected<std::optional<TumbetLabelPlace>, base::TextError>> places;
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    ClassicLabelPainter labels(ui, entities, actors, resources);
    EntityView view;
    view.screen_origin = {10.0F, 20.0F};
    places.clear();
    places.push_back(labels.place_classic_label(3, view));
    places.push_back(labels.place_classic_label(4, view));
    (void)labels.paint_classic_labels(ui.painter(), 3, view, -30.0F);
  });
  ui::set_text_layout(harness.context(), std::make_shared<ui_testkit::FixedAdvanceTextLayout>());
  harness.frame();
  ASSERT_EQ(places.size(), 2u);
  ASSERT_TRUE(places[0].has_value() && places[0]->has_value());
  EXPECT_EQ((*places[0])->team, 1);
  EXPECT_EQ(places[1], std::nullopt);
  const ui::AccessNode* node = harness.find_node(ui::Role::Label, "Team 1: Reds; tumbet 1: Alf; health 80");
  ASSERT_NE(node, nullptr);
  ASSERT_TRUE(node->bounds.has_value());
  const ui::Rect& placed = (*places[0])->rect;
  EXPECT_EQ(*node->bounds,
            (std::array<double, 4>{placed.min.x, placed.min.y - 30.0, placed.max.x, placed.max.y - 30.0}));
}

// The engine's side of the labels: an occupied slot gives its team, member and bound health, a slot
// whose health is not bound gives no health (so no label), an empty slot nothing; the teams come
// numbered from 1 with their names, and the computer team is marked.
TEST(EngineLabelActors, ReadTheEnginesSlotsAndTeams) {
  match_testkit::PreparedMatchRecipe recipe = match_testkit::even_recipe(2, 3);
  recipe.computer_difficulty[1] = -3;
  auto prepared = match_testkit::build_prepared_match(recipe);
  ASSERT_TRUE(prepared.has_value()) << prepared.error();
  std::unique_ptr<engine::MatchEngine> engine = engine::build_match_engine(std::move(*prepared));
  const EngineLabelActors actors(*engine);
  // The first occupied and the first empty slot.
  std::size_t occupied = sim::kActorSlots;
  std::size_t empty = sim::kActorSlots;
  for (std::size_t n = sim::kActorSlots; n-- > 0;) (engine->actors[n].occupied() ? occupied : empty) = n;
  ASSERT_LT(occupied, sim::kActorSlots);
  ASSERT_LT(empty, sim::kActorSlots);
  const sim::MatchActorSlot& slot = engine->actors[occupied];
  const std::optional<match_ui::LabelActor> actor = actors.label_actor(occupied);
  ASSERT_TRUE(actor.has_value());
  EXPECT_EQ(actor->team, slot.movement.team);
  EXPECT_EQ(actor->member, slot.movement.member);
  EXPECT_EQ(actor->health, std::optional<std::int32_t>(slot.health.record.health));
  EXPECT_EQ(actors.label_actor(empty), std::nullopt);
  EXPECT_EQ(actors.label_actor(sim::kActorSlots), std::nullopt);
  engine->actors.edit(occupied).health.bound = 0;
  ASSERT_TRUE(actors.label_actor(occupied).has_value());
  EXPECT_EQ(actors.label_actor(occupied)->health, std::nullopt);

  const std::vector<match_ui::LabelTeamRecord> teams = engine_label_teams(*engine);
  ASSERT_EQ(teams.size(), 2u);
  for (std::size_t k = 0; k < teams.size(); ++k) {
    EXPECT_EQ(teams[k].team_number, k + 1);
    EXPECT_EQ(teams[k].name, engine->configuration.teams[k].name);
    EXPECT_EQ(teams[k].members[0], engine->configuration.teams[k].tumbet_names[0]);
  }
  const std::array<bool, match_ui::kLabelTeams> computer = engine_computer_teams(*engine);
  EXPECT_FALSE(computer[0]);
  EXPECT_TRUE(computer[1]);
}

}  // namespace
}  // namespace zk::presentation
