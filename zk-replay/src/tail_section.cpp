// The last sections: the water bubble phases, the requested and animated deaths, the 48 graves, the
// scene tasks, the closing turn flags and the per-actor activation and retirement entries.
#include "sections.h"
#include "shared_records.h"
#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/config_section.h"

namespace zk::replay::detail {
namespace {

// Shared by the code table and the projection, so that the kind written as 24 is also the kind
// that gets the text fields.
constexpr std::uint8_t kTextTaskKind = 2;
// Names pair by index with the seven words passed in project_tail, so x and y label the low and
// high half of the task's value. Reorder both or neither.
constexpr std::array<std::string_view, 7> kSceneTaskWords = {
    "x", "y", "vx", "vy", "force_multiplier", "phase", "resource"};

// The record's codes of the engine's scene-task kinds.
std::uint32_t scene_task_code(std::uint8_t kind) {
  // The record's codes do not follow the engine's numbering: kinds 0, 1 and 2 become 22, 11 and
  // 24. The caller skips free entries first, so a free kind does not come through here.
  switch (kind) {
    case 0:
      return 22;
    case 1:
      return 11;
    case kTextTaskKind:
      return 24;
    default:
      base::crash("a scene task of a kind outside 0 ..= 2");
  }
}

// Writes the presence flag, and the time only behind a set flag. An absent stamp therefore takes
// just the flag, and a time left over in it cannot alter the record.
void activity(FieldOut& out, std::string_view table, std::size_t a, const engine::ActivityStamp& stamp) {
  out.flag([&] { return fmt::format("inventory.{}[{}].present", table, a); }, stamp.present != 0);
  if (stamp.present != 0)
    out.u32([&] { return fmt::format("inventory.{}[{}].value", table, a); }, stamp.time);
}

}  // namespace

// Runs as the last section. The record is hashed as plain bytes, so moving, adding or dropping a
// write here changes the digest of an unchanged engine state.
void project_tail(FieldOut& out, const engine::MatchEngine& engine) {
  for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
    out.i32([&] { return fmt::format("water[{}].bubble_phase", a); }, engine.death_bubble_accumulators[a]);
  }
  out.flag("death.requested.present", engine.death_requested.has_value());
  // Written even without a request, as 0; the flag before it tells a request for slot 0 from none.
  // The animation fields below are left out instead when absent.
  out.u64("death.requested.slot", engine.death_requested.value_or(0));
  out.flag("death.animation.present", engine.death_animation.has_value());
  if (engine.death_animation.has_value()) {
    out.u64("death.animation.slot", engine.death_animation->slot);
    out.u64("death.animation.cues", engine.death_animation->cue_state);
  }

  for (std::size_t g = 0; g < engine.grave.size(); ++g) {
    const engine::GraveRecord& grave = engine.grave[g];
    out.flag([&] { return fmt::format("grave[{}].present", g); }, !grave.vacant());
    // A vacant grave leaves just its flag, so the section's length varies with the number of
    // occupied graves, while g still names the grave's place in the array.
    if (grave.vacant()) continue;
    // The body's fields take a ready prefix, not a callback, so the string is formatted in named
    // mode alone and stays empty otherwise.
    const std::string body = out.named() ? fmt::format("grave[{}].body", g) : std::string();
    with_mode(out, [&](auto& mode) { projectile_motion_state(mode, body, grave.body); });
    out.u32([&] { return fmt::format("grave[{}].team", g); }, grave.team);
    out.i32([&] { return fmt::format("grave[{}].facing", g); }, grave.facing);
    out.i32([&] { return fmt::format("grave[{}].damage", g); }, grave.damage);
    out.u8([&] { return fmt::format("grave[{}].wet", g); }, grave.wet);
    out.i32([&] { return fmt::format("grave[{}].bubble_phase", g); }, grave.bubble_phase);
    out.i32([&] { return fmt::format("grave[{}].phase", g); }, grave.phase);
  }

  const engine::Environment& env = engine.environment;
  out.u64("environment.scene_tasks.next_order", env.scene_tasks_next_order);
  std::size_t task = 0;
  for (const auto& slot : env.scene_tasks) {
    for (const engine::SceneTaskEntry& e : slot) {
      // One flat index runs across the nested slots and advances before the free check, so free
      // entries count too. With four entries per slot, entry 2 of slot 1 would be task 6, whatever
      // the others hold.
      const std::size_t i = task++;
      const bool present = e.kind != engine::kSceneTaskFree;
      out.flag([&] { return fmt::format("environment.scene_tasks[{}].present", i); }, present);
      if (!present) continue;
      out.u64([&] { return fmt::format("environment.scene_tasks[{}].order", i); }, e.order);
      out.u32([&] { return fmt::format("environment.scene_tasks[{}].kind", i); }, scene_task_code(e.kind));
      // The engine keeps one 64-bit value per task: its position words; the motion words are 0.
      out.u32s(
          [&](std::size_t k) { return fmt::format("environment.scene_tasks[{}].{}", i, kSceneTaskWords[k]); },
          std::array<std::uint32_t, 7>{low_word(e.value), high_word(e.value), 0, 0, 0, 0, 0});
      // A text task has three more fields. They are constant zeros, 16 bytes and two words, so
      // they lengthen the record without telling two text tasks apart.
      if (e.kind == kTextTaskKind) {
        const std::array<std::uint8_t, 16> text{};
        out.raw([&] { return fmt::format("environment.scene_tasks[{}].text", i); }, text);
        out.u32([&] { return fmt::format("environment.scene_tasks[{}].selector", i); }, 0);
        out.u32([&] { return fmt::format("environment.scene_tasks[{}].rank", i); }, 0);
      }
    }
  }

  const sim::TurnRecord& turn = engine.turn;
  const engine::TurnControlWords& control = engine.turn_control;
  // This is retreat_ms; the time left, retreat_left_ms, goes out as turn.retreat in the turn
  // section.
  out.i32("turn.retreat_bound", turn.retreat_ms);
  out.u8("turn.shooting_acknowledgement", control.shooting_acknowledgement);
  out.u8("turn.controls_ended", control.controls_ended);
  out.u8("turn.controller_blocked", control.selection.controller_blocked);
  out.u8("turn.retirement_ready", turn.retreat_ended);
  out.u8("turn.attacked", turn.timer_held);
  out.u8("turn.attack_commentary", control.attack_commentary);
  out.u32("shared.active_elapsed274", engine.shared.active_elapsed);

  // Both stamps of one actor are written before the next actor's: activated 0, retired 0,
  // activated 1, and so on, not one table after the other.
  for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
    activity(out, "activated160", a, engine.inventory.activated[a]);
    activity(out, "retired164", a, engine.inventory.retired[a]);
  }
}

}  // namespace zk::replay::detail
