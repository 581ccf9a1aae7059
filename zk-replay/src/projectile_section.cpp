// The projectile table: every entry below index 512 writes its presence byte; entries from 512 on
// write nothing while vacant. An occupied entry writes its world attachment, mine, homing, strike,
// animal, fireball, flame, debris and spark parts and, for a plain body, its motion state.
#include "sections.h"
#include "shared_records.h"
#include "zk/engine/match_engine.h"
#include "zk/replay/config_section.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::replay::detail {
namespace {

// Writes the projectile table in index order, each occupied entry as presence flags followed by
// the parts those flags announce. An entry goes out in up to three runs of bounded size, with the
// mine's and dragon ball's profile records written between or after them. The order of the writes
// is the format, so flags, words and size constants have to change together. The same templates
// serve named and compact output, and paths matter only to the first.
constexpr std::size_t kAlwaysPresentEntries = 512;
constexpr std::int32_t kZorudiVadoEffect = 1;

// The attachment words: a variant code and nine values.
std::array<std::uint32_t, 10> world_words(const engine::ProjectileRecord& r) {
  const engine::WorldPart& w = r.world;
  // The code written first is not the enumerator's value but a number of its own, 1 to 4. Words
  // not listed are zero by aggregate initialisation, so each variant takes the full 40 bytes. The
  // caller has already excluded kNone, which would otherwise fall into the default case.
  switch (static_cast<engine::WorldKind>(w.present)) {
    case engine::WorldKind::kUnnamed:
      return {1};
    case engine::WorldKind::kAnonymous:
      return {4};
    case engine::WorldKind::kCrate:
      return {2,
              static_cast<std::uint32_t>(w.contents),
              static_cast<std::uint32_t>(w.amount),
              w.event,
              static_cast<std::uint32_t>(w.settle),
              static_cast<std::uint32_t>(w.bubble_phase),
              static_cast<std::uint32_t>(r.crate_state),
              static_cast<std::uint32_t>(r.crate_swing),
              w.oil_event,
              0};
    default:
      return {3,       static_cast<std::uint32_t>(w.contents), static_cast<std::uint32_t>(w.amount),
              w.event, static_cast<std::uint32_t>(w.settle),   static_cast<std::uint32_t>(w.bubble_phase)};
  }
}

// The record's owner and animal words that have no named field, as its packet.
template <typename Out>
void packet_words(Out& out, std::string_view p, const engine::ProjectileRecord& r);

// Numbers the words in their path: the third value under the name packet ends in packet[2].
template <typename Out, std::size_t N>
void words(Out& out, std::string_view p, std::string_view name, const std::array<std::uint32_t, N>& values) {
  out.u32s([&](std::size_t i) { return fmt::format("{}.{}[{}]", p, name, i); }, values);
}

// The same for words given one by one (see u32_list), the form for the parts that every record of
// a kind writes.
template <typename Out, typename... Words>
void word_list(Out& out, std::string_view p, std::string_view name, Words... values) {
  out.u32_list([&](std::size_t i) { return fmt::format("{}.{}[{}]", p, name, i); }, values...);
}

template <typename Out>
void packet_words(Out& out, std::string_view p, const engine::ProjectileRecord& r) {
  // Eleven words, written for every occupied entry whether or not it has an animal or homing part.
  // The high half of the jump cue tick goes here, while its low half is among the animal's words
  // and so appears only with that part.
  word_list(out, p, "packet", r.owner_tag[0], r.owner_tag[1], r.owner_team, r.owner_member, r.fragment,
            static_cast<std::uint32_t>(r.crate_state), static_cast<std::uint32_t>(r.crate_swing),
            high_word(r.animal.last_jump_cue_tick), r.animal.loop_present,
            r.homing.child_section | (std::uint32_t{r.homing.start_clear} << 8) |
                (std::uint32_t{r.homing.detonate} << 16),
            r.homing.footprint_selector);
}

// The names of this table and the two below pair by position with the values given where they are
// used, and some differ from the members: removed is filled from the mine's present, and remaining
// from the homing part's duration.
constexpr std::array<std::string_view, 13> kMineWords = {
    "arming_ms", "fuse_ms", "radius",      "response88",      "triggered", "forced", "protected",
    "dud",       "beep",    "water_phase", "water_collision", "contact",   "removed"};
constexpr std::array<std::string_view, 8> kHomingWords = {"target_x",  "target_y", "kind", "delay",
                                                          "remaining", "vx",       "vy",   "mode"};
constexpr std::array<std::string_view, 9> kAnimalWords = {"phase",
                                                          "steering",
                                                          "facing",
                                                          "secondary_cue_started",
                                                          "control_word_bc",
                                                          "last_sound_tick",
                                                          "contact_motion_rate",
                                                          "animation_phase",
                                                          "animation_rate"};

std::uint32_t u(std::int32_t v) {
  return static_cast<std::uint32_t>(v);
}

// The most bytes the runs of an occupied entry write (see StagedRun): the lead from its presence
// byte up to the mine's profile; from the mine's words to the spark's, with every part present; the
// dragon ball's words after its profile. Inside a run, the fields that every entry writes one after
// another are written as groups (see StagedGroup), each of the size given here.
inline constexpr std::size_t kEntryLeadBytes = 1 + 1 + 10 * 4 + 4 + 1 + 4;
// In order: mine words 52, head 30, packet 44, homing 34, weapon 8, strike flags and sprite 11,
// carrier 68, animal 42, part flags and debris 39, spark flag 1, flame 96 and spark 40, together
// 465 bytes. A new word in any part has to be added here and, if it sits in a group, to that
// group's size.
inline constexpr std::size_t kEntryMiddleBytes = 13 * 4 + (8 + 1 + 1 + 4 + 4 + 3 * 4) + 11 * 4 +
                                                 (1 + 8 * 4 + 1) + 8 + (3 + 2 * 4) + 17 * 4 +
                                                 (2 + 4 + 9 * 4) + (3 + 9 * 4) + 1 + 24 * 4 + 10 * 4;
inline constexpr std::size_t kDragonTailBytes = 11 * 4 + 4 * 4;
inline constexpr std::size_t kLeadFlagBytes = 1 + 1;
inline constexpr std::size_t kLeadTailBytes = 4 + 1 + 4;
// Adds up to 75 bytes: 30 from the order to the trail rate, 44 for the eleven packet words and 1
// for the homing flag.
inline constexpr std::size_t kMiddleHeadBytes = 8 + 1 + 1 + 4 + 4 + 3 * 4 + 11 * 4 + 1;
inline constexpr std::size_t kHomingBytes = 8 * 4 + 1;
inline constexpr std::size_t kWeaponStrikeBytes = 8 + 1 + 1 + 1;
inline constexpr std::size_t kSpriteBytes = 2 * 4;
inline constexpr std::size_t kAnimalFlagBytes = 1 + 1 + 4;
inline constexpr std::size_t kPartFlagBytes = 1 + 1 + 1;

// From the order to the spark's words, inside the entry's middle run.
template <typename Out>
void entry_middle(Out& out, std::string_view p, const engine::ProjectileRecord& r, bool carrier, bool dragon,
                  bool flame, bool debris, bool spark) {
  const engine::HomingPart& h = r.homing;
  {
    auto g = out.run(kMiddleHeadBytes);
    g.u64(on(p, "order"), r.order);
    g.u8(on(p, "constructor_pending"), r.constructor_pending);
    // The engine keeps no team-task notification per record.
    g.u8(on(p, "team_task_notification"), 0);
    g.i32(on(p, "blast_damage"), r.blast_damage);
    g.u32(on(p, "remote"), r.remote);
    g.i32(on(p, "trail.accumulator"), r.animal.trail_accumulator);
    g.i32(on(p, "trail.motion.fraction"), r.trail.motion.fraction);
    g.i32(on(p, "trail.motion.rate"), r.trail.motion.rate);
    packet_words(g, p, r);
    g.flag(on(p, "homing.present"), h.present != 0);
  }
  if (h.present != 0) {
    auto g = out.run(kHomingBytes);
    g.u32_list([&](std::size_t i) { return fmt::format("{}.homing.{}", p, kHomingWords[i]); }, u(h.target_x),
               u(h.target_y), u(h.kind), u(h.delay), u(h.duration), u(h.steered_vx), u(h.steered_vy),
               u(h.activity));
    g.u8(on(p, "homing.initialized"), h.initialized);
  }

  const engine::StrikeParts& s = r.strike;
  {
    auto g = out.run(kWeaponStrikeBytes);
    g.u64(on(p, "weapon"), r.weapon);
    // All three strike flags come before any strike words. The payload has a flag but no words of
    // its own here.
    g.flag(on(p, "strike.carrier.present"), carrier);
    g.flag(on(p, "strike.payload.present"), s.payload.present != 0);
    g.flag(on(p, "strike.sprite.present"), s.sprite.present != 0);
  }
  if (s.sprite.present != 0) {
    auto g = out.run(kSpriteBytes);
    g.i32(on(p, "strike.sprite.phase3b8"), s.sprite.phase);
    g.i32(on(p, "strike.sprite.rate160"), s.sprite.speed);
  }
  if (carrier) {
    const engine::StrikeParts::Carrier& c = s.carrier;
    const engine::StrikeTarget& t = c.target;
    // These seventeen words are the 17 * 4 bytes counted in kEntryMiddleBytes; the target's words
    // stand among the carrier's own.
    word_list(out, p, "strike.carrier", u(c.phase), c.present, u(c.x), u(c.y), u(c.lead), u(c.payloads),
              t.owner_team, t.owner_member, u(t.owner_position[0]), u(t.owner_position[1]), u(t.direction),
              t.zero_first, u(t.target_x), u(t.target_y), t.zero_second, t.bounce, t.fuse);
  }

  const engine::AnimalPart& a = r.animal;
  const bool animal = a.present != engine::kAbsentPartTag;
  {
    auto g = out.run(kAnimalFlagBytes);
    g.flag(on(p, "animal.present"), animal);
    g.flag(on(p, "animal.loop.present"), a.loop_present != 0);
    // The cue is written as 0 when no loop is present, so a value left over in the record does not
    // change the output.
    g.u32(on(p, "animal.loop.cue"), a.loop_present != 0 ? a.loop_cue : 0);
  }
  if (animal) {
    // The direction is cut to 16 bits before it is widened, so -1 is written as 65535 and not as
    // FFFFFFFF.
    out.u32_list([&](std::size_t i) { return fmt::format("{}.animal.{}", p, kAnimalWords[i]); }, a.walk,
                 static_cast<std::uint32_t>(static_cast<std::uint16_t>(a.direction)), u(a.facing), a.kind,
                 u(a.timer_ms), low_word(a.last_jump_cue_tick), u(a.contact_tally), u(a.fuse_ms),
                 u(a.trail_rate));
  }

  {
    // The dragon ball and flame are announced here, ahead of the debris words, though their own
    // words come later.
    auto g = out.run(kPartFlagBytes);
    g.flag(on(p, "dragon_ball.present"), dragon);
    g.flag(on(p, "flame.present"), flame);
    g.flag(on(p, "common_debris.present"), debris);
  }
  if (debris) {
    const engine::CommonDebrisPart& d = r.common_debris;
    word_list(out, p, "common_debris.word", u(d.x), u(d.y), u(d.vx), u(d.vy), u(d.age), u(d.age_step),
              u(d.smoke), u(d.last_smoke), d.flags);
  }
  // The spark's flag follows the debris words and precedes the flame's, so it cannot join the
  // group of flags above without changing the layout.
  out.flag(on(p, "fire_spark.present"), spark);
  if (flame) {
    const engine::FlameRequest& q = r.flame.request;
    const engine::FlamePart::Live& l = r.flame.live;
    word_list(out, p, "flame.word", u(q.x), u(q.y), u(q.vx), u(q.vy), u(q.direction), u(q.construction[0]),
              u(q.construction[1]), u(q.burn_weight), u(q.child_delay), u(q.generation), u(l.x), u(l.y),
              u(l.vx), u(l.vy), u(l.flicker_x), u(l.flicker_y), u(l.split_timer), u(l.size), l.anim_phase,
              u(l.decay), l.smoke_accumulator, l.scorch_accumulator, u(l.contact_cooldown), l.owner_byte);
  }
  if (spark) {
    const engine::FireSparkPart& f = r.fire_spark;
    word_list(out, p, "fire_spark.word", f.first_word, u(f.x), u(f.y), u(f.vx), u(f.vy), u(f.age),
              u(f.age_step), f.kind, u(f.damping), u(f.lift));
  }
}

// The dragon ball's profile and words, after the entry's middle run.
template <typename Out>
void dragon_ball_tail(Out& entry, std::string_view p, const engine::DragonBallPacket& d) {
  {
    // The ball carries its weapon's seven profile words as packet words 2 to 8 (the lifetime last);
    // the packet words after them, 9 to 19, are the speed among the words it keeps.
    weapons::MeleeGroup effect;
    effect.kind = kZorudiVadoEffect;
    // Seven values by position: packet words 2 to 7, then words8[0] as word 8.
    effect.words = {
        d.word2,    static_cast<std::int32_t>(d.sound), d.word4, d.damage, d.knock_power, d.knock_angle,
        d.words8[0]};
    // The profile goes directly to the underlying writer, between two runs. Its path is formatted
    // for named output only.
    write_weapon_effect_record(
        entry.writer(), entry.named() ? fmt::format("{}.dragon_ball.profile", p) : std::string(), effect);
  }
  auto out = entry.run(kDragonTailBytes);
  {
    std::array<std::uint32_t, 11> packet{};
    // Index k of the array holds packet word 9 + k. words8[1] therefore lands at index 0, since
    // words8[0] went into the profile; the speed takes the place right after the last of words8,
    // and words14 follows it.
    for (std::size_t i = 1; i < d.words8.size(); ++i) packet[i - 1] = u(d.words8[i]);
    packet[d.words8.size() - 1] = u(d.speed);
    for (std::size_t i = 0; i < d.words14.size(); ++i) packet[d.words8.size() + i] = u(d.words14[i]);
    words(out, p, "dragon_ball.packet", packet);
    out.i32(on(p, "dragon_ball.x"), d.x);
    out.i32(on(p, "dragon_ball.y"), d.y);
    out.i32(on(p, "dragon_ball.phase"), d.phase);
    out.i32(on(p, "dragon_ball.remaining_ms"), d.remaining_ms);
  }
}

template <typename Out>
void occupied_entry(Out& parent, std::string_view p, const engine::ProjectileRecord& r) {
  auto entry = parent.nested();
  const engine::MinePart& m = r.mine;
  // Mine, animal and carrier count as present unless they hold the absent tag, whereas the other
  // parts are tested against 0. The two tests are not interchangeable.
  const bool mine = m.present != engine::kAbsentPartTag;
  {
    auto out = entry.run(kEntryLeadBytes);
    const bool world = r.world.present != static_cast<std::int32_t>(engine::WorldKind::kNone);
    {
      auto g = out.run(kLeadFlagBytes);
      g.flag(on(p, "present"), true);
      g.flag(on(p, "world.present"), world);
    }
    if (world) {
      // Ten more words go out for an attachment of any kind; without one the entry goes straight
      // on to its rank.
      out.u32s([&](std::size_t i) { return fmt::format("{}.world[{}]", p, i); }, world_words(r));
    }
    auto g = out.run(kLeadTailBytes);
    g.i32(on(p, "physical_rank"), r.physical_rank);
    g.flag(on(p, "mine.present"), mine);
    // This word is written for every occupied entry, even one without a mine.
    g.u32(on(p, "mine.word9c"), r.step_over);
  }
  if (mine) {
    // Filled by position, so the values must follow the member order of MineRecord.
    const weapons::MineRecord profile{m.profile.radius,  m.profile.arming_ms, m.profile.proximity_mask,
                                      m.profile.fuse_ms, m.profile.y_bias,    m.profile.impulse,
                                      m.profile.power,   m.profile.variation};
    // Written straight to the writer after the block holding the lead run has ended, which is why
    // the entry is split at this point.
    write_blast_fuse_record(entry.writer(), entry.named() ? fmt::format("{}.mine.profile", p) : std::string(),
                            profile);
  }

  const engine::StrikeParts& s = r.strike;
  const bool carrier = s.carrier.present != engine::kAbsentPartTag;
  const bool dragon = r.dragon_ball.present != 0;
  const bool flame = r.flame.present != 0;
  const bool debris = r.common_debris.present != 0;
  const bool spark = r.fire_spark.present != 0;
  {
    auto out = entry.run(kEntryMiddleBytes);
    if (mine) {
      // The mine's thirteen words open the middle run, after the profile; without a mine that run
      // begins with the order.
      out.u32_list([&](std::size_t i) { return fmt::format("{}.mine.{}", p, kMineWords[i]); }, u(m.arming_ms),
                   u(m.fuse_ms), u(m.radius), u(m.response88), u(m.triggered), u(m.forced), u(m.protected_),
                   u(m.dud), u(m.beep), u(m.water_phase), u(m.water_collision), u(m.contact), u(m.present));
    }
    entry_middle(out, p, r, carrier, dragon, flame, debris, spark);
  }
  if (dragon) dragon_ball_tail(entry, p, r.dragon_ball.packet);
  // Any one of these five parts replaces the motion state. A mine, a homing part, an animal or a
  // sprite does not, so such an entry still ends with it.
  if (!dragon && !carrier && !flame && !debris && !spark) projectile_motion_state(entry, p, r.body);
}

template <typename Out>
void projectile_table(Out& parent, const engine::ProjectileTable& table) {
  auto out = parent.nested();
  for (std::size_t i = 0; i < table.size(); ++i) {
    const engine::ProjectileRecord& r = table[i];
    const bool vacant = r.vacant();
    // Below 512 a vacant entry still costs its one presence byte; vacant entry 600 adds nothing at
    // all.
    if (vacant && i >= kAlwaysPresentEntries) continue;
    const std::string p = out.named() ? fmt::format("projectile[{}]", i) : std::string();
    // An occupied entry writes its presence byte in its first run.
    if (vacant) {
      out.flag(on(p, "present"), false);
    } else {
      occupied_entry(out, p, r);
    }
  }
}

}  // namespace

void project_projectiles(FieldOut& out, const engine::MatchEngine& engine) {
  // with_mode picks the output type that the generic lambda receives, which is why the functions
  // above are templates on Out.
  with_mode(out, [&](auto& mode) { projectile_table(mode, engine.projectile); });
}

}  // namespace zk::replay::detail
