// The weapon capability set of a match and the resources its weapons need.
#include "zk/capabilities/match_capabilities.h"

#include <fmt/format.h>

#include <algorithm>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/capabilities/mask_capabilities.h"
#include "zk/configuration/configuration_setup.h"
#include "zk/configuration/match_configuration.h"
#include "zk/formats/option_scheme.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/action_resources.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/sprite_groups.h"
#include "zk/sim/movement_resources.h"
#include "zk/weapons/game_word_source.h"
#include "zk/weapons/weapon_configuration.h"

namespace zk::capabilities {
namespace {

using base::TextError;
using configuration::MatchConfiguration;
using resources::SpriteRequest;
using weapons::ConfiguredWeapon;

// These ids are GAME slots and are compared with ConfiguredWeapon::id; terrain tools and firearms
// have their own ids, which are matched separately below.
constexpr std::uint8_t kHomingMissile = 2;
constexpr std::uint8_t kHomingPigeon = 4;
constexpr std::uint8_t kGirder = 27;
constexpr std::uint8_t kFirstMobilitySlot = 29;  // the rope
constexpr std::uint8_t kLastMobilitySlot = 32;   // Teleport
constexpr std::uint8_t kSalvationArmy = 35;
constexpr std::uint8_t kMingVase = 38;
constexpr std::uint8_t kClonedSheep = 43;
constexpr std::uint8_t kNuclearBomb = 47;
constexpr std::uint8_t kMagicBullet = 48;
constexpr std::uint16_t kSelectionFlagCode = 0x4c;
// This must stay equal to the number in kNuclearSprites, because load_weapon_resources loads that
// group and then looks this number up.
constexpr std::uint32_t kNuclearSprite = 100;

// Each entry of these groups pairs a sprite number with its path in the sprite archive, and a
// group is loaded as a whole by load_sprite_group.
constexpr SpriteRequest kHomingLauncherSprites[] = {
    {354, "data\\spr\\wbz2lnk.spr"}, {357, "data\\spr\\wbaz2.spr"}, {360, "data\\spr\\wbz2bak.spr"}};
constexpr SpriteRequest kPetrolBombSprites[] = {{199, "data\\spr\\wthrpbm.spr"},
                                                {202, "data\\spr\\wpbmlnk.spr"}};
constexpr SpriteRequest kPetrolSprites[] = {{597, "data\\spr\\petrol2.spr"},
                                            {598, "data\\spr\\petrol3.spr"},
                                            {599, "data\\spr\\petrol4.spr"},
                                            {600, "data\\spr\\petrol5.spr"}};
constexpr SpriteRequest kBlowTorchSprites[] = {
    {106, "data\\spr\\wblowlk.spr"}, {112, "data\\spr\\wblowa.spr"}, {115, "data\\spr\\wbloww.spr"}};
constexpr SpriteRequest kDrillSprites[] = {
    {144, "data\\spr\\wdrllnk.spr"}, {147, "data\\spr\\wdrill.spr"}, {148, "data\\spr\\wdrlbak.spr"}};
constexpr SpriteRequest kGirderSprites[] = {{94, "data\\spr\\whatlnk.spr"}, {97, "data\\spr\\whatbak.spr"}};
constexpr SpriteRequest kMeleeSprites[] = {
    {503, "data\\spr\\fireball.spr"}, {504, "data\\spr\\firehit.spr"}, {505, "data\\spr\\kamismk.spr"},
    {506, "data\\spr\\basehit.spr"},  {321, "data\\spr\\wbndlnk.spr"}, {324, "data\\spr\\wfirbl1.spr"},
    {327, "data\\spr\\wfirbl2.spr"},  {123, "data\\spr\\wkamlnk.spr"}, {126, "data\\spr\\wkamjmp.spr"},
    {127, "data\\spr\\wkami1.spr"},   {128, "data\\spr\\wkami2.spr"},  {129, "data\\spr\\wkami3.spr"},
    {130, "data\\spr\\wkami4.spr"},   {131, "data\\spr\\wkami5.spr"},  {334, "data\\spr\\wpnclnk.spr"},
    {337, "data\\spr\\wpncup.spr"},   {338, "data\\spr\\wpnctop.spr"}, {339, "data\\spr\\wpncbak.spr"},
    {151, "data\\spr\\wbsblnk.spr"},  {154, "data\\spr\\wbsbaim.spr"}, {157, "data\\spr\\wbsbswn.spr"},
    {265, "data\\spr\\wprdlnk.spr"},  {291, "data\\spr\\wprod.spr"},
};
// The assertion pins the size of the table, so adding or dropping a sprite fails to build until
// the count is changed too.
static_assert(std::size(kMeleeSprites) == 23);
constexpr SpriteRequest kSurrenderAndSkipSprites[] = {{268, "data\\spr\\wsurlnk.spr"},
                                                      {271, "data\\spr\\wsurndr.spr"},
                                                      {282, "data\\spr\\wskplnk.spr"},
                                                      {285, "data\\spr\\wskipgo.spr"}};
constexpr SpriteRequest kNuclearSprites[] = {{100, "data\\spr\\wnukelk.spr"}};
constexpr SpriteRequest kRopeSprites[] = {{363, "data\\spr\\wbatlnk.spr"},
                                          {366, "data\\spr\\wbataim.spr"},
                                          {369, "data\\spr\\wbatfrd.spr"},
                                          {22, "data\\spr\\wbatrope.spr"}};
constexpr SpriteRequest kHolyGrenadeSprites[] = {
    {208, "data\\spr\\wthrhgr.spr"}, {211, "data\\spr\\whgrlnk.spr"}, {483, "data\\spr\\hgrenade.spr"}};
constexpr SpriteRequest kMineSprites[] = {
    {229, "data\\spr\\wminlnk.spr"}, {469, "data\\spr\\mineon.spr"}, {470, "data\\spr\\mineoff.spr"}};
constexpr SpriteRequest kDynamiteSprites[] = {{217, "data\\spr\\wdynlnk.spr"},
                                              {494, "data\\spr\\dynamite.spr"}};
constexpr SpriteRequest kShotgunSprites[] = {{390, "data\\spr\\wshglnk.spr"},
                                             {393, "data\\spr\\wshotg.spr"},
                                             {396, "data\\spr\\wshotp.spr"},
                                             {399, "data\\spr\\wshotf.spr"}};
constexpr SpriteRequest kHandgunSprites[] = {
    {405, "data\\spr\\whgnlnk.spr"}, {408, "data\\spr\\whandg.spr"}, {411, "data\\spr\\whandf.spr"}};
constexpr SpriteRequest kUziSprites[] = {
    {378, "data\\spr\\wuzilnk.spr"}, {381, "data\\spr\\wuzi.spr"}, {384, "data\\spr\\wuzif.spr"}};
constexpr SpriteRequest kMinigunSprites[] = {
    {417, "data\\spr\\wmgnlnk.spr"}, {420, "data\\spr\\wmini.spr"}, {423, "data\\spr\\wminif.spr"}};

constexpr SpriteRequest kHomingMissileProjectile[] = {{477, "data\\spr\\hmissil2.spr"}};
// Sprite 488 is listed here and in the cluster group under the same number and path, and the two
// entries must agree, since one match can ask for both groups.
constexpr SpriteRequest kMortarProjectile[] = {{486, "data\\spr\\mortar.spr"},
                                               {488, "data\\spr\\clustlet.spr"}};
constexpr SpriteRequest kPigeonProjectile[] = {{462, "data\\spr\\pigeonr0.spr"},
                                               {463, "data\\spr\\pigeonr1.spr"},
                                               {464, "data\\spr\\pigeonr2.spr"},
                                               {465, "data\\spr\\pigeonr3.spr"}};
constexpr SpriteRequest kClusterProjectile[] = {{488, "data\\spr\\clustlet.spr"},
                                                {487, "data\\spr\\cluster.spr"}};
constexpr SpriteRequest kBananaProjectile[] = {{491, "data\\spr\\banana.spr"}};
constexpr SpriteRequest kHolyClusterProjectile[] = {{489, "data\\spr\\hcluster.spr"},
                                                    {490, "data\\spr\\hclustlt.spr"}};
constexpr SpriteRequest kPetrolBombProjectile[] = {{493, "data\\spr\\petrolbm.spr"}};

// Profiles have a numbering of their own and name the file without its directory: hmissil2.spr is
// sprite 477 above but profile 549 here. A change to one table therefore does not carry over to
// the other.
constexpr SpriteRequest kHomingMissileProfile[] = {{549, "hmissil2.spr"}};
constexpr SpriteRequest kMortarProfile[] = {{558, "mortar.spr"}, {560, "clustlet.spr"}};
constexpr SpriteRequest kPigeonProfile[] = {
    {539, "pigeonr0.spr"}, {540, "pigeonr1.spr"}, {541, "pigeonr2.spr"}, {542, "pigeonr3.spr"}};
constexpr SpriteRequest kClusterProfile[] = {{560, "clustlet.spr"}, {559, "cluster.spr"}};
constexpr SpriteRequest kBananaProfile[] = {{563, "banana.spr"}};
constexpr SpriteRequest kHolyClusterProfile[] = {{561, "hcluster.spr"}};
constexpr SpriteRequest kPetrolBombProfile[] = {{565, "petrolbm.spr"}};

// The fire masks a burning strike payload needs, cut by this library's mask loader.
class PreparationFireMasks final : public resources::FireMaskLoader {
 public:
  // Only a pointer and a view are kept, so the reads and the text of the archive path must outlive
  // this object.
  PreparationFireMasks(preparation_reads::PreparationReads& reads, std::string_view sprite_archive) noexcept
      : reads_(&reads), sprite_archive_(sprite_archive) {}
  std::expected<void, TextError> load_fire_masks(resources::MatchResources& resources) override {
    // The namespace is spelled out because the plain name would find this one-argument member
    // first and hide the free function with three arguments.
    return capabilities::load_fire_masks(resources, *reads_, sprite_archive_);
  }

