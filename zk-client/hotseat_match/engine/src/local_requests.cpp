// The local match requests and the application of cheat words. Every request checks everything
// before it writes, so a request_refusal leaves the engine untouched; the cheat words' effects are applied by
// the tick on its working copies, which it commits or drops as a whole.
#include "zk/engine/local_requests.h"

#include <array>
#include <span>

#include "zk/base/crash.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/root_hud.h"
#include "zk/engine/slot_table.h"
#include "zk/sim/roster.h"

namespace zk::engine {

using base::TextError;

namespace {

constexpr std::uint32_t kCheatWeaponListLimit = 16;
// The kind byte of a list pair that names a secret weapon.
constexpr std::uint8_t kSecretWeaponKind = 1;
// What word 2 writes into the world configuration's selector word, and word 3 into its flag byte.
constexpr std::uint64_t kGrabfestSelector = 8;
constexpr std::uint8_t kCheatFlagSet = 1;

// The order in which a tick visits the pending words.
constexpr std::array<std::uint8_t, kLastCheatWord> kCheatApplicationOrder = {1, 4, 2, 3, 5, 6, 7};
// The one word that takes effect without being recorded in the shared cheat state.
constexpr std::uint8_t kUnrecordedCheatWord = 2;

TextError request_refusal(std::string_view text) {
  return TextError(text);
}

bool plain_local_match(const MatchEngine& engine) noexcept {
  return engine.configuration.match_menu_scope == 0;
}

bool cheat_weapon_configured(const configuration::MatchConfiguration& config, std::uint8_t id) noexcept {
  for (const configuration::ConfiguredWeapon& w : config.weapons) {
    if (w.id == id) return true;
  }
  return false;
}

// Whether every secret weapon of a list is in the configured weapon list.
bool secret_weapons_configured(std::span<const configuration::KindWeaponPair> pairs, std::uint32_t count,
                               const configuration::MatchConfiguration& config) {
  for (const configuration::KindWeaponPair& pair : pairs.first(count)) {
    if (static_cast<std::uint8_t>(pair.kind) != kSecretWeaponKind) continue;
    if (!cheat_weapon_configured(config, static_cast<std::uint8_t>(pair.weapon))) return false;
  }
  return true;
}

// Every occupied slot whose health is bound (the binding is set again, as the effect writes it).
template <typename F>
void for_each_bound_actor(SlotTable& actors, F change) {
  for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
    const sim::MatchActorSlot& slot = actors[s];
    if (!slot.occupied() || slot.health.bound != 1) continue;
    sim::MatchActorSlot& edited = actors.edit(s);
    edited.health.bound = 1;
    change(edited.health.record);
  }
}

void apply_cheat_effect(std::uint8_t word, CheatWorkingCopies& copies) {
  switch (word) {
    case 2:
      copies.world_configuration.selector = kGrabfestSelector;
      break;
    case 3:
      copies.world_configuration.flag = kCheatFlagSet;
      break;
    case 4:
      for_each_bound_actor(copies.actors, [](sim::TumbetHealth& h) { h.fall_variant = 1; });
      break;
    case 5:
      for (std::size_t s = 0; s < sim::kActorSlots; ++s) {
        if (copies.actors[s].occupied()) copies.actors.edit(s).cheat_word = 1;
      }
      break;
    case 7:
      for_each_bound_actor(copies.actors, [](sim::TumbetHealth& h) { h.damage_guard = 1; });
      break;
    default:  // words 1 and 6 leave only their record
      break;
  }
}

}  // namespace

bool match_outcome_open(const sim::TurnRecord& turn) noexcept {
  return turn.no_winner == 0 && turn.outcome_team == 0;
}

std::expected<void, TextError> request_draw(MatchEngine& engine) {
  if (!plain_local_match(engine) || !match_outcome_open(engine.turn))
    return std::unexpected(request_refusal(kDrawUnavailable));
  engine.turn.phase = sim::TurnPhase::MatchOver;
  engine.turn.no_winner = 1;
  engine.forced_draw = 1;
  return {};
}

std::expected<void, TextError> request_sudden_death(MatchEngine& engine) {
  if (!plain_local_match(engine) || !match_outcome_open(engine.turn) || engine.pending_sudden_death != 0 ||
      engine.sudden_death.transition_delay != 0 || engine.sudden_death.active != 0) {
    return std::unexpected(request_refusal(kSuddenDeathUnavailable));
  }
  engine.pending_sudden_death = 1;
  return {};
}

std::expected<void, TextError> request_cheat_word(MatchEngine& engine, std::uint8_t word) {
  if (word < kFirstCheatWord || word > kLastCheatWord)
    return std::unexpected(request_refusal(kNotACheatWord));
  if (!plain_local_match(engine)) return std::unexpected(request_refusal(kCheatWordsLocalOnly));
  if (word == kUnrecordedCheatWord) {
    const configuration::EngineConfigurationWords& world = engine.world_configuration;
    ZK_CHECK(world.first_count <= kCheatWeaponListLimit && world.second_count <= kCheatWeaponListLimit,
             "world configuration weapon lists hold at most 16 pairs");
    if (!secret_weapons_configured(world.first_pairs, world.first_count, engine.configuration) ||
        !secret_weapons_configured(world.second_pairs, world.second_count, engine.configuration)) {
      return std::unexpected(request_refusal(kGrabfestNeedsSecretWeapons));
    }
  }
  engine.cheats_pending = static_cast<std::uint8_t>(engine.cheats_pending | (1u << word));
  return {};
}

void apply_pending_cheat_words(std::uint8_t pending, CheatWorkingCopies& copies) {
  for (const std::uint8_t word : kCheatApplicationOrder) {
    if ((pending & (1u << word)) == 0) continue;
    // A full caption ring drops the caption; the word takes effect all the same.
    static_cast<void>(push_root_caption(copies.root_hud, kCheatAcceptedCaption, kCheatCaptionWord));
    apply_cheat_effect(word, copies);
    if (word != kUnrecordedCheatWord)
      copies.cheats_shared = static_cast<std::uint8_t>(copies.cheats_shared | (1u << word));
  }
}

}  // namespace zk::engine
