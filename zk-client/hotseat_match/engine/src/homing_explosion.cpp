// The explosion of a constructed weapon projectile (homing_explosion.h).
#include "zk/engine/homing_explosion.h"

#include <algorithm>
#include <array>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/engine/fire_children.h"
#include "zk/engine/journal_writers.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/sim/fixed_point.h"
#include "zk/sim/launch.h"
#include "zk/sim/random.h"

namespace zk::engine {

using base::TextError;

namespace {

// Stores the word least significant byte first, whatever the host's byte order: 0x00010002 at
// offset 4 fills bytes 4 to 7 with 02 00 01 00. The offset must not exceed 16, as nothing here
// checks it.
void he_put_word(std::array<std::uint8_t, 20>& payload, std::size_t at, std::uint32_t word) noexcept {
  for (std::size_t k = 0; k < 4; ++k) payload[at + k] = static_cast<std::uint8_t>(word >> (8 * k));
}

// The burst a Ming Vase shows where its own projectile goes off: the world-object effect of the
// record's entity, with the sprite as its value and the record's order as its handle.
std::expected<void, TextError> he_vase_effect(HomingExplosionContext& context, const ProjectileRecord& child,
                                              std::size_t index) {
  ZK_CHECK(context.actors != nullptr, "explosion context holds the actor table");
  // Runs before the effect is pushed, so that anything the flush journals precedes the burst; if
  // it fails, no effect is pushed.
  ZK_TRY(flush_actor_requests_text(*context.journal, *context.actors));
  std::array<std::uint8_t, 20> payload{};
  // Five words fill the 20 bytes exactly: x, y, the count and two values of fixed-point one. The
  // casts to unsigned keep the bit pattern of negative coordinates.
  he_put_word(payload, 0, static_cast<std::uint32_t>(child.body.x));
  he_put_word(payload, 4, static_cast<std::uint32_t>(child.body.y));
  he_put_word(payload, 8, kVaseEffectCount);
  he_put_word(payload, 12, static_cast<std::uint32_t>(sim::kFixedOne.raw()));
  he_put_word(payload, 16, static_cast<std::uint32_t>(sim::kFixedOne.raw()));
  ZK_TRY_WITH(push_unowned_entity_effect(*context.journal, projectile_entity_id(index), child.order,
                                         kVaseEffectSprite, payload, kVaseEffectCode),
              session_text);
  return {};
}

// The centre of the blast: the record's position, moved down by offset * base power / 200 pixels.
std::int32_t he_blast_y(const ProjectileRecord& child, const ProjectileSection& section) noexcept {
  // Uses the section's base power and not the drawn one, so the centre does not move with the
  // random draw. An offset of 50 at power 100 gives 25 pixels; the division truncates, so 3 at
  // power 50 gives 0.
  const std::int64_t pixels = std::int64_t{section.blast_y_offset} * section.blast_power / 200;
  return static_cast<std::int32_t>(std::int64_t{child.body.y} + pixels * sim::kFixedOne.raw());
}

// Sorting and searching have to use this same order, or the binary search would miss entries. The
// index breaks ties between equal identities.
bool he_identity_order(const RetainedProjectile& a, const RetainedProjectile& b) noexcept {
  return a.identity != b.identity ? a.identity < b.identity : a.index < b.index;
}

}  // namespace

// The drawn power lies between the base less its variation share and the base itself. Base 50 with
// variation 20 has a share of 10: a draw of 0 gives 40, 128 gives 40 + 1280 / 255 = 45, and 255
// gives 50.
std::expected<std::int32_t, TextError> draw_blast_power(const ProjectileSection& section,
                                                        sim::EngineRandomSet& random) {
  const std::int64_t share = std::int64_t{section.variation} * section.blast_power / 100;
  // The draw is taken even when the share is zero, so each call advances the play generator by the
  // same amount whatever the weapon's settings.
  const std::int64_t e = random.play.draw() & 0xFFu;
  const std::int64_t power = section.blast_power - share + (e * share) / 255;
  // The largest accepted power is 255. The draw has already been consumed when this fails.
  if (power >= 256) return std::unexpected(TextError(kBlastCompositionText));
  return static_cast<std::int32_t>(power);
}

// The steps run in a fixed order: vase burst, power draw, fire and blast, flames, then fragments.
// Fragments may explode at once through cluster_fragments, which calls back into this function.
// The record itself is not retired here; that is left to the caller. A failing step returns
// straight away without undoing the earlier ones.
std::expected<void, TextError> explode_homing_child(HomingExplosionContext& context,
                                                    const ProjectileRecord& exploding, std::size_t index) {
  // The explosion adds records (flames, fragments) to the table the record may live in, which can move
  // it: every later read is of this copy.
  const ProjectileRecord child = exploding;
  ZK_CHECK(context.constructor != nullptr && context.constructor->table != nullptr &&
               context.journal != nullptr && context.random != nullptr && context.closures != nullptr,
           "explosion context holds its table, journal, random words and closures");
  const std::span<const ProjectileWeaponProfile> profiles = context.constructor->profiles;
  // Fragments are built with child section 1, so the burst appears for the vase itself and not for
  // its pieces. The bounds test has to come before the profile is indexed.
  if (child.homing.child_section == 0 && child.weapon < profiles.size() &&
      profiles[child.weapon].code == kVaseWeaponCode) {
    ZK_TRY(he_vase_effect(context, child, index));
  }

  const ProjectileProfile profile =
      ZK_TRY(child_projectile_profile(profiles, child.weapon, child.homing.child_section));
  const std::int32_t power = ZK_TRY(draw_blast_power(profile.section, *context.random));

  // Zero power skips the fire and the blast alone; flames and fragments below still follow.
  if (power != 0) {
    const BlastNotice notice{child.body.x, he_blast_y(child, profile.section), power, profile.section.knock,
                             1};
    // One notice serves all three receivers, so fire, blast closure and projectile table agree on
    // centre and power. Fire is requested before either blast is applied.
    ZK_TRY(context.closures->fire_children(
        FireChildRequest{FireChildRequest::ExplosionFire{kHomingFireSourceKind, notice}}));
    ZK_TRY(context.closures->blast(notice));
    ZK_TRY(projectile_blast(*context.constructor->table, notice, true, projectile_entity_id(index),
                            context.journal->blast_marks, context.receivers));
  }

  if (profile.flame != 0) {
    const FlameWords& flame = profile.flame_words;
    FireChildRequest::Flame request;
    request.x = child.body.x;
    request.y = child.body.y;
    request.burn_weight = flame.burn_weight;
    request.child_delay = flame.child_delay;
    // Packs the low seven bits of the generation above one source bit: generation 5 with source 1
    // gives 11, and generation 130 is cut to 2, giving 5 with source 1.
    request.generation_byte =
        static_cast<std::uint8_t>(((flame.generation & 0x7F) << 1) | (flame.source & 1));
    ZK_TRY(context.closures->fire_children(FireChildRequest{request}));
    // The flame request may have filled new records, so they are added to the retained list before
    // fragments claim further ones.
    if (context.retained != nullptr) retain_live_projectiles(*context.constructor->table, *context.retained);
  }

  if (profile.child.kind != kNoChildKind) {
    // Counted after the flames, which may have used up records. A mortar needing 5 records with 3
    // free fails here before any fragment is built; other child kinds get no such check in advance
    // and rely on the constructor's result.
    const std::size_t free = free_projectile_records(*context.constructor->table);
    if (profile.child.kind == kMortarChildKind && profile.child.count > 0 &&
        free < static_cast<std::size_t>(profile.child.count)) {
      return std::unexpected(TextError(kMortarRegistryFullText));
    }
    ZK_TRY(cluster_fragments(context, profile.child, child.weapon, child,
                             sim::FixedPair{child.body.x, child.body.y},
                             sim::FixedPair{child.body.impact_vx, child.body.impact_vy}));
  }
  return {};
}

// An empty result from the scatter is handed on, and cluster_fragments treats it as a broken
// contract for any ordinal from 1 to count. The trailing 0 leaves the detonate word clear.
std::optional<FragmentLaunch> ScatterFragmentLauncher::fragment_launch(
    const FragmentNotice& notice, std::uint32_t ordinal, std::uint32_t count, sim::FixedPair position,
    sim::FixedPair impact, sim::EngineRandomSet& random) {
  const sim::ScatterSetting setting{notice.speed, notice.speed_variation, notice.angle, notice.spread, count};
  const std::optional<sim::ChildLaunch> child =
      sim::scatter_child(setting, ordinal, position, impact, random);
  if (!child) return std::nullopt;
  return FragmentLaunch{{child->x, child->y}, {child->vx, child->vy}, 0};
}

// Entries already in the list keep their places; the new ones are sorted among themselves and
// appended. With order 9 listed and live orders 7, 4 and 9 in the table, the list becomes 9, 4, 7,
// so it is not sorted as a whole.
void retain_live_projectiles(const ProjectileTable& table, std::vector<RetainedProjectile>& list) {
  // The list is searched through a sorted copy, so that a full table costs n log n, not n * m.
  std::vector<RetainedProjectile> known = list;
  std::ranges::sort(known, he_identity_order);
  std::vector<RetainedProjectile> added;
  for (std::size_t i = 0; i < table.size(); ++i) {
    if (table[i].vacant()) continue;
    // The table index is part of the entry, so a slot reused by a record with another order counts
    // as new. The older entry stays in the list.
    const RetainedProjectile entry{table[i].order, i};
    if (std::ranges::binary_search(known, entry, he_identity_order)) continue;
    added.push_back(entry);
  }
  std::ranges::sort(added, he_identity_order);
  list.insert(list.end(), added.begin(), added.end());
}

// The slot is vacated, not erased, so the indices of the other records stay valid. If the release
// fails, the record is left as it was.
std::expected<void, TextError> retire_exploded_record(RequestJournal& journal, ProjectileTable& table,
                                                      std::size_t index) {
  if (index > kLargestTaskIndex || index >= table.size())
    return std::unexpected(TextError(kTaskSlotOutsideText));
  // Has to come before the record is overwritten, because the release needs its order number.
  ZK_TRY(release_task_slot(journal, index, table[index].order));
  table[index] = vacant_projectile_record();
  return {};
}

// Builds the fragments one by one and finishes each before launching the next, including an
// immediate explosion. An error part way leaves the earlier fragments in the table.
std::expected<void, TextError> cluster_fragments(HomingExplosionContext& context, const ChildSection& child,
                                                 std::uint64_t weapon, const ProjectileRecord& releasing,
                                                 sim::FixedPair position, sim::FixedPair impact) {
  // Each fragment may grow the table the releasing record lives in: read it from a copy.
  const ProjectileRecord owner = releasing;
  ZK_CHECK(context.fragments != nullptr, "explosion context holds the fragment launch");
  // A negative count is treated as none; converting it straight to unsigned would make the loop
  // run billions of times.
  const std::uint32_t count = child.count > 0 ? static_cast<std::uint32_t>(child.count) : 0;
  for (std::uint32_t ordinal = 1; ordinal <= count; ++ordinal) {
    const std::optional<FragmentLaunch> launched =
        context.fragments->fragment_launch(child.notice, ordinal, count, position, impact, *context.random);
    ZK_CHECK(launched.has_value(), "fragment launch answers every ordinal up to the count");
    ConstructorLaunch launch;
    launch.owner = sim::LaunchOwner{
        launched->position.x, launched->position.y, launched->velocity.x, launched->velocity.y, 0, 0};
    launch.power = context.launch_power;
    // Selects the fragment's own section of the weapon when it explodes, and keeps the vase burst
    // from repeating.
    launch.child_section = 1;
    launch.team = owner.owner_team;
    launch.member = owner.owner_member;
    launch.detonate = launched->detonate;
    launch.fragment = 1;
    const std::size_t index = ZK_TRY(construct_strike_footprints(*context.constructor, launch, weapon));
    // The reference is to the table object, which stays put while its records may move, so records
    // are reached by index each time.
    ProjectileTable& table = *context.constructor->table;
    // A steered fragment goes for the target of the body that released it.
    if (table[index].homing.present != 0) {
      table[index].homing.target_x = owner.homing.target_x;
      table[index].homing.target_y = owner.homing.target_y;
    }
    // Only the lowest bit asks for an immediate explosion. The record is retired afterwards, since
    // the explosion identifies itself by this index.
    if ((table[index].homing.detonate & 1) != 0) {
      const ProjectileRecord copy = table[index];
      ZK_TRY(explode_homing_child(context, copy, index));
      ZK_TRY(retire_exploded_record(*context.journal, table, index));
    }
  }
  return {};
}

}  // namespace zk::engine