 private:
  preparation_reads::PreparationReads* reads_;
  std::string_view sprite_archive_;
};

// Which of the shared resources the configuration's weapons ask for.
struct WeaponNeeds {
  // Every flag starts false and is only ever switched on, so an empty weapon list asks for none of
  // the shared resources.
  bool homing_launcher = false;
  bool cluster_weapon = false;
  bool placed = false;
  bool fire = false;
  bool animal = false;
  bool girder_bank = false;
  bool melee = false;
};

WeaponNeeds weapon_needs(std::span<const ConfiguredWeapon> weapons) noexcept {
  WeaponNeeds needs;
  for (const ConfiguredWeapon& w : weapons) {
    const std::uint8_t s = w.id;
    // Slots 2, 4 and 48 share the launcher sprites.
    needs.homing_launcher |= s == kHomingMissile || s == kHomingPigeon || s == kMagicBullet;
    // This holds for slots 6, 7, 8, 33, 38 and 48. Slot 48 therefore sets both this flag and the
    // homing one.
    needs.cluster_weapon |= (s >= 6 && s <= 8) || s == 33 || s == kMingVase || s == kMagicBullet;
    needs.placed |= w.has_placed();
    needs.fire |= w.has_fire();
    needs.animal |= w.has_animal();
    // Tools 0 and 1 need the bank as well as slot 27, because prepare_girder_bank is also what
    // fills the tool masks and rings.
    needs.girder_bank |= w.terrain_tool.id == 0 || w.terrain_tool.id == 1 || s == kGirder;
    needs.melee |= w.has_melee();
  }
  return needs;
}

// The resources that one prepared weapon needs for itself, after the shared ones.
std::expected<void, TextError> load_weapon_resources(const ConfiguredWeapon& weapon,
                                                     resources::MatchResources& resources,
                                                     const CapabilitySources& sources,
                                                     preparation_reads::AssetFileReader& reader) {
  // The slot id picks most groups below. Groups are loaded in order and the first failure ends the
  // function, with whatever was loaded before it still in the resources.
  const std::uint8_t s = weapon.id;
  const std::string_view archive = sources.request.sprite_archive;
  const auto group = [&](std::span<const SpriteRequest> requests) {
    return resources::load_sprite_group(resources, reader, archive, requests);
  };
  if (s == kNuclearBomb) {
    ZK_TRY(group(kNuclearSprites));
    // The lookup confirms that sprite 100 can really be found after its group has loaded, and a
    // failure is reworded as the nuclear sprite error.
    const auto found = resources::lookup_match_sprite(resources, kNuclearSprite, 0);
    if (!found) return std::unexpected(TextError(resources::nuclear_sprite_error(found.error().message())));
  }
  if (weapon.has_rope()) ZK_TRY(group(kRopeSprites));
  if (weapon.has_mobility()) {
    // The table gives the movement code access to the match sprites through this reader, and the
    // profile for slot s is kept in the movement metadata of the resources.
    resources::MatchResourceSprites table(resources, reader, std::string(archive));
    ZK_TRY(sim::ensure_mobility_profile(table, resources.movement_metadata, s));
  }
  if (s == kMingVase || s == kMagicBullet) {
    ZK_TRY(resources::load_special_weapon_resources(resources, reader, sources.request,
                                                    sources.landscape_bytes, s));
  }
  // Slot 38 was already served by the special loader above, so it skips the placed steps even when
  // the weapon has a placed part.
  if (s != kMingVase && weapon.has_placed()) {
    ZK_TRY(group(placed_sprite_group(s)));
    ZK_TRY(resources::load_placed_explosive_profile(resources, reader, sources.request,
                                                    sources.landscape_bytes, s));
    // This check comes last of the three because it looks at what the sprite and profile loads
    // have just put into the resources.
    ZK_TRY(resources::check_placed_action_sprites(resources, s));
  }
  // Only slots with a throw set get here with a value; its link, thrown and back sprites are
  // loaded as one group.
  if (const std::optional<resources::ThrowSpriteSet> thrown = resources::throw_sprite_set(s)) {
    const SpriteRequest set[] = {thrown->link, thrown->thrown, thrown->back};
    ZK_TRY(group(set));
  }
  // Most slots have no projectile group and pass an empty span here. For profiles the empty case
  // is tested first, so that loader runs only when there is something to load. Slot 7, for
  // example, loads sprite 491 and then profile 563.
  ZK_TRY(group(projectile_sprite_group(s)));
  if (const auto profiles = projectile_profile_group(s); !profiles.empty()) {
    ZK_TRY(resources::load_profile_group(resources, reader, sources.request, sources.landscape_bytes,
                                         profiles, "Projectile"));
  }
  // The group follows the firearm id and not the slot, so firearm 9 gives the shotgun sprites
  // whichever slot carries it.
  if (weapon.has_firearm()) ZK_TRY(group(firearm_sprite_group(weapon.firearm.id)));
  return {};
}

}  // namespace

// Reads three settings of each slot from 0 to 48 into the tables the weapon lists are drawn from.
// A default applies only where the words give no value, so a stored 0 stays 0.
sim::WeaponOptionTables crate_setting_tables(const weapons::GameWords& words) {
  const weapons::MatchGameWords source(words);
  sim::WeaponOptionTables tables;
  for (std::uint8_t s = 0; s <= weapons::kLastGameSlot; ++s) {
    tables.first[s] = source.word(weapons::setting_key(weapons::SettingKind::CrateWeight, s, 0)).value_or(0);
    // Without a stored quantity a crate counts 5 for slot 43 and 1 for any other slot.
    tables.second[s] = source.word(weapons::setting_key(weapons::SettingKind::CrateQuantity, s, 0))
                           .value_or(s == kClonedSheep ? 5 : 1);
    // The conditional covers both comparisons, so without a stored setting slots 35 and 43 get 1
    // and the rest get 0.
    tables.third[s] =
        source.setting(s, kSelectionFlagCode).value_or(s == kSalvationArmy || s == kClonedSheep ? 1 : 0);
  }
  return tables;
}

// The order of the array is the byte layout that packed_option_byte reads back, so the entries
// must not be moved. A mission byte replaces the booby trap chance even when it is 0, and initial
// hazards count as 0 when the scheme has no word 31.
PackedWorldObjectOptions pack_world_object_options(const formats::OptionRuleFields& fields,
                                                   std::optional<std::uint8_t> mission_byte) {
  const std::array<std::uint8_t, 8> bytes{fields.crate_setting,
                                          fields.first_aid_setting_24,
                                          fields.first_aid_setting_25,
                                          fields.secret_weapons,
                                          fields.mine_count,
                                          fields.mine_delay,
                                          fields.has_word31 ? fields.initial_hazards : std::uint8_t{0},
                                          mission_byte.value_or(fields.booby_trap_chance)};
  PackedWorldObjectOptions packed = 0;
  // Each byte is widened to 64 bits before the shift, since shifting a plain int by 32 or more is
  // undefined. A crate setting of 3 with a mine count of 2 and zeros elsewhere packs to
  // 0x200000003, as byte 4 starts at bit 32.
  for (std::size_t k = 0; k < bytes.size(); ++k) packed |= PackedWorldObjectOptions{bytes[k]} << (8u * k);
  return packed;
}

// Collects the slots that can turn up during the match from two sources, each behind its own
// option byte. With secret weapons and crates both at 0, no slot is marked.
std::array<bool, weapons::kGameSlotCount> slots_in_play(const sim::WeaponOptionTables& tables,
                                                        const MatchConfiguration& config, bool roof,
                                                        PackedWorldObjectOptions packed) {
  std::array<bool, weapons::kGameSlotCount> in_play{};
  // Marks only ever add, so the lists may overlap freely. The capacity is checked before the used
  // entries are walked, and the slot before it indexes the array.
  const auto mark = [&](const sim::WeightedList& list) {
    ZK_CHECK(list.count <= sim::kWeightedListCapacity, "a weapon list holds at most 49 entries");
    for (const sim::WeightedEntry& entry : list.used()) {
      if (entry.present == 0) continue;
      ZK_CHECK(entry.weapon <= weapons::kLastGameSlot, "a listed weapon is a GAME slot 0 to 48");
      in_play[entry.weapon] = true;
    }
  };
  // Byte 3 is the secret weapons option. The third table holds the selection flags, and the list
  // also depends on whether the landscape has a roof.
  if (packed_option_byte(packed, 3) != 0) mark(sim::list_eligible_weapons(tables.third, roof ? 1u : 0u));
  if (packed_option_byte(packed, 0) != 0) {
    // The loop stops at the shorter of teams and inventory rows, so a team without a row adds
    // nothing.
    for (std::size_t t = 0; t < config.teams.size() && t < config.initial_inventory.size(); ++t) {
      const auto& row = config.initial_inventory[t];
      sim::TeamWeaponState stock{};
      // Stock has no entry for slot 0, so slot w sits at index w - 1 and slot 48 at index 47.
      for (std::uint8_t w = 1; w <= weapons::kLastGameSlot; ++w) {
        const std::uint8_t count = row[w];
        // The unlimited marker becomes -1 with the flag set, while a plain count such as 3 becomes
        // 3 with the flag clear. Without this step the marker would pass as an ordinary, finite
        // count.
        stock[w - 1u] = count == formats::kUnlimitedAmmunition
                            ? sim::WeaponStock{0, -1, true}
                            : sim::WeaponStock{0, std::int32_t{count}, false};
      }
      // The team's stock is listed once with each value of the flag, and a slot found by either
      // call is in play.
      mark(sim::list_stocked_weapons(stock, false));
      mark(sim::list_stocked_weapons(stock, true));
    }
  }
  // Slot 0 is not a weapon and has to be cleared last, because the lists above may have marked it.
  in_play[0] = false;
  return in_play;
}

// Extends the configured weapons with those that can only appear during play. The configuration is
// written once, at the very end, so an error leaves it unchanged.
std::expected<void, TextError> prepare_weapon_capabilities(const configuration::ConfigurationSetup& setup,
                                                           MatchConfiguration& config, bool roof,
                                                           PackedWorldObjectOptions packed) {
  if (!setup.weapon_scheme) return std::unexpected(TextError(kCrateWeaponsUnavailable));
  // The words are either a usable view or the GAME offset at which a setting divides by zero. Both
  // tests must come before the words are dereferenced below.
  if (!setup.weapon_scheme->words) {
    return std::unexpected(TextError(
        fmt::format("Weapon setting at GAME{:#x} divides by zero; executable setting view unavailable",
                    setup.weapon_scheme->words.error())));
  }
  const weapons::GameWords& words = *setup.weapon_scheme->words;
  const sim::WeaponOptionTables tables = crate_setting_tables(words);
  const std::array<bool, weapons::kGameSlotCount> in_play = slots_in_play(tables, config, roof, packed);

  std::array<bool, weapons::kGameSlotCount> prepared{};
  for (const ConfiguredWeapon& weapon : config.weapons) {
    // Slot 0 is reported as an error value, but an id above 48 is a broken invariant. The check
    // also guards the array index that follows.
    if (weapon.id == 0) return std::unexpected(TextError(kSentinelIsNoWeapon));
    ZK_CHECK(weapon.id <= weapons::kLastGameSlot, "a configured weapon is a GAME slot 1 to 48");
    // A slot may be configured once only; a second entry with id 5, say, ends here with an error
    // naming 5.
    if (prepared[weapon.id]) {
      return std::unexpected(TextError(fmt::format("Duplicate prepared physical weapon {}.", weapon.id)));
    }
    prepared[weapon.id] = true;
  }

  // The work is done on a copy, so a weapon that fails to build does not leave a half-extended
  // list in the configuration.
  std::vector<ConfiguredWeapon> weapons = config.weapons;
  // New weapons go after the configured ones in rising slot order. With slots 1 and 5 configured
  // and 5 and 30 in play, only 30 is built and appended.
  for (std::uint8_t s = 1; s <= weapons::kLastGameSlot; ++s) {
    if (!in_play[s] || prepared[s]) continue;
    // Slots 29 to 32 take the mobility builder, which also needs the scheme's additional shots;
    // the rest take the general one.
    auto built = s >= kFirstMobilitySlot && s <= kLastMobilitySlot
                     ? weapons::build_mobility_weapon(s, words, config.initial_inventory,
                                                      setup.option_projection.fields.additional_shots)
                     : weapons::build_configured_weapon(s, words, config.initial_inventory);
    if (!built)
      return std::unexpected(TextError(fmt::format("Crate capability {}: {}", s, built.error().message())));
    weapons.push_back(std::move(*built));
  }
  // Under a roof, strike weapons whose descriptor4c is 0 lose their ammunition for every team.
  // They stay in the list, so their resources are still loaded. This runs after the additions so
  // that it covers the new weapons too.
  if (roof) {
    for (ConfiguredWeapon& weapon : weapons) {
      if (weapon.has_strike() && weapon.strike.descriptor4c == 0) weapon.ammo.fill(0);
    }
  }
  config.weapons = std::move(weapons);
  return {};
}

// Loads shared resources first and those of single weapons after. A failure stops at once and
// keeps what was already loaded.
std::expected<void, TextError> load_capability_resources(const MatchConfiguration& config,
                                                         resources::MatchResources& resources,
                                                         const CapabilitySources& sources,
                                                         TerrainLayoutPreparation& layout) {
  // The reads must be non-null on every call, while the parts are dereferenced only when a step
  // asks for the cluster landscape.
  preparation_reads::PreparationReads& reads = *sources.reads;
  resources::PreparationResourceReader reader(reads);
  const std::string_view archive = sources.request.sprite_archive;
  const auto group = [&](std::span<const SpriteRequest> requests) {
    return resources::load_sprite_group(resources, reader, archive, requests);
  };
  // Several needs below ask for the cluster landscape independently, so each branch stays correct
  // when another one is not taken. Repeated calls rely on the loader looking at the resources
  // first.
  const auto cluster = [&] {
    return resources::ensure_cluster_landscape(resources, reader, sources.request, sources.landscape_bytes,
                                               *sources.parts);
  };
  const WeaponNeeds needs = weapon_needs(config.weapons);

  // Rising water needs the cluster landscape even when no weapon does.
  if (config.water_rise_pixels != 0) ZK_TRY(cluster());
  if (needs.homing_launcher) ZK_TRY(group(kHomingLauncherSprites));
  if (needs.cluster_weapon || needs.placed) ZK_TRY(cluster());
  if (needs.fire) {
    ZK_TRY(cluster());
    ZK_TRY(group(kPetrolBombSprites));
    // When this has run, a strike that asks for fire masks later finds both sets held and reads
    // nothing more for them.
    ZK_TRY(load_fire_masks(resources, reads, archive));
    ZK_TRY(group(kPetrolSprites));
  }
  if (needs.animal) {
    ZK_TRY(resources::load_animal_resources(resources, reader, sources.request, sources.landscape_bytes));
    ZK_TRY(cluster());
  }
  // The adapter lets the strike loader, which knows only the FireMaskLoader interface, reach the
  // mask cutter here. Masks are cut only if that loader calls it.
  PreparationFireMasks fire_masks(reads, archive);
  for (const ConfiguredWeapon& weapon : config.weapons) {
    if (!weapon.has_strike()) continue;
    ZK_TRY(cluster());
    ZK_TRY(resources::load_strike_resources(resources, reader, sources.request, sources.landscape_bytes,
                                            weapon.strike, fire_masks));
  }
  if (needs.girder_bank) {
    ZK_TRY(cluster());
    // A bank that is already held is kept, because a rebuild would also replace the terrain
    // palette and the tool masks and rings.
    if (match_girder_bank(resources) == nullptr) ZK_TRY(prepare_girder_bank(resources, reads, archive));
  }
  for (const ConfiguredWeapon& weapon : config.weapons) {
    if (weapon.has_terrain_tool()) ZK_TRY(group(terrain_tool_sprite_group(weapon.terrain_tool.id)));
  }
  if (needs.melee) {
    ZK_TRY(cluster());
    // The test belongs here because load_melee_masks has none of its own, and a missing half is
    // enough to load both again.
    if (!resources.melee_masks || !resources.melee_ring) ZK_TRY(load_melee_masks(resources, reads, archive));
    ZK_TRY(group(kMeleeSprites));
  }
  // This group depends on no weapon and is loaded for every configuration that gets this far.
  ZK_TRY(group(kSurrenderAndSkipSprites));
  for (const ConfiguredWeapon& weapon : config.weapons)
    ZK_TRY(load_weapon_resources(weapon, resources, sources, reader));
  ZK_TRY(resources::load_put_away_sprites(resources, reader, archive));
  // The layout is prepared only after every load has succeeded, as it is given the resources and
  // the configuration together.
  layout.prepare_terrain_layout(resources, config);
  return {};
}

// Runs the steps in their required order: the weapon list must be complete before the resource
// load walks it. When a later step fails, the configuration already holds the added weapons;
// preparing it again adds no slot twice, since those slots then count as prepared.
std::expected<void, TextError> prepare_match_capabilities(const configuration::ConfigurationSetup& setup,
                                                          MatchConfiguration& config,
                                                          resources::MatchResources& resources,
                                                          const CapabilitySources& sources,
                                                          const MatchCapabilityRequest& request,
                                                          TerrainLayoutPreparation& layout) {
  const PackedWorldObjectOptions packed =
      pack_world_object_options(setup.option_projection.fields, request.mission_byte);
  ZK_TRY(prepare_weapon_capabilities(setup, config, resources.landscape.roof, packed));
  ZK_TRY(prepare_world_object_resources(resources, sources, packed));
  // World-object resources are prepared in either case, but without fresh resources the weapon
  // loads and the terrain layout are skipped.
  if (!request.fresh_resources) return {};
  return load_capability_resources(config, resources, sources, layout);
}

// The spans refer to constant tables with static lifetime, so callers may keep them. A slot
// without a group gives an empty span, not an error.
std::span<const SpriteRequest> projectile_sprite_group(std::uint32_t slot) noexcept {
  switch (slot) {
    case 2:
      return kHomingMissileProjectile;
    case 3:
      return kMortarProjectile;
    case 4:
      return kPigeonProjectile;
    case 6:
      return kClusterProjectile;
    case 7:
    case 33:
      return kBananaProjectile;
    case 8:
      return kHolyClusterProjectile;
    case 37:
      return kPetrolBombProjectile;
    default:
      return {};
  }
}

// The slots here match those of projectile_sprite_group, so a projectile added to one switch needs
// an entry in the other to get both its sprites and its profile.
std::span<const SpriteRequest> projectile_profile_group(std::uint32_t slot) noexcept {
  switch (slot) {
    case 2:
      return kHomingMissileProfile;
    case 3:
      return kMortarProfile;
    case 4:
      return kPigeonProfile;
    case 6:
      return kClusterProfile;
    case 7:
    case 33:
      return kBananaProfile;
    case 8:
      return kHolyClusterProfile;
    case 37:
      return kPetrolBombProfile;
    default:
      return {};
  }
}

// The argument is a firearm id, not a GAME slot: 9 here means the shotgun, and passing a slot
// would pick the wrong group or none.
std::span<const SpriteRequest> firearm_sprite_group(std::int32_t firearm) noexcept {
  switch (firearm) {
    case 9:
      return kShotgunSprites;
    case 10:
      return kHandgunSprites;
    case 11:
      return kUziSprites;
    case 12:
      return kMinigunSprites;
    default:
      return {};
  }
}

// Tool 2 has the girder sprites here, although weapon_needs finds the need for the girder bank
// through slot 27.
std::span<const SpriteRequest> terrain_tool_sprite_group(std::int32_t tool) noexcept {
  switch (tool) {
    case 0:
      return kBlowTorchSprites;
    case 1:
      return kDrillSprites;
    case 2:
      return kGirderSprites;
    default:
      return {};
  }
}

// Here the key is the GAME slot again. A placed weapon outside 17, 18 and 34 gets an empty group,
// and its profile is still loaded by load_weapon_resources.
std::span<const SpriteRequest> placed_sprite_group(std::uint32_t slot) noexcept {
  switch (slot) {
    case 17:
      return kDynamiteSprites;
    case 18:
      return kMineSprites;
    case 34:
      return kHolyGrenadeSprites;
    default:
      return {};
  }
}

// Gives code outside this unit the same table that load_capability_resources loads, so the two
// cannot drift apart.
std::span<const SpriteRequest> melee_sprite_group() noexcept {
  return kMeleeSprites;
}

}  // namespace zk::capabilities
