// The classic labels of a preview pass in production: after each tumbet the pass paints, its label
// (name and health in the team's palette font, or the ordinary-font fallback) is drawn above the
// tumbet's box on the screen, with its accessibility node in the Ui the pass runs in.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/match_ui/classic_labels.h"
#include "zk/presentation/world_entity_sprites.h"

namespace zk::engine {
struct MatchEngine;
}  // namespace zk::engine

namespace zk::ui {
class Ui;
}  // namespace zk::ui

namespace zk::presentation {

// A tumbet is labelled as if its box were this many world pixels on each side of its position.
inline constexpr float kLabelledTumbetHalfSide = 10.0F;

// The team, member and health of the tumbet in an actor slot, as the match knows them; none for a
// slot without a tumbet.
class LabelActorSource {
 public:
  LabelActorSource() = default;
  LabelActorSource(const LabelActorSource&) = delete;
  LabelActorSource& operator=(const LabelActorSource&) = delete;
  virtual ~LabelActorSource() = default;
  [[nodiscard]] virtual std::optional<match_ui::LabelActor> label_actor(std::size_t slot) const = 0;
};

// The engine's actor slots as the labels read them: the team and member of an occupied slot, with
// the health of its bound health record (no health while none is bound, so no label is drawn).
class EngineLabelActors final : public LabelActorSource {
 public:
  // The engine must outlive the source.
  explicit EngineLabelActors(const engine::MatchEngine& engine) noexcept : engine_(&engine) {}
  [[nodiscard]] std::optional<match_ui::LabelActor> label_actor(std::size_t slot) const override;

 private:
  const engine::MatchEngine* engine_;
};

// The match's teams as the labels read them, numbered from 1 in the configuration's order (at most
// six), and which of them the computer plays, by team number - 1.
[[nodiscard]] std::vector<match_ui::LabelTeamRecord> engine_label_teams(const engine::MatchEngine& engine);
[[nodiscard]] std::array<bool, match_ui::kLabelTeams> engine_computer_teams(
    const engine::MatchEngine& engine);

// A tumbet with a label actor and the box its label stands over on the screen.
struct LabelledTumbet {
  match_ui::LabelActor actor;
  ui::Rect box{};
};

class ClassicLabelPainter final : public PreviewLabelPainter {
 public:
  // Everything given must outlive the painter.
  ClassicLabelPainter(ui::Ui& ui, const WorldEntityEngine& entities, const LabelActorSource& actors,
                      const match_ui::ClassicLabelResources& resources) noexcept
      : ui_(&ui), entities_(&entities), actors_(&actors), resources_(&resources) {}

  [[nodiscard]] std::expected<void, base::TextError> paint_classic_labels(const ui::Painter& painter,
                                                                          std::size_t slot,
                                                                          const EntityView& view,
                                                                          float shift) override;
  [[nodiscard]] std::expected<std::optional<TumbetLabelPlace>, base::TextError> place_classic_label(
      std::size_t slot, const EntityView& view) override;

 private:
  [[nodiscard]] std::expected<std::optional<LabelledTumbet>, base::TextError> labelled(
      std::size_t slot, const EntityView& view) const;

  ui::Ui* ui_;
  const WorldEntityEngine* entities_;
  const LabelActorSource* actors_;
  const match_ui::ClassicLabelResources* resources_;
};

}  // namespace zk::presentation
