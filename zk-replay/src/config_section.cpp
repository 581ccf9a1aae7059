// The configuration section of the projection and the shared record encoders. The order, widths
// and presence rules here are the record format: peers and replays compare digests of these bytes.
#include "zk/replay/config_section.h"

#include <array>
#include <string>

#include "field_out.h"
#include "shared_records.h"
#include "zk/base/crash.h"
#include "zk/configuration/match_configuration.h"
#include "zk/sim/launched_body.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::replay {
namespace {

using detail::FieldOut;
using detail::on;

// The weapon numbers the record gives the weapon families' kinds.
constexpr std::array<std::uint32_t, 4> kPlacedIds = {17, 18, 34, 38};
// The position in this table is the kind, so reordering the entries changes the bytes written for
// existing weapons: strike kind 4 is written as 36. The number 39 also stands in kAnimalIds, so a
// number alone does not tell the family; the presence flag before each group does.
constexpr std::array<std::uint32_t, 8> kStrikeIds = {21, 22, 23, 24, 36, 39, 40, 44};
constexpr std::array<std::uint32_t, 7> kAnimalIds = {19, 20, 35, 39, 41, 42, 43};
// Terrain tools have no table: their number is this base plus the tool's own id, so id 2 is
// written as 27, with no range check as in mapped_id.
constexpr std::int32_t kTerrainToolIdBase = 25;
// Compared with the tool's own id, before kTerrainToolIdBase is added.
constexpr std::int32_t kGirderTool = 2;

// The weapon effect variants: their weapon number and how many of the seven words they carry.
struct EffectVariant {
  std::uint32_t id;
  // In the order of the effect's words: names[i] labels words[i]. Entries from count on are left
  // empty and are not read.
  std::array<std::string_view, 7> names;
  std::size_t count;
};
// Indexed by the melee kind, so the position of a row is part of its meaning: kind 3 selects
// number 16 with three words. The same label can sit at different positions in different rows, as
// "damage" does at 0 and at 3, so the names cannot be shared between rows.
constexpr std::array<EffectVariant, 5> kEffectVariants = {{
    {13, {"damage", "angle", "strength", "jump_percent"}, 4},
    {14, {"initial_sound", "contact_sound", "resource", "damage", "strength", "angle", "active_ms"}, 7},
    {15, {"dig_ms", "blast_power", "initial_sound", "damage", "strength", "angle"}, 6},
    {16, {"damage", "strength", "angle"}, 3},
    {28, {"damage", "strength"}, 2},
}};

// The fixed values a strike payload family writes in place of what its own record lacks.
struct TrailFill {
  // The initializers below and the one in strike_payload are positional, so the order of these
  // members matters: all six share one type, and a swap would compile without complaint and change
  // the record.
  std::int32_t sprite_kind, extra_sprite, trail_lifetime, sprite, dry_trail, wet_trail;
};
// By position: sprite_kind 5, extra_sprite 631, trail_lifetime 20, sprite 507, dry_trail 5,
// wet_trail 200.
constexpr TrailFill kFamily2TrailSet = {5, 631, 20, 507, 5, 200};
constexpr TrailFill kFamily2TrailClear = {2, 629, 100, 473, 0, 0};
// Family 1 has only these three fixed values; its sprite and its dry and wet trails still come
// from the payload.
constexpr std::int32_t kFamily1SpriteKind = 1;
constexpr std::int32_t kFamily1ExtraSprite = 629;
constexpr std::int32_t kFamily1TrailLifetime = 100;

// Turns a kind into its weapon number by position. A negative kind or one past the end gives 0,
// which none of the tables contains: with kStrikeIds, kind 3 gives 24 and kind 8 gives 0.
std::uint32_t mapped_id(std::span<const std::uint32_t> ids, std::int32_t kind) {
  return kind >= 0 && static_cast<std::size_t>(kind) < ids.size() ? ids[static_cast<std::size_t>(kind)] : 0;
}

// Writes no presence flag of its own: both callers write one first and call this only when it is
// set.
void steering(FieldOut& out, std::string_view p, const weapons::SteeringWords& s) {
  out.i32(on(p, "kind"), s.kind);
  out.i32(on(p, "delay"), s.delay);
  out.i32(on(p, "duration"), s.duration);
}

using detail::motion_record;
using detail::sub;

// Writes one strike payload in a common field order for three families, derived from the tag.
// Where a family has no use for a field, a 0 or a fixed value goes out in its place, so the field
// keeps its position and a leftover value in the payload cannot change the digest. Only the
// optional groups (homing, contact, contact blast, fire) change the length.
void strike_payload(FieldOut& out, std::string_view p, const weapons::StrikePayload& s) {
  // Tags 0 and 1 are both family 0 and differ only in homing; tag 2 is family 1; any higher tag is
  // family 2.
  const int family = s.tag <= 1 ? 0 : (s.tag == 2 ? 1 : 2);
  // The payload's own trail flag: a family-2 payload with a dry trail draws the smoke trail.
  const bool trail = s.dry_trail != 0;
  // Derived from the power and not from a stored flag. It matters for family 2 alone, which writes
  // the flag itself and uses it to decide on the contact values below.
  const bool contact_blast = s.contact_power != 0;

  // The late notice is passed beside the motion settings so that family 1 can write 0 without a
  // changed copy of them. This is why motion_record is called directly here: write_motion_record
  // passes the settings' own value.
  motion_record(out, sub(out, p, "ballistic"), s.ballistic, family == 1 ? 0 : s.ballistic.late_notice);
  out.u32(on(p, "body_mode"), s.body_mode);
  out.i32(on(p, "blast_power"), s.blast_power);
  out.i32(on(p, "blast_variation"), s.blast_variation);
  out.i32(on(p, "impulse"), s.impulse);
  out.i32(on(p, "blast_y_offset"), s.blast_y_offset);
  out.i32(on(p, "remote"), family == 1 ? 0 : s.remote);

  // The source of the answer differs by family: family 0 goes by the tag (1 homes, 0 does not),
  // family 2 by a nonzero homing kind, and family 1 never homes, even if its homing words are
  // filled.
  const bool homing = family == 0 ? s.tag == 1 : (family == 2 && s.homing.kind != 0);
  out.flag(on(p, "homing.present"), homing);
  if (homing) steering(out, sub(out, p, "homing"), s.homing);

  // Starts from the payload's own values, which family 0 keeps unchanged. Family 1 then replaces
  // three of the six and family 2 all of them.
  TrailFill fill{s.sprite_kind, s.extra_sprite, s.trail_lifetime, s.sprite, s.dry_trail, s.wet_trail};
  if (family == 1) {
    fill.sprite_kind = kFamily1SpriteKind;
    fill.extra_sprite = kFamily1ExtraSprite;
    fill.trail_lifetime = kFamily1TrailLifetime;
  } else if (family == 2) {
    // The payload's trail numbers serve only to choose the set: a dry trail of 9 is written as 5
    // with a wet trail of 200, whatever wet trail the payload holds.
    fill = trail ? kFamily2TrailSet : kFamily2TrailClear;
  }
  out.i32(on(p, "footprint"), s.footprint);
  out.i32(on(p, "sprite"), fill.sprite);
  out.i32(on(p, "sprite_kind"), fill.sprite_kind);
  out.i32(on(p, "extra_sprite"), fill.extra_sprite);
  out.i32(on(p, "trail_lifetime"), fill.trail_lifetime);
  out.i32(on(p, "dry_trail"), fill.dry_trail);
  out.i32(on(p, "wet_trail"), fill.wet_trail);

  // Only family 0 consults the stored presence word; the other two write their contact values even
  // when that word is 0.
  const bool contact = family == 0 ? s.contact.present != 0 : true;
  out.flag(on(p, "contact.present"), contact);
  if (contact) {
    out.i32(on(p, "contact.edge_mask"), s.contact.edge_mask);
    out.i32(on(p, "contact.reverse"), s.contact.reverse);
    out.i32(on(p, "contact.remaining"), s.contact.remaining);
  }
  // This flag exists in family 2 records only; the other families write nothing here, not even a
  // 0. When the blast is present, the edge mask goes out a second time under the blast's name.
  if (family == 2) {
    out.flag(on(p, "contact_blast.present"), contact_blast);
    if (contact_blast) out.i32(on(p, "contact_blast.edge_mask"), s.contact.edge_mask);
  }
  // A family 2 payload without contact power writes 0 for the variation and impulse too, so values
  // left in them do not reach the digest. Families 0 and 1 write theirs even when the power is 0.
  const bool blast_values = family != 2 || contact_blast;
  out.u32(on(p, "family"), static_cast<std::uint32_t>(family));
  out.i32(on(p, "contact_cue"), family == 1 ? 0 : s.contact_cue);
  out.i32(on(p, "contact_power"), blast_values ? s.contact_power : 0);
  out.i32(on(p, "contact_variation"), blast_values ? s.contact_variation : 0);
  out.i32(on(p, "contact_impulse"), blast_values ? s.contact_impulse : 0);

  // Families 1 and 2 write the flag as 0 and no fire values, even if the payload's fire group is
  // marked present.
  const bool fire = family == 0 && s.fire.present != 0;
  out.flag(on(p, "fire.present"), fire);
  if (fire) {
    out.i32(on(p, "fire.generation"), s.fire.generation);
    out.i32(on(p, "fire.decay"), s.fire.decay);
    out.i32(on(p, "fire.child_delay"), s.fire.child_delay);
  }
}

// Writes one weapon as a series of optional groups, each a presence flag followed by its fields
// only if the group is there, and then the values common to all weapons. A few fields named after
// a group are written without regard to its flag; moving them inside the condition would shift the
// bytes of weapons that lack the group.
void weapon_record(FieldOut& out, std::size_t index, const weapons::ConfiguredWeapon& w) {
  // The prefix is formatted only when the output carries names; compact output leaves it empty and
  // saves a format per weapon.
  const std::string p = out.named() ? fmt::format("config.weapon[{}]", index) : std::string();

  const bool tool = w.has_terrain_tool();
  out.flag(on(p, "terrain_tool.present"), tool);
  if (tool) {
    out.i32(on(p, "terrain_tool.id"), w.terrain_tool.id + kTerrainToolIdBase);
    out.i32(on(p, "terrain_tool.actions"), w.terrain_tool.actions);
    out.i32(on(p, "terrain_tool.retreat"), w.terrain_tool.retreat);
    out.u32(on(p, "terrain_tool.fallback_selection_word"), w.terrain_tool.fallback_selection_word);
    // The girder's record ends after the fallback word, so it is four fields shorter than that of
    // the other terrain tools.
    if (w.terrain_tool.id != kGirderTool) {
      out.i32(on(p, "terrain_tool.damage"), w.terrain_tool.damage);
      out.i32(on(p, "terrain_tool.strength"), w.terrain_tool.strength);
      out.i32(on(p, "terrain_tool.angle"), w.terrain_tool.angle);
      out.i32(on(p, "terrain_tool.duration_ms"), w.terrain_tool.duration_ms);
    }
  }

  const bool placed = w.has_placed();
  out.flag(on(p, "placed.present"), placed);
  if (placed) {
    // Only a tag of exactly 1 counts as fixed. Unlike the optional groups, the value is written in
    // both cases, as 0 when it is not fixed, so the record's length does not depend on the tag.
    const bool fixed = w.placed.fixed_tag == 1;
    out.u32(on(p, "placed.id"), mapped_id(kPlacedIds, w.placed.id));
    out.i32(on(p, "placed.actions"), w.placed.actions);
    out.i32(on(p, "placed.retirement"), w.placed.retirement);
    out.flag(on(p, "placed.fixed.present"), fixed);
    out.i32(on(p, "placed.fixed"), fixed ? w.placed.fixed : 0);
    out.i32(on(p, "placed.body_kind"), w.placed.body_kind);
    // The body kind just written decides what follows: kind 1 adds the mine record, kind 2 one
    // stop value, and other kinds add nothing.
    if (w.placed.body_kind == 1)
      write_blast_fuse_record(out.writer(), sub(out, p, "placed.mine"), w.placed.mine);
    if (w.placed.body_kind == 2) out.i32(on(p, "placed.secondary_stop"), w.placed.secondary_stop);
  }

  out.flag(on(p, "rope.present"), w.has_rope());
  if (w.has_rope()) {
    out.i32(on(p, "rope.retirement"), w.rope.retirement);
    out.i32(on(p, "rope.repeat"), w.rope.repeat);
  }

  out.flag(on(p, "mobility.present"), w.has_mobility());
  if (w.has_mobility()) {
    out.i32(on(p, "mobility.id"), w.mobility.id);
    out.i32(on(p, "mobility.selection"), w.mobility.selection);
    out.i32(on(p, "mobility.retirement"), w.mobility.retirement);
    out.i32(on(p, "mobility.delay"), w.mobility.delay);
    out.i32(on(p, "mobility.parameter6c"), w.mobility.parameter6c);
  }

  out.flag(on(p, "strike.present"), w.has_strike());
  if (w.has_strike()) {
    const weapons::StrikeGroup& s = w.strike;
    strike_payload(out, sub(out, p, "strike.payload"), s.payload);
    // The table's number is written, not the raw kind: kind 5 becomes 39, and a kind outside the
    // table becomes 0.
    out.u32(on(p, "strike.physical"), mapped_id(kStrikeIds, s.physical));
    out.i32(on(p, "strike.descriptor4c"), s.descriptor4c);
    out.u32(on(p, "strike.selection"), s.selection);
    out.i32(on(p, "strike.retreat"), s.retreat);
    out.i32(on(p, "strike.carrier.sprite"), s.carrier.sprite);
    out.i32(on(p, "strike.carrier.count"), s.carrier.count);
    out.i32(on(p, "strike.carrier.spacing"), s.carrier.spacing);
    out.i32(on(p, "strike.carrier.horizontal"), s.carrier.horizontal);
    out.i32(on(p, "strike.carrier.cue"), s.carrier.cue);
    // Any nonzero value is written as 1, so two configurations that differ only in which nonzero
    // value they hold give the same bytes.
    out.u32(on(p, "strike.carrier.fixed_radius"), s.carrier.fixed_radius != 0 ? 1 : 0);
  }

  out.flag(on(p, "animal.present"), w.has_animal());
  if (w.has_animal()) {
    const weapons::AnimalGroup& a = w.animal;
    // The mode is mapped like a strike's kind but through its own table: mode 3 becomes 39 and
    // mode 6 becomes 43.
    out.u32(on(p, "animal.id"), mapped_id(kAnimalIds, a.mode));
    out.u32(on(p, "animal.secondary_requires_rest"), a.secondary_requires_rest != 0 ? 1 : 0);
    out.i32(on(p, "animal.secondary_cue"), a.secondary_cue);
    out.i32(on(p, "animal.control_bc"), a.control_bc);
    out.i32(on(p, "animal.launch_power"), a.launch_power);
    out.i32(on(p, "animal.footprint"), a.footprint);
    out.i32(on(p, "animal.sprite"), a.sprite);
    out.i32(on(p, "animal.sprite_kind"), a.sprite_kind);
    out.i32(on(p, "animal.extra_sprite"), a.extra_sprite);
    out.i32(on(p, "animal.dry_trail"), a.dry_trail);
    out.i32(on(p, "animal.wet_trail"), a.wet_trail);
    // Neither this list nor the flight list has a count in front, so a change in the length of
    // either moves every byte after it.
    for (std::size_t i = 0; i < a.mode4.size(); ++i) {
      out.i32([&] { return fmt::format("{}.animal.mode4[{}]", p, i); }, a.mode4[i]);
    }
    for (std::size_t i = 0; i < a.flight.size(); ++i) {
      out.i32([&] { return fmt::format("{}.animal.flight[{}]", p, i); }, a.flight[i]);
    }
  }

  out.flag(on(p, "fire.present"), w.has_fire());
  // The retreat time and the selection word belong to the weapon itself, not to its fire group,
  // and are written for weapons without fire as well.
  out.i32(on(p, "fire.retreat_ms"), w.retreat_ms);
  out.u32(on(p, "fire.selection_word"), w.selection_word);
  if (w.has_fire()) {
    out.i32(on(p, "fire.generation"), w.fire.generation);
    out.i32(on(p, "fire.decay_span"), w.fire.decay_span);
    out.i32(on(p, "fire.child_delay_ms"), w.fire.child_delay_ms);
  }

  out.flag(on(p, "melee.present"), w.has_melee());
  // Like the two fire fields above, these two are written whether or not the weapon has a melee
  // group.
  out.i32(on(p, "melee_actions"), w.melee_actions);
  out.i32(on(p, "melee_retreat_ms"), w.melee_retreat_ms);
  // The condition is also a precondition: write_weapon_effect_record checks that the kind is one
  // of its five and must not be reached with an unused group.
  if (w.has_melee()) write_weapon_effect_record(out.writer(), sub(out, p, "melee"), w.melee);

  out.flag(on(p, "firearm.present"), w.has_firearm());
  if (w.has_firearm()) {
    const weapons::FirearmGroup& f = w.firearm;
    const std::string fp = sub(out, p, "firearm");
    out.i32(on(fp, "id"), f.id);
    out.i32(on(fp, "actions"), f.actions);
    out.i32(on(fp, "retreat_ms"), f.retreat_ms);
    out.i32(on(fp, "shots"), f.shots);
    out.i32(on(fp, "repeat_delay"), f.repeat_delay);
    out.i32(on(fp, "trigger_spread"), f.trigger_spread);
    out.i32(on(fp, "rays"), f.rays);
    out.i32(on(fp, "ray_spread"), f.ray_spread);
    out.u32(on(fp, "collision_mask"), f.collision_mask);
    out.i32(on(fp, "impulse"), f.impulse);
    out.i32(on(fp, "damage"), f.damage);
    out.i32(on(fp, "damage_variation"), f.damage_variation);
    out.i32(on(fp, "effect"), f.effect);
    out.i32(on(fp, "range"), f.range);
  }

  out.u32(on(p, "id"), w.id);
  out.i32(on(p, "body_mode"), w.body_mode);
  out.u32(on(p, "remote"), w.remote);

  // The weapon's own homing, decided apart from the homing of its strike payload and of its
  // children; one weapon record can hold all three.
  out.flag(on(p, "homing.present"), w.has_homing());
  if (w.has_homing()) {
    out.i32(on(p, "homing.kind"), w.homing.kind);
    out.i32(on(p, "homing.delay"), w.homing.delay);
    out.i32(on(p, "homing.duration"), w.homing.duration);
  }

  out.flag(on(p, "children.present"), w.has_children());
  if (w.has_children()) {
    const weapons::ChildrenGroup& c = w.children;
    write_motion_record(out.writer(), sub(out, p, "children.ballistic"), c.ballistic);
    out.u32(on(p, "children.remote"), c.remote);
    // Only a tag of exactly 1 means that the children are steered; with any other value the homing
    // words are left out.
    const bool steered = c.present_tag == 1;
    out.flag(on(p, "children.homing.present"), steered);
    if (steered) steering(out, sub(out, p, "children.homing"), c.homing);
    out.i32(on(p, "children.count"), c.count);
    out.i32(on(p, "children.power"), c.power);
    out.i32(on(p, "children.power_variation"), c.power_variation);
    out.i32(on(p, "children.angle"), c.angle);
    out.i32(on(p, "children.spread"), c.spread);
    out.i32(on(p, "children.body_mode"), c.body_mode);
    out.i32(on(p, "children.blast"), c.blast);
    out.i32(on(p, "children.blast_variation"), c.blast_variation);
    out.i32(on(p, "children.impulse"), c.impulse);
    out.i32(on(p, "children.y_offset"), c.y_offset);
  }

  // From here on every weapon writes the same fields, whichever groups it has.
  write_motion_record(out.writer(), sub(out, p, "ballistic"), w.ballistic);
  out.i32(on(p, "blast"), w.blast);
  out.i32(on(p, "variation"), w.variation);
  out.i32(on(p, "impulse"), w.impulse);
  out.i32(on(p, "y_offset"), w.y_offset);
  out.i32(on(p, "fixed_power"), w.fixed_power);
  for (std::size_t t = 0; t < w.ammo.size(); ++t) {
    out.u32([&] { return fmt::format("{}.ammo[{}]", p, t); }, w.ammo[t]);
  }
}

// Writes each team's names, identity words and roster entry together, team by team. The number of
// teams is not written here; project_config_section has put it out just before.
void team_records(FieldOut& out, const configuration::MatchConfiguration& c) {
  for (std::size_t t = 0; t < c.teams.size(); ++t) {
    const configuration::ConfigTeam& team = c.teams[t];
    // Names vary in length and are written raw, so each is preceded by its length. Without it, the
    // neighbouring names "ab" and "c" would give the same bytes as "a" and "bc".
    out.u64([&] { return fmt::format("config.teams[{}].name_length", t); }, team.name.size());
    out.raw([&] { return fmt::format("config.teams[{}].name", t); }, team.name);
    // Every member position is written, not just those the roster counts, so a name left in an
    // unused position still affects the digest.
    for (std::size_t m = 0; m < configuration::kMaxMembers; ++m) {
      const std::vector<std::uint8_t>& name = team.tumbet_names[m];
      out.u64([&] { return fmt::format("config.teams[{}].tumbet[{}].name_length", t, m); }, name.size());
      out.raw([&] { return fmt::format("config.teams[{}].tumbet[{}].name", t, m); }, name);
    }
    out.u64([&] { return fmt::format("config.teams[{}].app_id", t); }, team.app_id);
    out.u32([&] { return fmt::format("config.teams[{}].raw_team", t); }, team.raw_team);
    out.u64([&] { return fmt::format("config.teams[{}].selected_slot", t); }, team.selected_slot);
    // The configuration holds at most six teams; the roster has an entry for each.
    const configuration::RosterTeam& roster = c.roster.at(t);
    out.u32([&] { return fmt::format("config.roster[{}].count", t); }, roster.count);
    // The count above does not limit this loop: all health entries are written, including those
    // past the count.
    for (std::size_t m = 0; m < roster.health.size(); ++m) {
      out.u32([&] { return fmt::format("config.roster[{}].health[{}]", t, m); }, roster.health[m]);
    }
  }
}

// Has no conditions, so it adds the same fields in the same order for every configuration.
void scalar_rules(FieldOut& out, const configuration::MatchConfiguration& c) {
  out.u32("config.turn_seconds", c.turn_seconds);
  out.u32("config.retreat_seconds", c.retreat_seconds);
  out.u32("config.initial_retreat_seconds", c.initial_retreat_seconds);
  out.u32("config.previous_team", c.previous_team);
  out.i32("config.gravity", c.gravity);
  out.u32("config.wind_percent", c.wind_percent);
  out.u32("config.friction", c.friction);
  out.u32("config.fall_damage", c.fall_damage);
  out.u32("config.round_seconds", c.round_seconds);
  out.u32("config.water_rise_pixels", c.water_rise_pixels);
  out.flag("config.reduce_energy", c.reduce_energy);
  out.flag("config.turn_off_user_select", c.turn_off_user_select);
  out.flag("config.hide_time", c.hide_time);
  out.u32("config.pre_action_pause_seconds", c.pre_action_pause_seconds);
  out.u32("config.tumbet_selection_mode", c.tumbet_selection_mode);
  out.i32("config.nuclear.mode", c.nuclear.mode);
  out.i32("config.nuclear.actions", c.nuclear.actions);
  out.i32("config.nuclear.retirement_ms", c.nuclear.retirement_ms);
  out.u32("config.match_menu_scope", c.match_menu_scope);
  out.flag("config.force_borders", c.force_borders);
  out.flag("config.dud_mines", c.dud_mines);
  out.u32("config.girder_restrict_word", c.girder_restrict_word);
  out.u32("config.initial_fuse", c.initial_fuse);
  out.flag("config.secret_weapons", c.secret_weapons);
}

}  // namespace

