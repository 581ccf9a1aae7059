// The preview pass's classic labels, placed over the tumbet's projected position.
#include "zk/presentation/classic_label_painter.h"

#include "zk/base/try.h"
#include "zk/presentation/view_plane.h"
#include "zk/ui/geometry.h"

namespace zk::presentation {

namespace {

constexpr double kClpFixedOne = 65536.0;

}  // namespace

std::expected<void, base::TextError> ClassicLabelPainter::paint_classic_labels(const ui::Painter& painter,
                                                                               std::size_t slot,
                                                                               const EntityView& view) {
  const std::optional<match_ui::LabelActor> actor = actors_->label_actor(slot);
  const std::optional<TumbetSpriteFacts> tumbet = entities_->tumbet(slot);
  if (!actor || !tumbet) return {};
  const sim::FixedPair at = ZK_TRY(project_view_point(
      view.plane_flag, view.plane, sim::FixedPair{tumbet->position.x, tumbet->position.y}));
  const ui::Vec2 centre{view.screen_origin[0] + static_cast<float>(at.x / kClpFixedOne * view.zoom),
                        view.screen_origin[1] + static_cast<float>(at.y / kClpFixedOne * view.zoom)};
  const float half = kLabelledTumbetHalfSide * view.zoom;
  match_ui::draw_classic_label(
      *ui_, painter, *resources_, *actor, slot,
      ui::Rect{{centre.x - half, centre.y - half}, {centre.x + half, centre.y + half}});
  return {};
}

}  // namespace zk::presentation
