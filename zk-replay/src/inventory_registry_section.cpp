// Ammunition and delay per weapon slot and team, the per-team and per-actor inventory values, the
// shared focus values, the mine deck, the world configuration and registry words, the fire counters
// and the projectile sequence number.
#include "sections.h"
#include "zk/base/crash.h"
#include "zk/engine/match_engine.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::replay::detail {
namespace {

// Both counts fix how many bytes their blocks take in the record: 149 words are 596 bytes and 11
// words are 44, however few of them carry a value.
constexpr std::size_t kWorldRegistryWords = 149;
constexpr std::size_t kCommonAudioWords = 11;

// Each element is converted modulo 2^32, so a signed -1 becomes 0xFFFFFFFF and a byte of 200
// becomes 200. The result has the one element type that `u32s` accepts.
template <typename T, std::size_t N>
std::array<std::uint32_t, N> widened(const std::array<T, N>& values) {
  std::array<std::uint32_t, N> words{};
  for (std::size_t i = 0; i < N; ++i) words[i] = static_cast<std::uint32_t>(values[i]);
  return words;
}

// Element 3 of "mine.deck.dealt" is traced as "mine.deck.dealt[3]"; the name is formatted in named
// mode only. `u32s` stages the array as one piece, so N may be at most 512 (2048 bytes).
template <typename T, std::size_t N>
void per_index(FieldOut& out, std::string_view name, const std::array<T, N>& values) {
  out.u32s([&](std::size_t i) { return fmt::format("{}[{}]", name, i); }, widened(values));
}

// The registry block and the pair lists of the world configuration, in a fixed block of 149 words;
// the words the engine does not hold are 0.
std::array<std::uint32_t, kWorldRegistryWords> world_registry_words(const engine::MatchEngine& engine) {
  // Zeroed up front, so the tail that no push reaches is written as 0 and not as indeterminate
  // memory.
  std::array<std::uint32_t, kWorldRegistryWords> words{};
  std::size_t n = 0;
  // A word's index is simply its place in the push order. Inserting or moving a push renumbers
  // every later word, and the check stands before the store so that an extra one can't write past
  // the array.
  const auto push = [&](std::uint32_t v) {
    ZK_CHECK(n < words.size(), "world registry words");
    words[n++] = v;
  };
  const engine::RegistryBlock& r = engine.registry;
  // Low half first: 0x0000000200000001 gives the words 1 and 2, the same bytes a little-endian
  // `u64` would leave.
  push(low_word(r.word));
  push(high_word(r.word));
  push(r.local_match);
  push(r.carry);
  push(r.status);
  // Each byte takes a whole word here, thus four bytes of output.
  for (const std::uint8_t b : r.bytes) push(b);
  push(r.final_word);
  const configuration::EngineConfigurationWords& c = engine.world_configuration;
  // The loop walks the whole list and doesn't stop at `first_count`, which follows as a word of
  // its own.
  for (const configuration::KindWeaponPair& p : c.first_pairs) {
    push(p.kind);
    push(p.weapon);
  }
  push(c.first_count);
  for (const configuration::KindWeaponPair& p : c.second_pairs) {
    push(p.kind);
    push(p.weapon);
  }
  push(c.second_count);
  push(low_word(c.selector));
  push(high_word(c.selector));
  push(c.flag);
  // The crate pickup's counters and the timed drops' and announcements' words.
  for (const std::uint32_t v : engine.crates.collected) push(v);
  push(engine.crates.booby_bag_defined);
  push(static_cast<std::uint32_t>(engine.timed_drops.pending));
  push(static_cast<std::uint32_t>(engine.timed_drops.countdown_ms));
  push(static_cast<std::uint32_t>(engine.timed_drops.general_value));
  push(engine.announcements.tail);
  push(engine.announcements.head);
  push(engine.announcements.phase);
  push(static_cast<std::uint32_t>(engine.announcements.hold_ms));
  return words;
}

}  // namespace