// Takes the writer and wraps it in a FieldOut of its own, so other sections can use the same
// encoding. weapon_record passes its own writer, and the mine's fields follow directly after the
// body kind.
void write_blast_fuse_record(SnapshotWriter& writer, std::string_view p, const weapons::MineRecord& r) {
  FieldOut out(writer);
  out.i32(on(p, "radius"), r.radius);
  out.i32(on(p, "arming_ms"), r.arming_ms);
  out.u32(on(p, "proximity_mask"), r.proximity_mask);
  out.i32(on(p, "fuse_ms"), r.fuse_ms);
  out.i32(on(p, "y_bias"), r.y_bias);
  out.i32(on(p, "impulse"), r.impulse);
  out.i32(on(p, "power"), r.power);
  out.i32(on(p, "variation"), r.variation);
}

// Writes the weapon number and then as many words as the kind carries: kind 1 gives 14 and seven
// words, kind 4 gives 28 and two. Words past that count are not written, so they do not affect the
// digest.
void write_weapon_effect_record(SnapshotWriter& writer, std::string_view p,
                                const weapons::MeleeGroup& effect) {
  FieldOut out(writer);
  // Only the five melee kinds reach here: the callers write the record when the group is present.
  ZK_CHECK(effect.kind >= 0 && static_cast<std::size_t>(effect.kind) < kEffectVariants.size(),
           "a weapon effect of one of the five melee kinds");
  const EffectVariant& v = kEffectVariants[static_cast<std::size_t>(effect.kind)];
  out.u32(on(p, "id"), v.id);
  for (std::size_t i = 0; i < v.count; ++i) out.i32(on(p, v.names[i]), effect.words[i]);
}

