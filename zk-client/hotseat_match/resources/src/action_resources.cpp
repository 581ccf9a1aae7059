// The on-demand action resources of a match: constant request lists and the loaders over them.
#include "zk/resources/action_resources.h"

#include <fmt/format.h>

#include <algorithm>
#include <memory>
#include <utility>
#include <vector>

#include "resource_text.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/crash.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/preparation_reads/preparation_reads.h"
#include "zk/resources/archive_cache.h"
#include "zk/resources/match_resources.h"
#include "zk/resources/sprite_groups.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/terrain/terrain_archive_path.h"
#include "zk/terrain_source/terrain_views.h"
#include "zk/weapons/configured_weapon.h"

namespace zk::resources {
namespace {

// Holds the sprite lists for match actions and loads them into MatchResources when an action needs
// them. Lists with "data\\spr\\" paths come from the sprite archive named in the request; lists
// with bare names come from the water archive of the landscape's theme, found by
// water_archive_path and read by load_profile_group. Loaders run their steps in sequence and stop
// at the first error, without undoing what earlier steps stored. Archives pass through the shared
// archive cache. The check and put-away functions depend on sprites that are already held, so they
// belong after the loads.
constexpr SpriteRequest kAnimalSprites[] = {
    {235, "data\\spr\\wcowlnk.spr"},  {241, "data\\spr\\wshplnk.spr"},  {253, "data\\spr\\wwmnlnk.spr"},
    {259, "data\\spr\\wwmn2lk.spr"},  {247, "data\\spr\\wclnlnk.spr"},  {456, "data\\spr\\cowwalk.spr"},
    {458, "data\\spr\\sally.spr"},    {459, "data\\spr\\woman.spr"},    {460, "data\\spr\\sheepwlk.spr"},
    {461, "data\\spr\\clonewlk.spr"}, {466, "data\\spr\\spsheep1.spr"}, {467, "data\\spr\\spsheep2.spr"},
    {505, "data\\spr\\kamismk.spr"},  {629, "data\\spr\\hexhaust.spr"}, {509, "data\\spr\\sheepfal.spr"},
    {485, "data\\spr\\tamborin.spr"},
};
// Six entries is the most load_profile_group accepts, so this list is full. The names have no
// folder because they are looked up in the water archive.
constexpr SpriteRequest kAnimalProfiles[] = {{534, "cowwalk.spr"}, {535, "sally.spr"}, {536, "woman.spr"},
                                             {537, "sheep.spr"},   {538, "clone.spr"}, {557, "tamborin.spr"}};

// Used for slot 48, and the vase lists below for slot 38. Every id in these two sprite lists is
// looked up again after loading, so an entry that cannot be found fails the whole load.
constexpr SpriteRequest kMagicBulletSprites[] = {{472, "data\\spr\\bullet.spr"}};
constexpr SpriteRequest kMagicBulletProfiles[] = {{546, "bullet.spr"}};
constexpr SpriteRequest kMingVaseSprites[] = {
    {223, "data\\spr\\wvaslnk.spr"},  {495, "data\\spr\\vase.spr"},     {496, "data\\spr\\vasebit1.spr"},
    {497, "data\\spr\\vasebit2.spr"}, {498, "data\\spr\\vasebit3.spr"}, {629, "data\\spr\\hexhaust.spr"},
    {630, "data\\spr\\wexhaust.spr"},
};
// One profile for the vase and one for each of its three pieces, in the same order as sprites 495
// to 498 above.
constexpr SpriteRequest kMingVaseProfiles[] = {
    {567, "vase.spr"}, {568, "vasebit1.spr"}, {569, "vasebit2.spr"}, {570, "vasebit3.spr"}};

constexpr SpriteRequest kDynamiteProfiles[] = {{566, "dynamite.spr"}};
constexpr SpriteRequest kMineProfiles[] = {{543, "mineon.spr"}, {544, "mineoff.spr"}};
constexpr SpriteRequest kHolyGrenadeProfiles[] = {{555, "hgrenade.spr"}};
// These three lists are not loaded here. check_placed_action_sprites just confirms that their ids
// can be looked up, and id 135 is shared by all three.
constexpr SpriteRequest kDynamiteChecks[] = {{217, "data\\spr\\wdynlnk.spr"}, {135, "data\\spr\\wthrow.spr"}};
constexpr SpriteRequest kMineChecks[] = {{229, "data\\spr\\wminlnk.spr"}, {135, "data\\spr\\wthrow.spr"}};
constexpr SpriteRequest kHolyGrenadeChecks[] = {
    {211, "data\\spr\\whgrlnk.spr"}, {208, "data\\spr\\wthrhgr.spr"}, {135, "data\\spr\\wthrow.spr"}};

// Loaded for each strike ahead of its own group, so the strike lists below leave these two out.
constexpr SpriteRequest kCommonStrikeSprites[] = {{300, "data\\spr\\wairlnk.spr"},
                                                  {303, "data\\spr\\wairtlk.spr"}};
// Air and napalm strikes share missile sprite 478 and differ in the aircraft. For napalm, the fire
// sprites are a separate list that is added when the payload burns.
constexpr SpriteRequest kAirStrikeSprites[] = {
    {500, "data\\spr\\airjetg.spr"}, {478, "data\\spr\\airmisl.spr"}, {629, "data\\spr\\hexhaust.spr"}};
constexpr SpriteRequest kHomingStrikeSprites[] = {
    {499, "data\\spr\\airjetb.spr"}, {479, "data\\spr\\hairmsl.spr"}, {629, "data\\spr\\hexhaust.spr"}};
constexpr SpriteRequest kNapalmStrikeSprites[] = {
    {501, "data\\spr\\airjeto.spr"}, {478, "data\\spr\\airmisl.spr"}, {629, "data\\spr\\hexhaust.spr"}};
constexpr SpriteRequest kMailStrikeSprites[] = {
    {502, "data\\spr\\postbox.spr"}, {480, "data\\spr\\letter1.spr"}, {629, "data\\spr\\hexhaust.spr"}};
constexpr SpriteRequest kMbBombSprites[] = {{507, "data\\spr\\mbbomb.spr"}, {631, "data\\spr\\qexhaust.spr"}};
constexpr SpriteRequest kSheepStrikeSprites[] = {
    {508, "data\\spr\\shptruck.spr"}, {509, "data\\spr\\sheepfal.spr"}, {629, "data\\spr\\hexhaust.spr"}};
constexpr SpriteRequest kCarpetBombSprites[] = {
    {510, "data\\spr\\cpttruck.spr"}, {512, "data\\spr\\carpet2.spr"}, {629, "data\\spr\\hexhaust.spr"}};
constexpr SpriteRequest kDonkeySprites[] = {{473, "data\\spr\\donkey.spr"}, {629, "data\\spr\\hexhaust.spr"}};
// Indexed by the physical strike number, so the order must follow the cases of
// strike_sprite_group. Entry 2 repeats entry 0 because napalm drops the same missile as the air
// strike; removing the duplicate would shift every later strike by one.
constexpr SpriteRequest kStrikeWaterSprites[] = {
    {550, "airmisl.spr"}, {551, "hairmsl.spr"},  {550, "airmisl.spr"}, {552, "letter1.spr"},
    {571, "mbbomb.spr"},  {574, "sheepfal.spr"}, {573, "carpet2.spr"}, {547, "donkey.spr"}};
// Loaded together with the fire masks, and just for payloads that burn.
constexpr SpriteRequest kNapalmFireSprites[] = {{597, "data\\spr\\petrol2.spr"},
                                                {598, "data\\spr\\petrol3.spr"},
                                                {599, "data\\spr\\petrol4.spr"},
                                                {600, "data\\spr\\petrol5.spr"}};

// Where the masks image holds the selector-5 footprint.
constexpr masks::MaskRectangle kSelector5Rectangle{371, 9, 472, 27};
// Goes with the rectangle into the extract_mask_footprint call of load_strike_resources. The
// result is kept in the match resources, so these values are used once per match resources object.
constexpr masks::MaskHotspot kSelector5Hotspot{418, 3};

// Pairs a held sprite with the sprite for putting it away: holding 217 calls for 220. Several held
// sprites can share one, as 321, 327, 331 and 339 all lead to 342. The loader below reads just the
// first two values.
constexpr PutAwayEntry kPutAway[] = {
    {265, 297, 0}, {291, 294, 0}, {147, 148, 0}, {285, 288, 0}, {271, 274, 0}, {303, 306, 0}, {327, 342, 0},
    {339, 342, 0}, {321, 342, 0}, {331, 342, 0}, {300, 306, 0}, {318, 315, 0}, {309, 315, 0}, {217, 220, 0},
    {229, 232, 0}, {235, 238, 0}, {241, 244, 0}, {247, 250, 0}, {253, 256, 0}, {144, 148, 0}, {223, 226, 0},
    {94, 97, 0},   {100, 103, 0}, {381, 387, 1}, {348, 351, 1}, {357, 360, 1}, {393, 402, 1}, {408, 414, 1},
    {420, 426, 1}, {135, 138, 1}, {157, 160, 1}, {154, 163, 1}, {366, 375, 1}, {369, 372, 1}, {141, 169, 1},
    {172, 178, 1}, {181, 187, 1}, {190, 196, 1}, {199, 205, 1}, {208, 214, 1}, {112, 109, 1},
};
// The 41 pairs name 35 different put-away sprites, which is the count asserted for the request
// list below.
static_assert(std::size(kPutAway) == 41);

// Needs one row for each different put-away id in the table above. load_put_away_sprites walks
// this list, so an id that appears just in the pairs would not be loaded.
constexpr SpriteRequest kPutAwayRequests[] = {
    {297, "data\\spr\\wprdbak.spr"}, {294, "data\\spr\\wprdbk2.spr"}, {148, "data\\spr\\wdrlbak.spr"},
    {288, "data\\spr\\wskpbak.spr"}, {274, "data\\spr\\wsurbak.spr"}, {306, "data\\spr\\wairbak.spr"},
    {342, "data\\spr\\wbndbak.spr"}, {315, "data\\spr\\wtelbak.spr"}, {220, "data\\spr\\wdynbak.spr"},
    {232, "data\\spr\\wminbak.spr"}, {238, "data\\spr\\wcowbak.spr"}, {244, "data\\spr\\wshpbak.spr"},
    {250, "data\\spr\\wclnbak.spr"}, {256, "data\\spr\\wwmnbak.spr"}, {226, "data\\spr\\wvasbak.spr"},
    {97, "data\\spr\\whatbak.spr"},  {103, "data\\spr\\wnukebk.spr"}, {387, "data\\spr\\wuzibak.spr"},
    {351, "data\\spr\\wbazbak.spr"}, {360, "data\\spr\\wbz2bak.spr"}, {402, "data\\spr\\wshgbak.spr"},
    {414, "data\\spr\\whgnbak.spr"}, {426, "data\\spr\\wmgnbak.spr"}, {138, "data\\spr\\wthrbak.spr"},
    {160, "data\\spr\\wbsbbk2.spr"}, {163, "data\\spr\\wbsbbak.spr"}, {375, "data\\spr\\wbatbak.spr"},
    {372, "data\\spr\\wbatbk2.spr"}, {169, "data\\spr\\wgrnbak.spr"}, {178, "data\\spr\\wclsbak.spr"},
    {187, "data\\spr\\whclbak.spr"}, {196, "data\\spr\\wbanbak.spr"}, {205, "data\\spr\\wpbmbak.spr"},
    {214, "data\\spr\\whgrbak.spr"}, {109, "data\\spr\\wblowbk.spr"},
};
static_assert(std::size(kPutAwayRequests) == 35);

// The water archive of the landscape's theme, as the recorded selection or the landscape gives it.
std::expected<std::string, base::TextError> water_archive_path(const MatchResources& resources,
                                                               preparation_reads::AssetFileReader& reader,
                                                               const MatchResourceRequest& request,
                                                               std::optional<base::Bytes> landscape_bytes,
                                                               std::string_view label) {
  // With theme objects requested, the water archive was already chosen along with them. Using that
  // choice avoids reading the landscape again, and an error recorded there is passed on as this
  // call's error.
  if (resources.theme_objects_requested) {
    if (!resources.theme_selection) return std::unexpected(resources.theme_selection.error());
    return resources.theme_selection->water.path;
  }
  // Owns the bytes when the landscape is read here. The view below may point into it, so it has to
  // stay alive until parsing is done.
  std::vector<std::uint8_t> read;
  base::Bytes bytes;
  // Bytes handed in by the caller replace the read, even if they are empty; it is their presence
  // that decides.
  if (landscape_bytes) {
    bytes = *landscape_bytes;
  } else {
    auto file = reader.read_file(request.landscape);
    if (!file) return std::unexpected(text(assets::display_asset_error(file.error())));
    read = std::move(file->bytes);
    bytes = read;
  }
  // Applied after both branches, so bytes supplied by the caller have the same limit as bytes from
  // the file.
  if (bytes.size() > kMaxMatchFileBytes) {
    return std::unexpected(text(fmt::format("{} landscape exceeds the supported byte limit.", label)));
  }
  const auto landscape = terrain::load_lnd_terrain(bytes);
  if (!landscape) return std::unexpected(text(landscape.error().message()));
  const auto paths = terrain::level_and_water_archive_paths(*landscape);
  if (!paths) return std::unexpected(text(paths.error().message()));
  return paths->water;
}

}  // namespace

// The spans returned by this and the following functions point at constant tables that live as
// long as the program, so callers may keep them.
std::span<const PutAwayEntry> put_away_table() noexcept {
  return kPutAway;
}
std::span<const SpriteRequest> common_strike_sprites() noexcept {
  return kCommonStrikeSprites;
}

// An unknown strike number gives an empty group instead of an error. A new strike needs a case
// here and an entry at the same index in kStrikeWaterSprites.
std::span<const SpriteRequest> strike_sprite_group(std::uint8_t physical) noexcept {
  switch (physical) {
    case 0:
      return kAirStrikeSprites;
    case 1:
      return kHomingStrikeSprites;
    case 2:
      return kNapalmStrikeSprites;
    case 3:
      return kMailStrikeSprites;
    case 4:
      return kMbBombSprites;
    case 5:
      return kSheepStrikeSprites;
    case 6:
      return kCarpetBombSprites;
    case 7:
      return kDonkeySprites;
    default:
      return {};
  }
}

std::span<const SpriteRequest> strike_profile_group(std::uint8_t physical) noexcept {
  // Keeps the one-element span inside the table. Number 5, for example, gives the single entry
  // 574, and 8 or more gives an empty span.
  if (physical >= std::size(kStrikeWaterSprites)) return {};
  return std::span(kStrikeWaterSprites).subspan(physical, 1);
}
std::span<const SpriteRequest> put_away_requests() noexcept {
  return kPutAwayRequests;
}
std::span<const SpriteRequest> animal_sprite_group() noexcept {
  return kAnimalSprites;
}
std::span<const SpriteRequest> animal_profile_group() noexcept {
  return kAnimalProfiles;
}

// An empty result tells load_special_weapon_resources that the slot needs nothing extra, so it
// returns success without reading a file.
std::span<const SpriteRequest> special_weapon_sprite_group(std::uint32_t slot) noexcept {
  if (slot == 48) return kMagicBulletSprites;
  if (slot == 38) return kMingVaseSprites;
  return {};
}

// Has to cover the same slots as the sprite group above: a slot listed just here is not loaded,
// because the loader stops when the sprite group is empty.
std::span<const SpriteRequest> special_weapon_profile_group(std::uint32_t slot) noexcept {
  if (slot == 48) return kMagicBulletProfiles;
  if (slot == 38) return kMingVaseProfiles;
  return {};
}

// Empty for other slots, which load_placed_explosive_profile treats as nothing to do.
std::span<const SpriteRequest> placed_explosive_profile_group(std::uint32_t slot) noexcept {
  switch (slot) {
    case 17:
      return kDynamiteProfiles;
    case 18:
      return kMineProfiles;
    case 34:
      return kHolyGrenadeProfiles;
    default:
      return {};
  }
}

// Knows the same slots as the profile group above, but here an empty result becomes an error in
// check_placed_action_sprites.
std::span<const SpriteRequest> placed_action_sprites(std::uint32_t slot) noexcept {
  switch (slot) {
    case 17:
      return kDynamiteChecks;
    case 18:
      return kMineChecks;
    case 34:
      return kHolyGrenadeChecks;
    default:
      return {};
  }
}

std::expected<void, base::TextError> load_profile_group(MatchResources& resources,
                                                        preparation_reads::AssetFileReader& reader,
                                                        const MatchResourceRequest& request,
                                                        std::optional<base::Bytes> landscape_bytes,
                                                        std::span<const SpriteRequest> requests,
                                                        std::string_view label) {
  // A limit on the constant lists and not on input: breaking it is a programming error, so it is
  // checked hard instead of returned as a text.
  ZK_CHECK(requests.size() <= kMaxProfileGroupRequests, "A profile group holds at most six requests.");
  // When all requested sprites are held, neither the landscape nor the water archive is touched,
  // and problems with those files cannot fail a repeated call.
  if (holds_all_sprites(resources, requests)) return {};
  const std::string water = ZK_TRY(water_archive_path(resources, reader, request, landscape_bytes, label));
  // The bytes are needed for the cache call, so the file is read even when its archive is already
  // cached. The size limit is checked before any parsing.
  auto file = reader.read_file(water);
  if (!file) return std::unexpected(text(assets::display_asset_error(file.error())));
  if (file->bytes.size() > kMaxMatchFileBytes) {
    return std::unexpected(text(fmt::format("{} water archive exceeds the supported byte limit.", label)));
  }
  const auto archive = load_cached_dir_archive(resources.archive_cache, water, file->bytes);
  if (!archive)
    return std::unexpected(
        text(fmt::format("{} water archive {}: {}", label, water, archive.error().message())));
  const auto loaded = load_requested_sprites(resources, **archive, requests);
  // Parsing and lookup errors both get the label and the archive path in front, since the same
  // function serves animals, strikes, special weapons and placed explosives.
  if (!loaded)
    return std::unexpected(
        text(fmt::format("{} water archive {}: {}", label, water, loaded.error().message())));
  return {};
}

std::expected<void, base::TextError> load_animal_resources(MatchResources& resources,
                                                           preparation_reads::AssetFileReader& reader,
                                                           const MatchResourceRequest& request,
                                                           std::optional<base::Bytes> landscape_bytes) {
  // If the profiles fail afterwards, the sprites loaded by this step stay in the match resources.
  ZK_TRY(load_sprite_group(resources, reader, request.sprite_archive, kAnimalSprites));
  return load_profile_group(resources, reader, request, landscape_bytes, kAnimalProfiles, "Animal");
}

std::expected<void, base::TextError> load_strike_resources(MatchResources& resources,
                                                           preparation_reads::AssetFileReader& reader,
                                                           const MatchResourceRequest& request,
                                                           std::optional<base::Bytes> landscape_bytes,
                                                           const weapons::StrikeGroup& strike,
                                                           FireMaskLoader& fire_masks) {
  const weapons::StrikePayload& payload = strike.payload;
  // The Sheep Strike's payload always uses the projectile footprint.
  const std::int32_t selector = payload.tag == 2 ? 3 : payload.footprint;
  // The footprint is cut out of the masks image once and then kept. A payload with tag 2 uses
  // selector 3 whatever its own footprint says, so it does not enter this block.
  if (selector == static_cast<std::int32_t>(kSelector5) && !resources.selector5_footprint) {
    auto file = reader.read_file(request.sprite_archive);
    if (!file) return std::unexpected(text(assets::display_asset_error(file.error())));
    if (file->bytes.size() > kMaxMatchFileBytes)
      return std::unexpected(base::TextError(kMatchResourcesTooLarge));
    const SharedDirArchive archive =
        ZK_TRY(load_cached_dir_archive(resources.archive_cache, request.sprite_archive, file->bytes));
    // The view and the entry found in it refer to the archive's data. The shared archive above
    // must stay in scope until the footprint has been extracted.
    const formats::DirArchive view = formats::view_owned_dir_archive(*archive);
    const formats::DirEntry* masks_entry = formats::find_dir_entry(view, kMasksImagePath);
    if (masks_entry == nullptr) return std::unexpected(base::TextError(kMasksImageMissing));
    resources.selector5_footprint =
        ZK_TRY(masks::extract_mask_footprint(masks_entry->payload, kSelector5Rectangle, kSelector5Hotspot));
  }
  // Common sprites come first, then the strike's own, then its single water profile. Both later
  // groups are chosen by the same physical number.
  ZK_TRY(load_sprite_group(resources, reader, request.sprite_archive, kCommonStrikeSprites));
  ZK_TRY(load_sprite_group(resources, reader, request.sprite_archive, strike_sprite_group(strike.physical)));
  ZK_TRY(load_profile_group(resources, reader, request, landscape_bytes,
                            strike_profile_group(strike.physical), "Strike"));
  // Decided by the payload and not by the strike number, so any strike whose payload burns gets
  // the fire masks and the four petrol sprites.
  if (payload.burns()) {
    ZK_TRY(fire_masks.load_fire_masks(resources));
    ZK_TRY(load_sprite_group(resources, reader, request.sprite_archive, kNapalmFireSprites));
  }
  return {};
}

std::expected<void, base::TextError> ensure_cluster_landscape(MatchResources& resources,
                                                              preparation_reads::AssetFileReader& reader,
                                                              const MatchResourceRequest& request,
                                                              std::optional<base::Bytes> landscape_bytes,
                                                              MatchResourceParts& parts) {
  // Makes repeated calls cheap: once the landscape is set, nothing below runs again.
  if (resources.cluster_landscape) return {};
  // Takes the earlier outcome out of the resources, so it is used once. If it was an error, this
  // call returns it, and the next call finds the slot empty and loads the images itself.
  std::optional<ResourcePartOutcome> kept = std::exchange(resources.cluster_terrain, std::nullopt);
  SharedResourcePart images;
  if (kept) {
    // The outer optional says whether an outcome was kept, the inner result whether it succeeded.
    // The error is moved out because nothing else refers to it any more.
    if (!*kept) return std::unexpected(std::move(kept->error()));
    images = std::move(**kept);
  } else {
    // Same pattern as in water_archive_path: this vector owns bytes read here, while the view may
    // point at the caller's bytes instead.
    std::vector<std::uint8_t> read;
    base::Bytes bytes;
    if (landscape_bytes) {
      bytes = *landscape_bytes;
    } else {
      auto file = reader.read_file(request.landscape);
      if (!file) return std::unexpected(text(assets::display_asset_error(file.error())));
      read = std::move(file->bytes);
      bytes = read;
    }
    if (bytes.size() > kMaxMatchFileBytes) return std::unexpected(base::TextError(kClusterLandscapeTooLarge));
    const auto landscape = terrain::load_lnd_terrain(bytes);
    if (!landscape) return std::unexpected(text(landscape.error().message()));
    images = ZK_TRY(parts.load_theme_object_images(reader, *landscape, resources.archive_cache));
  }
  // Covers both ways of getting the images, the kept outcome and the fresh load, before the
  // pointer is followed on the next line.
  ZK_CHECK(images != nullptr, "Theme object images were made without a record.");
  ClusterLandscapeParts cluster = ZK_TRY(parts.cluster_landscape_of(*images));
  // Set after the last step that can fail. An error above therefore leaves the landscape unset,
  // and a later call tries again instead of returning early.
  resources.cluster_landscape = std::move(cluster.landscape);
  resources.prepared_terrain_palette = std::move(cluster.terrain_palette);
  // The match terrain keeps its own copy of the cluster layer: blasts and tools change it in place.
  if (cluster.layer != nullptr && resources.landscape.staged == nullptr) {
    // Runs when no staged terrain exists yet. One that is already there is left alone, since it
    // may carry changes made in place.
    resources.landscape.staged =
        std::make_unique<terrain_source::TerrainSource>(terrain_source::clone_terrain_source(*cluster.layer));
  }
  return {};
}

std::expected<void, base::TextError> load_special_weapon_resources(MatchResources& resources,
                                                                   preparation_reads::AssetFileReader& reader,
                                                                   const MatchResourceRequest& request,
                                                                   std::optional<base::Bytes> landscape_bytes,
                                                                   std::uint32_t slot) {
  const auto group = special_weapon_sprite_group(slot);
  if (group.empty()) return {};
  // The sprites come from the sprite archive and the profiles from the water archive, so both
  // files must be readable for slots 38 and 48 unless their sprites are already held.
  ZK_TRY(load_sprite_group(resources, reader, request.sprite_archive, group));
  ZK_TRY(load_profile_group(resources, reader, request, landscape_bytes, special_weapon_profile_group(slot),
                            "Special weapon"));
  // A successful load is not taken as proof that each sprite can be used. The lookup confirms it
  // here, so a problem shows at loading time with the slot and id. The id is printed in
  // hexadecimal: 472 appears as 0x1d8.
  for (const SpriteRequest& sprite : group) {
    const auto lookup = lookup_match_sprite(resources, sprite.id, 0);
    if (!lookup) {
      return std::unexpected(text(
          fmt::format("Special weapon {} resource {:#x}: {}", slot, sprite.id, lookup.error().message())));
    }
  }
  return {};
}

std::expected<void, base::TextError> load_placed_explosive_profile(MatchResources& resources,
                                                                   preparation_reads::AssetFileReader& reader,
                                                                   const MatchResourceRequest& request,
                                                                   std::optional<base::Bytes> landscape_bytes,
                                                                   std::uint32_t slot) {
  const auto group = placed_explosive_profile_group(slot);
  // A slot without profiles is a success, so callers can pass any slot without testing it first.
  if (group.empty()) return {};
  return load_profile_group(resources, reader, request, landscape_bytes, group, "Placed explosive");
}

// Takes the resources as const and loads nothing, so the action sprites must have been loaded
// before this call.
std::expected<void, base::TextError> check_placed_action_sprites(const MatchResources& resources,
                                                                 std::uint32_t slot) {
  const auto sprites = placed_action_sprites(slot);
  // Without this test an unknown slot would pass, because the loop below would have nothing to
  // look up.
  if (sprites.empty()) {
    return std::unexpected(text(fmt::format("The placed action resource profile {} is unsupported.", slot)));
  }
  // Stops at the first sprite that fails. For slot 17 the order is 217 and then 135, so a failed
  // lookup of the first is reported as resource 0xd9.
  for (const SpriteRequest& sprite : sprites) {
    const auto lookup = lookup_match_sprite(resources, sprite.id, 0);
    if (!lookup) {
      return std::unexpected(text(fmt::format("Placed weapon {} action resource {:#x}: {}", slot, sprite.id,
                                              lookup.error().message())));
    }
  }
  return {};
}

std::expected<void, base::TextError> load_put_away_sprites(MatchResources& resources,
                                                           preparation_reads::AssetFileReader& reader,
                                                           std::string_view sprite_archive) {
  // Collects the requests that are worth loading, so the archive is opened once for all of them,
  // or not at all.
  std::vector<SpriteRequest> needed;
  for (const SpriteRequest& request : kPutAwayRequests) {
    if (holds_match_sprite(resources, request.id)) continue;
    // A put-away sprite is wanted when at least one sprite that leads to it is held. For 342, any
    // of its four held ids is enough; with none of them held, it is skipped.
    const bool wanted = std::any_of(std::begin(kPutAway), std::end(kPutAway), [&](const PutAwayEntry& e) {
      return e.put_away == request.id && holds_match_sprite(resources, e.held);
    });
    if (wanted) needed.push_back(request);
  }
  // Leaves before the archive is read, so a call with nothing new to load cannot fail on the file.
  if (needed.empty()) return {};
  auto file = reader.read_file(sprite_archive);
  if (!file) return std::unexpected(text(assets::display_asset_error(file.error())));
  if (file->bytes.size() > kMaxMatchFileBytes)
    return std::unexpected(base::TextError(kMatchResourcesTooLarge));
  const SharedDirArchive archive =
      ZK_TRY(load_cached_dir_archive(resources.archive_cache, sprite_archive, file->bytes));
  const formats::DirArchive view = formats::view_owned_dir_archive(*archive);
  // Put-away sprites are optional: a path that the archive does not contain is dropped without an
  // error. Requests that remain can still fail while loading, and that error is returned.
  std::erase_if(needed,
                [&](const SpriteRequest& r) { return formats::find_dir_entry(view, r.path) == nullptr; });
  return load_requested_sprites(resources, *archive, needed);
}

// The id 100 is part of the fixed wording, and the lookup's own text follows it: "not found" gives
// "Nuclear selected action resource100: not found".
std::string nuclear_sprite_error(std::string_view lookup_error) {
  return fmt::format("Nuclear selected action resource100: {}", lookup_error);
}

}  // namespace zk::resources
