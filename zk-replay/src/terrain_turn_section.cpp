// The terrain (its collision plane, the indexed layer with its digest, the terrain words), the turn
// and match-menu state, and the four per-actor tables of weapon use.
#include "sections.h"
#include "zk/base/crash.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"

namespace zk::replay::detail {
namespace {

// Upper bound checked before the key count is written; terrain_keys yields six.
constexpr std::size_t kTerrainKeyLimit = 64;

// The bytes of one actor's entry in each per-actor table.
constexpr std::size_t kShootingBytes = 5 * 4 + 1 + 8 + 1 + 4 + 1;
// 25 bytes: six 4-byte fields and the loop byte. These sizes must match what the loops in
// project_turn_and_weapon_use write, so a field added there needs its bytes added here.
constexpr std::size_t kFirearmBytes = 6 * 4 + 1;
// 76 bytes: the thirteen named words (52), the working word (4), the four loop parameters (16) and
// the loop volume (4).
constexpr std::size_t kTerrainToolBytes = 13 * 4 + 4 + 4 * 4 + 4;
constexpr std::size_t kMeleeBytes = 4 * 4;

// Names pair by index with the array built in the terrain tool loop. The last six belong to the
// girder and are written whether or not there is one.
constexpr std::array<std::string_view, 13> kTerrainToolWords = {
    "phase",          "actions_used",    "remaining",      "remaining_ms250", "torch_phase1e0",
    "torch_whole1dc", "torch_anchor1e4", "girder.present", "girder.variant",  "girder.left",
    "girder.top",     "girder.width",    "girder.height"};

// A bitmap's geometry and rows under a prefix ("terrain" or "terrain.material").
void bitmap_fields(FieldOut& out, std::string_view p, const terrain::PlaneLayout& layout,
                   std::span<const std::uint8_t> rows) {
  // Geometry goes before the pixels, so two planes with the same bytes but another shape or clip
  // still give different records.
  out.u32(on(p, "width"), layout.width);
  out.u32(on(p, "height"), layout.height);
  out.u64(on(p, "stride"), layout.stride);
  out.i32(on(p, "clip.left"), layout.clip_x0);
  out.i32(on(p, "clip.top"), layout.clip_y0);
  out.i32(on(p, "clip.right"), layout.clip_x1);
  out.i32(on(p, "clip.bottom"), layout.clip_y1);
  // The rows vary in length, so their byte count is written ahead of them and marks where the next
  // field starts.
  out.u64(on(p, "row_bytes"), rows.size());
  out.raw(on(p, "rows"), rows);
}

// The words the terrain carries beside its planes, as the record's keys: the two 64-bit words and
// the resources word, each as two 32-bit keys.
std::vector<std::uint32_t> terrain_keys(const terrain_source::TerrainSource& t) {
  // The low half goes first: a word of 0x0000000200000001 becomes the keys 1, 2.
  return {low_word(t.words[0]),  high_word(t.words[0]),      low_word(t.words[1]),
          high_word(t.words[1]), low_word(t.resources_word), high_word(t.resources_word)};
}

}  // namespace

// The indexed argument is the cluster plane's digest when the caller has it from the replay cache,
// and empty in named mode, where the plane is hashed here. Both routes must give the same 32
// bytes, or the two modes would disagree on one state.
void project_terrain(FieldOut& out, const engine::MatchEngine& engine,
                     const std::optional<Sha256Digest>& indexed) {
  const terrain_source::TerrainSource& t = engine.terrain;
  // The layout and the bytes are written from separate sources, so a plane that does not fill its
  // layout stops the projection before any of it is recorded.
  ZK_CHECK(t.plane().size() == t.row_extent(), "the terrain plane spans its row extent");
  bitmap_fields(out, "terrain", t.layout(), t.plane());

  // The cluster layer is the terrain's staged copy: its plane is the material behind the terrain
  // and its second plane the indexed plane, one palette slot per pixel, that blasts and tools paint.
  const terrain_source::TerrainSource* cluster = t.staged.get();
  out.flag("terrain.cluster.present", cluster != nullptr);
  if (cluster != nullptr) {
    ZK_CHECK(cluster->plane().size() == cluster->row_extent(), "the cluster plane spans its row extent");
    // One byte per pixel without row padding, so the stride is the width: 640 by 480 needs 307200
    // bytes. The 64-bit type keeps the product below from wrapping at 32 bits.
    const std::uint64_t stride = cluster->layout().width;
    ZK_CHECK(cluster->second_plane.size() == stride * cluster->layout().height,
             "the cluster's indexed plane spans its rows");
    bitmap_fields(out, "terrain.material", cluster->layout(), cluster->plane());
    out.u64("terrain.indexed_stride", stride);
    out.u64("terrain.indexed_length", cluster->second_plane.size());
    // A passed digest is trusted without rehashing. The cache finds it by the cluster's instance,
    // so a change to second_plane must come with a new instance, or the old digest would be
    // recorded.
    const Sha256Digest digest = indexed.has_value() ? *indexed : base::sha256(cluster->second_plane);
    // The indexed pixels themselves stay out of the record; their digest stands for them.
    out.raw("terrain.indexed.sha256", digest);
  }
  // Packs two values into one word: the roof in bit 0 and the flag from bit 8 up. A roof with flag
  // 3 gives 0x301.
  out.u32("terrain.scalar", (t.roof ? 1u : 0u) | (std::uint32_t{t.flag} << 8));
  const std::vector<std::uint32_t> keys = terrain_keys(t);
  ZK_CHECK(keys.size() <= kTerrainKeyLimit, "terrain key count");
  out.u32("terrain.key_count", static_cast<std::uint32_t>(keys.size()));
  for (std::size_t i = 0; i < keys.size(); ++i) {
    out.u32([&] { return fmt::format("terrain.key[{}]", i); }, keys[i]);
  }
}

void project_turn_and_weapon_use(FieldOut& out, const engine::MatchEngine& engine) {
  const sim::TurnRecord& turn = engine.turn;
  // Decides whether the owner's team and member count. Without an owner both are written as 0, so
  // values left from an earlier turn do not reach the record.
  const bool active = turn.owner_present != 0;
  out.u32("turn.phase", static_cast<std::uint32_t>(turn.phase));
  out.u8("match_menu.forced_draw", engine.forced_draw);
  out.u8("match_menu.pending_sudden_death", engine.pending_sudden_death);
  out.u32("cheats.pending", engine.cheats_pending);
  out.u32("cheats.shared", engine.cheats_shared);
  out.flag("turn.active", active);
  out.u32("turn.team", active ? turn.owner_team : 0);
  out.u32("turn.tumbet", active ? turn.owner_member : 0);
  out.i32("turn.remaining", turn.turn_left_ms);
  const engine::SelectionPause& pause = engine.turn_control.selection;
  for (std::size_t t = 0; t < engine::kEngineTeams; ++t) {
    out.u32([&] { return fmt::format("team[{}].selection_pause.a8", t); }, pause.a8[t]);
    out.u32([&] { return fmt::format("team[{}].selection_pause.ac", t); }, pause.ac[t]);
  }
  out.i32("turn.retreat", turn.retreat_left_ms);
  out.u64("turn.revision", turn.turns_started);
  // 0 while the outcome is open, 1 for the outcome without a winner, else the winning team + 1.
  const std::uint32_t outcome =
      turn.no_winner != 0 ? 1 : (turn.outcome_team != 0 ? turn.outcome_team + 1u : 0);
  // The no-winner mark takes precedence over a team. Since 1 is taken by it, winning team 1 is
  // written as 2 and team 2 as 3.
  out.u32("turn.outcome", outcome);
  // The previous_team and previous_tumbet keys hold the turn record's current team and members;
  // the configured previous team is a separate field, turn.config.previous.
  out.u32("turn.previous_team", turn.current_team);
  for (std::size_t t = 0; t < turn.current_member.size(); ++t) {
    out.u32([&] { return fmt::format("turn.previous_tumbet[{}]", t); }, turn.current_member[t]);
  }
  out.u32("turn.config.seconds", turn.turn_seconds);
  out.u32("turn.config.retreat", turn.retreat_seconds);
  out.u32("turn.config.previous", engine.configuration.previous_team);

  // The per-actor tables: each actor's fields in a table make one run, whose room is made once.
  const auto& controls = engine.inventory.actor_controls;
  // Writes table by table: all actors' shooting entries, then all firearm entries, then terrain
  // tools, then melee. Merging the loops into one per actor would reorder the record.
  with_mode(out, [&](auto& mode) {
    auto tables = mode.nested();
    for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
      const engine::ActorControls& c = controls[a];
      // The 35 bytes are five words (20), bounce (1), the 64-bit weapon (8), the selection flag
      // (1), the selected stock (4) and the pending flag (1).
      auto r = tables.run(kShootingBytes);
      r.u32([&] { return fmt::format("shooting[{}].phase", a); }, c.shooting.phase);
      r.i32([&] { return fmt::format("shooting[{}].aim", a); }, c.shooting.aim);
      r.i32([&] { return fmt::format("shooting[{}].charge", a); }, c.shooting.charge);
      r.i32([&] { return fmt::format("shooting[{}].remaining", a); }, c.shooting.remaining);
      r.u32([&] { return fmt::format("shooting[{}].fuse", a); }, c.shooting.fuse);
      r.u8([&] { return fmt::format("shooting[{}].bounce", a); }, c.shooting.bounce);
      // The weapon of the use in progress.
      r.u64([&] { return fmt::format("shooting[{}].weapon", a); }, c.exit.exit_word);
      r.u8([&] { return fmt::format("shooting[{}].selection_present", a); }, c.selection_present);
      r.u32([&] { return fmt::format("shooting[{}].selected_stock16c", a); }, c.selected_weapon);
      r.u8([&] { return fmt::format("shooting[{}].ammo_pending", a); }, c.shooting.ammo_pending);
    }
    for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
      const engine::FirearmState& f = controls[a].firearm;
      auto r = tables.run(kFirearmBytes);
      r.u32([&] { return fmt::format("firearm[{}].phase", a); }, f.phase);
      r.i32([&] { return fmt::format("firearm[{}].actions_used", a); }, f.actions_used);
      r.u32([&] { return fmt::format("firearm[{}].shot", a); }, f.shot);
      r.u32([&] { return fmt::format("firearm[{}].shots", a); }, f.shots);
      r.i32([&] { return fmt::format("firearm[{}].remaining", a); }, f.remaining);
      r.i32([&] { return fmt::format("firearm[{}].repeat_remaining_ms", a); }, f.repeat_remaining_ms);
      // The loop byte sits in the actor's controls, not in the firearm state, but is counted in
      // this run's 25 bytes.
      r.u8([&] { return fmt::format("firearm[{}].loop", a); }, controls[a].loop);
    }
    for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
      const engine::TerrainToolState& t = controls[a].terrain_tool;
      const engine::ExitRecord& e = controls[a].exit;
      // Gates the girder words. Without a girder its flag and five values are written as 0 rather
      // than left out, which hides stale placement values and keeps the entry at its fixed 76
      // bytes.
      const bool girder = t.girder_present != 0;
      auto r = tables.run(kTerrainToolBytes);
      // Signed values are cast to 32-bit words with their bits kept, so a remaining of -1 is
      // written as 0xFFFFFFFF.
      r.u32s([&](std::size_t k) { return fmt::format("terrain_tool[{}].{}", a, kTerrainToolWords[k]); },
             std::array<std::uint32_t, 13>{
                 t.phase,
                 t.actions_used,
                 static_cast<std::uint32_t>(t.remaining),
                 static_cast<std::uint32_t>(t.remaining_ms),
                 static_cast<std::uint32_t>(t.torch_phase),
                 static_cast<std::uint32_t>(t.torch_whole),
                 static_cast<std::uint32_t>(t.torch_anchor),
                 girder ? 1u : 0u,
                 girder ? static_cast<std::uint32_t>(t.girder_variant) : 0,
                 girder ? static_cast<std::uint32_t>(t.girder_left) : 0,
                 girder ? static_cast<std::uint32_t>(t.girder_top) : 0,
                 girder ? static_cast<std::uint32_t>(t.girder_width) : 0,
                 girder ? static_cast<std::uint32_t>(t.girder_height) : 0,
             });
      // The key says girder_variant, but the value is the working word; the girder's own variant
      // is among the thirteen words above and is zeroed without a girder, while this one is not.
      r.u32([&] { return fmt::format("terrain_tool[{}].girder_variant2bc", a); }, t.working);
      // The loop words of a tool use are the counts and the flag of the use's exit record.
      r.u32s([&](std::size_t k) { return fmt::format("terrain_tool[{}].loop_parameter[{}]", a, k); },
             std::array<std::uint32_t, 4>{static_cast<std::uint32_t>(e.exit_count),
                                          static_cast<std::uint32_t>(e.exit_limit), e.exit_flag,
                                          static_cast<std::uint32_t>(e.closing_count)});
      // Completes the exit record's loop words: closing_limit is the volume, written signed and
      // apart from the four parameters.
      r.i32([&] { return fmt::format("terrain_tool[{}].loop_volume", a); }, e.closing_limit);
    }
    for (std::size_t a = 0; a < sim::kActorSlots; ++a) {
      const engine::MeleeState& m = controls[a].melee;
      // Four 4-byte fields fill the 16 bytes exactly.
      auto r = tables.run(kMeleeBytes);
      r.u32([&] { return fmt::format("melee[{}].phase", a); }, m.phase);
      r.i32([&] { return fmt::format("melee[{}].actions_used", a); }, m.actions_used);
      r.i32([&] { return fmt::format("melee[{}].remaining", a); }, m.remaining);
      r.i32([&] { return fmt::format("melee[{}].remaining_dig_ms", a); }, m.remaining_dig_ms);
    }
  });
}

}  // namespace zk::replay::detail