// The two overloads encode a configured and a launched body's motion through the same
// motion_record, so the field order of both stays the same.
void write_motion_record(SnapshotWriter& writer, std::string_view p, const weapons::BallisticGroup& m) {
  FieldOut out(writer);
  motion_record(out, p, m, m.late_notice);
}

void write_motion_record(SnapshotWriter& writer, std::string_view p, const sim::LaunchSettings& m) {
  FieldOut out(writer);
  motion_record(out, p, m, m.late_notice);
}

// The lambda's parameter is auto& so that one body compiles for whatever type of mode with_mode
// hands it.
void write_projectile_motion_state(SnapshotWriter& writer, std::string_view p, const sim::PhysicalBody& s) {
  FieldOut out(writer);
  detail::with_mode(out, [&](auto& mode) { detail::projectile_motion_state(mode, p, s); });
}

// Writes the whole configuration in one fixed sequence. Several lists here have no count in front,
// so adding, moving or resizing anything changes all that follows and makes the digest differ from
// those of existing replays.
void project_config_section(SnapshotWriter& writer, const configuration::MatchConfiguration& c) {
  FieldOut out(writer);
  const configuration::CpuSettings* cpu = c.cpu.get();
  out.flag("config.cpu.present", cpu != nullptr);
  // Without computer settings the flag is the only trace of them; the policy values are left out
  // too, although they do not come from the configuration.
  if (cpu != nullptr) {
    for (std::size_t i = 0; i < 9; ++i) {
      out.u32([&] { return fmt::format("config.cpu.policy[{}]", i); }, kCpuPolicyValues[i]);
    }
    for (std::size_t t = 0; t < cpu->raw_difficulty.size(); ++t) {
      // The stored byte is read as signed before it is widened: 0xFF is written as -1, not as 255.
      const auto signed_byte = static_cast<std::int8_t>(cpu->raw_difficulty[t]);
      out.i32([&] { return fmt::format("config.cpu.team[{}]", t); }, signed_byte);
    }
    out.u32("config.cpu.descriptor_count", static_cast<std::uint32_t>(cpu->descriptor.size()));
    for (std::size_t d = 0; d < cpu->descriptor.size(); ++d) {
      const configuration::CpuWeaponDescriptor& descriptor = cpu->descriptor[d];
      out.u32([&] { return fmt::format("config.cpu.descriptor[{}].physical", d); }, descriptor.physical);
      for (std::size_t k = 0; k < descriptor.cell.size(); ++k) {
        out.i32([&] { return fmt::format("config.cpu.descriptor[{}].cell[{}]", d, k); }, descriptor.cell[k]);
      }
    }
  }
  out.u32("config.team_count", static_cast<std::uint32_t>(c.teams.size()));
  out.u32("config.start_order.explicit_first_team", c.explicit_first_team);
  out.u32("config.start_order.starting_index", c.starting_index);
  // The flag tells a missing seed from a seed of 0, since both write 0 as the value. The value has
  // its place in either case, so the length stays the same; the frontend state below follows the
  // same rule.
  out.flag("config.start_order.frontend_seed.present", c.frontend_seed.has_value());
  out.u32("config.start_order.frontend_seed", c.frontend_seed.value_or(0));
  out.flag("config.start_order.frontend_state.present", c.frontend_state.has_value());
  out.u32("config.start_order.frontend_state", c.frontend_state.value_or(0));
  for (std::size_t i = 0; i < c.start_order_constructor.size(); ++i) {
    out.u32([&] { return fmt::format("config.start_order.constructor[{}]", i); },
            c.start_order_constructor[i]);
  }
  team_records(out, c);
  scalar_rules(out, c);
  // The count stands here, but the weapon records themselves come only after the descriptor, delay
  // and inventory tables.
  out.u64("config.weapon_count", c.weapons.size());
  for (std::size_t j = 0; j < c.descriptor.size(); ++j) {
    const weapons::GameWeaponDescriptor& d = c.descriptor[j];
    // Each word is paired with the hexadecimal offset used in its name, so the kind of descriptor
    // 2 appears as config.descriptor[2].word_64.
    const std::array<std::pair<unsigned, std::int32_t>, 3> words = {
        {{0x64, d.kind}, {0x68, d.subkind}, {0x6c, d.mode}}};
    for (const auto& [offset, value] : words) {
      out.i32([&] { return fmt::format("config.descriptor[{}].word_{:x}", j, offset); }, value);
    }
  }
  // These words and the action limits are named as descriptor words but come from lists of their
  // own. Each list is written whole, so word_48 of the first row follows the three words of the
  // last row.
  for (std::size_t j = 0; j < c.selection_words.size(); ++j) {
    out.u32([&] { return fmt::format("config.descriptor[{}].word_48", j); }, c.selection_words[j]);
  }
  for (std::size_t j = 0; j < c.action_limits.size(); ++j) {
    out.u32([&] { return fmt::format("config.descriptor[{}].word_50", j); }, c.action_limits[j]);
  }
  for (std::size_t j = 0; j < c.initial_delay.size(); ++j) {
    out.u32([&] { return fmt::format("config.initial_delay[{}]", j); }, c.initial_delay[j]);
  }
  for (std::size_t t = 0; t < c.initial_inventory.size(); ++t) {
    // Unlike the names in team_records, these bytes go out with no length before them.
    out.raw([&] { return fmt::format("config.initial_inventory[{}]", t); }, c.initial_inventory[t]);
  }
  // The index in the field names is the weapon's place in the list, not its id, which
  // weapon_record writes as a field.
  for (std::size_t w = 0; w < c.weapons.size(); ++w) weapon_record(out, w, c.weapons[w]);
  out.flag("config.scene_detail.present", c.scene_detail.has_value());
  out.u32("config.scene_detail.value", c.scene_detail.value_or(0));
}

}  // namespace zk::replay