// The order of the calls is the record's layout, since compact mode stores no names. Values that
// don't apply are written as 0 instead of being skipped, which keeps later fields at their
// offsets.
void project_inventory_and_registries(FieldOut& out, const engine::MatchEngine& engine) {
  const engine::EngineInventory& inv = engine.inventory;
  // Weapon by weapon, with the teams side by side: ammo[2][0], ammo[2][1] and so on. All
  // ammunition precedes the first delay.
  for (std::size_t w = 0; w < engine::kInventoryWeapons; ++w) {
    out.u32s([&](std::size_t t) { return fmt::format("ammo[{}][{}]", w, t); }, widened(inv.ammo[w]));
  }
  for (std::size_t w = 0; w < engine::kInventoryWeapons; ++w) {
    out.u32s([&](std::size_t t) { return fmt::format("inventory.delay[{}][{}]", w, t); },
             widened(inv.delay[w]));
  }
  per_index(out, "inventory.team_turns", inv.team_turns);
  per_index(out, "inventory.active_tumbet", inv.active_tumbet);
  per_index(out, "inventory.team_weapon", inv.team_weapon);
  per_index(out, "inventory.team_planning", inv.team_planning);
  per_index(out, "inventory.homing_announced", inv.homing_announced);
  per_index(out, "inventory.surrendered", inv.surrendered);
  for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
    // A value left behind in an absent slot must not reach the record, or states that differ only
    // in that leftover would give different bytes.
    const std::uint32_t remembered = inv.remembered_present[a] != 0 ? inv.remembered[a] : 0;
    out.u32([&] { return fmt::format("inventory.remembered[{}]", a); }, remembered);
  }
  per_index(out, "inventory.accounting", inv.accounting);
  // A single byte among words: the fields after it no longer start at multiples of four from this
  // section's start.
  out.u8("context.kamikaze_started", engine.kamikaze_started);
  per_index(out, "shared.group7_focus", engine.shared.group7_focus);
  per_index(out, "shared.focus_marker", engine.shared.focus_marker);

  const sim::MineDeck& deck = engine.mine_deck;
  out.u32("mine.deck.available_len", deck.available_len);
  out.u32("mine.deck.dealt_len", deck.dealt_len);
  // The full arrays are written, including entries beyond the two lengths above.
  per_index(out, "mine.deck.available", deck.available);
  per_index(out, "mine.deck.dealt", deck.dealt);

  const configuration::EngineConfigurationWords& c = engine.world_configuration;
  const auto scheme = weapons::weapon_scheme_words(c.lead, c.descriptor, c.initial_inventory);
  per_index(out, "world.configuration", scheme);
  per_index(out, "world.registry", world_registry_words(engine));
  out.u32("registry.pending278", engine.registry.pending278);
  for (std::size_t e = 0; e < engine.registry.focus.size(); ++e) {
    for (std::size_t k = 0; k < engine.registry.focus[e].size(); ++k) {
      out.u32([&] { return fmt::format("registry.focus[{}][{}]", e, k); }, engine.registry.focus[e][k]);
    }
  }
  out.u32("fire.live_flames", engine.fire.live_flames);
  out.u32("fire.appearance_serial", engine.fire.appearance_serial);
  // The common audio words: the controller countdown, then the ambient loop (its pair only while
  // it plays).
  const engine::AmbientLoop& loop = engine.ambient_loop;
  // Only `triangle` and `aim` depend on this; the gains are written whether the loop plays or not.
  const bool playing = loop.playing != 0;
  // Words 0 to 6 hold values, with the pair at 3 and 4, and words 7 to 10 are constant zeros.
  per_index(out, "common_audio.word",
            std::array<std::uint32_t, kCommonAudioWords>{
                engine.controller_countdown.started, engine.controller_countdown.seconds, loop.playing,
                playing ? static_cast<std::uint32_t>(loop.triangle) : 0,
                playing ? static_cast<std::uint32_t>(loop.aim) : 0, static_cast<std::uint32_t>(loop.gain),
                static_cast<std::uint32_t>(loop.gain8), 0, 0, 0, 0});
  // Kept apart from the other fire counters because its position is part of the layout.
  out.u32("fire.live_sparks", engine.fire.live_sparks);
  // Nor common sprite records: the count is 0.
  out.u32("common_sprites.word[0]", 0);
  out.u64("projectile_sequence", engine.projectile_sequence);
}

}  // namespace zk::replay::detail
