// The per-actor mobility tables (strike direction, rope record, mobility tool record, animal and
// holder words) and the control targets, 48 rows each whether the slot is occupied or not.
#include "sections.h"
#include "zk/base/bytes.h"
#include "zk/engine/match_engine.h"

namespace zk::replay::detail {
namespace {

constexpr std::array<std::string_view, 5> kRopePieces = {"230", "234", "238", "23c", "240"};
constexpr std::array<std::string_view, 6> kMobilityPieces = {"phase",   "before278", "clock180",
                                                             "rest1d4", "spring1d8", "uses258"};
constexpr std::array<std::string_view, 10> kAnimalPieces = {"258", "25c", "260", "168", "298",
                                                            "29c", "2a4", "2a8", "264", "268"};

template <std::size_t N>
void row(FieldOut& out, std::size_t actor, std::string_view table,
         const std::array<std::string_view, N>& pieces, const std::array<std::uint32_t, N>& values) {
  out.u32s([&](std::size_t k) { return fmt::format("actor[{}].{}.{}", actor, table, pieces[k]); }, values);
}

}  // namespace

void project_actor_mobility(FieldOut& out, const engine::MatchEngine& engine) {
  const engine::EngineInventory& inv = engine.inventory;
  for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
    // The swing a Bungee release keeps is the strike-direction word of the actor's controls.
    out.i32([&] { return fmt::format("actor[{}].strike.direction2b8", a); },
            inv.actor_controls[a].rope_swing);
  }
  for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
    std::array<std::uint32_t, 5> rope{};
    for (std::size_t k = 0; k < rope.size(); ++k) rope[k] = base::read_u32_le(inv.rope[a], 4 * k);
    row(out, a, "rope", kRopePieces, rope);
  }
  for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
    const engine::ToolRecord& t = inv.tools[a];
    row(out, a, "mobility", kMobilityPieces,
        std::array<std::uint32_t, 6>{t.saved_phase, t.second, t.countdown, t.count, t.stage, t.kind});
  }
  for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
    const engine::HolderRecord& h = inv.holders[a];
    const engine::InventorySlotWords& s = inv.slot_words[a];
    row(out, a, "animal", kAnimalPieces,
        std::array<std::uint32_t, 10>{
            h.holder_word, static_cast<std::uint32_t>(h.first), static_cast<std::uint32_t>(h.second),
            static_cast<std::uint32_t>(h.third), inv.attachment[a], s.tool_engaged, s.tool_counter,
            s.tool_setting, s.launch_mark, inv.actor_controls[a].mobility_control});
  }
  // The engine keeps no control targets between ticks: every target is written as absent.
  for (std::size_t t = 0; t < sim::kActorSlots; ++t) {
    out.u8([&] { return fmt::format("controls.target[{}].present", t); }, 0);
    out.i32([&] { return fmt::format("controls.target[{}].x", t); }, 0);
    out.i32([&] { return fmt::format("controls.target[{}].y", t); }, 0);
  }
}

}  // namespace zk::replay::detail
