// The preview pass's classic labels, placed over the tumbet's projected position.
#include "zk/presentation/classic_label_painter.h"

#include <algorithm>

#include "zk/base/try.h"
#include "zk/engine/match_engine.h"
#include "zk/presentation/view_plane.h"
#include "zk/sim/actor_slot.h"
#include "zk/ui/geometry.h"

namespace zk::presentation {

namespace {

constexpr double kClpFixedOne = 65536.0;
// The health record of a slot counts only while it is bound.
constexpr std::uint32_t kClpBoundHealth = 1;

}  // namespace

std::optional<match_ui::LabelActor> EngineLabelActors::label_actor(std::size_t slot) const {
  if (slot >= sim::kActorSlots || !engine_->actors[slot].occupied()) return std::nullopt;
  const sim::MatchActorSlot& actor = engine_->actors[slot];
  // A team or member beyond a byte is no team the labels know; it draws nothing rather than
  // wrapping onto another team's record.
  if (actor.movement.team > match_ui::kLabelTeams || actor.movement.member > match_ui::kLabelMembers)
    return std::nullopt;
  match_ui::LabelActor label;
  label.team = static_cast<std::uint8_t>(actor.movement.team);
  label.member = static_cast<std::uint8_t>(actor.movement.member);
  if (actor.health.bound == kClpBoundHealth) label.health = actor.health.record.health;
  return label;
}

std::vector<match_ui::LabelTeamRecord> engine_label_teams(const engine::MatchEngine& engine) {
  const auto& teams = engine.configuration.teams;
  const std::size_t count = std::min({teams.size(), engine::kEngineTeams, match_ui::kLabelTeams});
  std::vector<match_ui::LabelTeamRecord> records(count);
  for (std::size_t k = 0; k < count; ++k) {
    records[k].team_number = static_cast<std::uint8_t>(k + 1);
    records[k].name = teams[k].name;
    for (std::size_t m = 0; m < match_ui::kLabelMembers && m < teams[k].tumbet_names.size(); ++m)
      records[k].members[m] = teams[k].tumbet_names[m];
  }
  return records;
}

std::array<bool, match_ui::kLabelTeams> engine_computer_teams(const engine::MatchEngine& engine) {
  std::array<bool, match_ui::kLabelTeams> computer{};
  const auto& cpu = engine.configuration.cpu;
  if (cpu == nullptr) return computer;
  for (std::size_t k = 0; k < computer.size() && k < cpu->teams.size(); ++k)
    computer[k] = cpu->teams[k].is_computer != 0;
  return computer;
}

// The box a tumbet's label stands over: kLabelledTumbetHalfSide world pixels on each side of its
// projected position; none for a slot without a tumbet or an actor.
std::expected<std::optional<LabelledTumbet>, base::TextError> ClassicLabelPainter::labelled(
    std::size_t slot, const EntityView& view) const {
  const std::optional<match_ui::LabelActor> actor = actors_->label_actor(slot);
  const std::optional<TumbetSpriteFacts> tumbet = entities_->tumbet(slot);
  if (!actor || !tumbet) return std::nullopt;
  const sim::FixedPair at = ZK_TRY(project_view_point(
      view.plane_flag, view.plane, sim::FixedPair{tumbet->position.x, tumbet->position.y}));
  const ui::Vec2 centre{view.screen_origin[0] + static_cast<float>(at.x / kClpFixedOne * view.zoom),
                        view.screen_origin[1] + static_cast<float>(at.y / kClpFixedOne * view.zoom)};
  const float half = kLabelledTumbetHalfSide * view.zoom;
  return LabelledTumbet{*actor,
                        ui::Rect{{centre.x - half, centre.y - half}, {centre.x + half, centre.y + half}}};
}

std::expected<void, base::TextError> ClassicLabelPainter::paint_classic_labels(const ui::Painter& painter,
                                                                               std::size_t slot,
                                                                               const EntityView& view,
                                                                               float shift) {
  const std::optional<LabelledTumbet> labelled_tumbet = ZK_TRY(labelled(slot, view));
  if (!labelled_tumbet) return {};
  // The label stands over the box; moving the box moves the label by as much.
  const ui::Rect& box = labelled_tumbet->box;
  match_ui::draw_classic_label(*ui_, painter, *resources_, labelled_tumbet->actor, slot,
                               ui::Rect{{box.min.x, box.min.y + shift}, {box.max.x, box.max.y + shift}});
  return {};
}

std::expected<std::optional<TumbetLabelPlace>, base::TextError> ClassicLabelPainter::place_classic_label(
    std::size_t slot, const EntityView& view) {
  const std::optional<LabelledTumbet> labelled_tumbet = ZK_TRY(labelled(slot, view));
  if (!labelled_tumbet) return std::nullopt;
  const std::optional<ui::Rect> extent =
      match_ui::classic_label_extent(*ui_, *resources_, labelled_tumbet->actor, labelled_tumbet->box);
  if (!extent) return std::nullopt;
  return TumbetLabelPlace{*extent, labelled_tumbet->actor.team};
}

}  // namespace zk::presentation
