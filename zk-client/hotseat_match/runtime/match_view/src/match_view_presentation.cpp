// The match view's drawing side around each tick.
//
// The rope presentation's subjects become the presentation's motion records (the subject's position
// is the reference its frame packets are built from, its start the previous position) and its rope
// drawings the point-list table, keyed by actor slot. A point list is interpolated from the list
// that stood at the same place the tick before only when the two have the same length; otherwise the
// list is drawn as it is, so that the world paint never reads past a shorter list.
//
// The homing target markers leave the table only when the turn passes to another tumbet: the engine
// keeps no count of the objects a marker tracks, so a marker whose homing weapon has gone stays
// until then.
#include "zk/match_view/match_view_presentation.h"

#include <cstdlib>
#include <expected>
#include <memory>
#include <utility>
#include <variant>
#include <vector>

#include "zk/base/text_error.h"
#include "zk/base/try.h"
#include "zk/engine/match_engine.h"
#include "zk/presentation/engine_views.h"
#include "zk/presentation/match_presentation.h"
#include "zk/presentation/presentation_utilities.h"
#include "zk/presentation/runtime_accessors.h"
#include "zk/presentation/scene_advance.h"
#include "zk/presentation/team_draw_state.h"
#include "zk/presentation/team_markers.h"
#include "zk/presentation/view_plane.h"
#include "zk/presentation/world_packets.h"

namespace zk::match_view {
namespace {

using presentation::MotionKey;
using presentation::MotionRecord;
using presentation::MotionTag;
using presentation::PointListItem;

[[nodiscard]] std::int32_t mv_wrap(std::int64_t value) noexcept {
  return static_cast<std::int32_t>(static_cast<std::uint32_t>(value));
}

// The presentation's builder of a tumbet's world queue packets, over one view of the engine taken
// for the whole rope presentation.
class MvPacketBuilder final : public ninja_rope::RopePacketBuilder {
 public:
  explicit MvPacketBuilder(const presentation::PacketEngineView& view) noexcept : view_(view) {}

  [[nodiscard]] std::expected<void, base::TextError> build_world_queue_packets(
      std::vector<ninja_rope::RopePacket>& packets, const engine::MatchEngine&, std::uint64_t slot) override {
    presentation::WorldQueue queue;
    // Only the point lists are kept, and no preview, label clock or label mode changes them.
    ZK_TRY(presentation::queue_actor_packets(queue, view_, nullptr, slot, 0, 0));
    for (const presentation::WorldPacket& packet : queue) {
      ninja_rope::RopePacket out{static_cast<std::uint8_t>(packet.kind()), std::nullopt};
      if (const auto* list = std::get_if<presentation::PointListPacket>(&packet.payload)) {
        ninja_rope::RopePoints points;
        points.reserve(list->points.size());
        for (const presentation::WorldPoint& p : list->points) points.push_back({p.x, p.y});
        out.points = std::move(points);
      }
      packets.push_back(std::move(out));
    }
    return {};
  }

