// The classic labels of a preview pass in production: after each tumbet the pass paints, its label
// (name and health in the team's palette font, or the ordinary-font fallback) is drawn above the
// tumbet's box on the screen, with its accessibility node in the Ui the pass runs in.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>

#include "zk/base/text_error.h"
#include "zk/match_ui/classic_labels.h"
#include "zk/presentation/world_entity_sprites.h"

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

class ClassicLabelPainter final : public PreviewLabelPainter {
 public:
  // Everything given must outlive the painter.
  ClassicLabelPainter(ui::Ui& ui, const WorldEntityEngine& entities, const LabelActorSource& actors,
                      const match_ui::ClassicLabelResources& resources) noexcept
      : ui_(&ui), entities_(&entities), actors_(&actors), resources_(&resources) {}

  [[nodiscard]] std::expected<void, base::TextError> paint_classic_labels(const ui::Painter& painter,
                                                                          std::size_t slot,
                                                                          const EntityView& view) override;

 private:
  ui::Ui* ui_;
  const WorldEntityEngine* entities_;
  const LabelActorSource* actors_;
  const match_ui::ClassicLabelResources* resources_;
};

}  // namespace zk::presentation