 private:
  const presentation::PacketEngineView& view_;
};

[[nodiscard]] MotionKey mv_motion_key(const ninja_rope::SubjectKey& key) noexcept {
  switch (key.kind) {
    case ninja_rope::SubjectKind::Tumbet:
      return MotionKey::actor(key.slot);
    case ninja_rope::SubjectKind::Task:
      return MotionKey::entity(MotionTag::CommonEntity, key.index, key.identity);
    case ninja_rope::SubjectKind::Grave:
      return MotionKey::entity(MotionTag::Grave, key.index, key.identity);
  }
  return MotionKey::actor(key.slot);
}

[[nodiscard]] bool mv_same_lengths(const std::vector<presentation::PointList>& previous,
                                   const std::vector<ninja_rope::RopePoints>& current,
                                   std::size_t i) noexcept {
  return i < previous.size() && previous[i].size() == current[i].size();
}

void mv_write_motion(presentation::PresentationMotion& motion,
                     const ninja_rope::PresentationRopeState& rope) {
  std::vector<MotionRecord> records;
  records.reserve(rope.subjects.size());
  for (const ninja_rope::PresentationSubject& s : rope.subjects) {
    records.push_back(MotionRecord{mv_motion_key(s.key), s.position, s.start, s.end});
  }

  presentation::PointListTable table;
  table.reserve(rope.cache.size());
  for (const ninja_rope::RopeDrawingEntry& entry : rope.cache) {
    PointListItem item;
    item.key = entry.slot;
    item.current = entry.point_lists;
    const auto before = std::ranges::find(motion.point_list_table, item.key, &PointListItem::key);
    item.previous.reserve(entry.point_lists.size());
    for (std::size_t i = 0; i < entry.point_lists.size(); ++i) {
      const bool stood =
          before != motion.point_list_table.end() && mv_same_lengths(before->current, entry.point_lists, i);
      item.previous.push_back(stood ? before->current[i] : entry.point_lists[i]);
    }
    table.push_back(std::move(item));
  }

  motion.interpolated_positions = std::move(records);
  motion.point_list_table = std::move(table);
  motion.motion_settled = false;
}

[[nodiscard]] bool mv_homing_weapon(std::uint8_t id) noexcept {
  return id == presentation::kHomingMissileWeapon || id == presentation::kHomingPigeonWeapon ||
         id == presentation::kHomingClusterBombWeapon || id == presentation::kMagicBulletWeapon;
}

void mv_keep_homing_markers(presentation::TeamDrawState& state,
                            const presentation::TargetingEngineFacts& facts, HomingWatch& watch) {
  if (state.homing_markers == nullptr)
    state.homing_markers = std::make_shared<presentation::HomingMarkerTable>();
  const std::optional<std::size_t> slot = presentation::targeting_active_slot(facts);
  if (!facts.turn_active || !slot || facts.team == 0 || facts.team > presentation::kTeamDrawTeams) return;
  const presentation::TargetingSlotFacts& actor = facts.slots[*slot];
  HomingWatch now{facts.team, facts.member, actor.has_target(), actor.target};
  if (watch.team != now.team || watch.member != now.member) {
    // Another tumbet has the turn: every marker goes, and its target so far is no change.
    *state.homing_markers = {};
    watch = now;
    return;
  }
  const bool changed = now.target_present && (!watch.target_present || watch.target != now.target);
  const presentation::TargetingWeaponFacts* weapon = presentation::selected_weapon_facts(facts, actor);
  if (changed && weapon != nullptr && mv_homing_weapon(weapon->id)) {
    (*state.homing_markers)[facts.team - 1u] = presentation::HomingMarker{true, now.target};
  }
  watch = now;
}

}  // namespace

void update_team_draw(presentation::TeamDrawState& state, const presentation::TargetingEngineFacts& facts,
                      HomingWatch& watch) {
  presentation::track_team_weapon(state, facts);
  for (std::int32_t& phase : state.homing_marker_phase)
    phase = mv_wrap(std::int64_t{phase} + kHomingMarkerPhaseStep);
  // A fifth of the way, rounded down (the shift of a negative product floors it).
  const std::int64_t gap = std::int64_t{state.marker_phase_target} - state.marker_phase;
  state.marker_phase = mv_wrap(state.marker_phase + ((gap * kMarkerPhaseShare) >> 16));
  for (std::size_t t = 0; t < presentation::kTeamDrawTeams; ++t) {
    const std::int64_t diff = std::int64_t{state.target_highlight[t]} - state.shown_highlight[t];
    if (std::llabs(diff) <= kHighlightStep) {
      state.shown_highlight[t] = state.target_highlight[t];
    } else {
      state.shown_highlight[t] =
          mv_wrap(state.shown_highlight[t] + (diff > 0 ? kHighlightStep : -kHighlightStep));
    }
  }
  mv_keep_homing_markers(state, facts, watch);
}

MatchViewPresentation::MatchViewPresentation(presentation::MatchPresentation& presentation,
                                             const engine::MatchEngine& engine,
                                             presentation::TargetingSideRecords side)
    : presentation_(&presentation), side_(side) {
  present_rope(engine, true);
}

void MatchViewPresentation::snap_to_current() {
  presentation::settle_presentation_motion(presentation_->motion);
  ninja_rope::snap_rope_subjects(rope_);
}

void MatchViewPresentation::update_team_drawing(const engine::MatchEngine& engine) {
  const presentation::TargetingEngineFacts facts = presentation::targeting_engine_facts(engine, side_);
  update_team_draw(presentation_->team_draw, facts, homing_watch_);
  // The runtime calls this once after every tick, beside its own per-tick bookkeeping: the theme's
  // scene details fall and its clouds drift one step, in the engine's wind.
  if (presentation_->theme_artwork.artwork) {
    const presentation::SceneTickFacts scene{engine.trailer.entry_context.force_x,
                                             static_cast<std::int32_t>(engine.terrain.layout().height)};
    presentation::advance_scene_placements(*presentation_->theme_artwork.artwork, scene);
  }
}

void MatchViewPresentation::rebuild_rope_drawing(const engine::MatchEngine& engine) {
  present_rope(engine, false);
}

void MatchViewPresentation::note_first_input(runtime::Duration input, runtime::Duration now) {
  latency_.input = input;
  latency_.work = now;
}

void MatchViewPresentation::present_frame_latency(runtime::Duration now) {
  const std::optional<runtime::Duration> input = std::exchange(latency_.input, std::nullopt);
  if (!input) return;
  if (latency_.work < *input || now < latency_.work) {
    presentation_->presentation_diagnostics.reset();
    return;
  }
  const runtime::Duration to_work = runtime::subtract(latency_.work, *input);
  const runtime::Duration to_frame = runtime::subtract(now, latency_.work);
  presentation_->presentation_diagnostics = presentation::PresentationDiagnostics{
      {to_work.seconds, to_work.nanoseconds}, {to_frame.seconds, to_frame.nanoseconds}};
}

void MatchViewPresentation::present_rope(const engine::MatchEngine& engine, bool snap) {
  const presentation::EnginePacketView view(engine);
  MvPacketBuilder packets(view);
  ninja_rope::present_ninja_rope(rope_, engine, snap, packets);
  mv_write_motion(presentation_->motion, rope_);
}

}  // namespace zk::match_view
