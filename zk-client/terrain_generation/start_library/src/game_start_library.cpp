// The chooser's start library services over this library's own operations.
#include "zk/start_library/game_start_library.h"

#include <utility>

#include "zk/base/bytes.h"
#include "zk/base/try.h"
#include "zk/formats/mission_lev.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/start_library/start_library.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::start_library {
namespace {

// Puts the start library's free functions behind the chooser's service interface: string errors
// are rewrapped as text errors, and results are carried over into the chooser's own types. The
// calls that take a token poll it before and after the work and hand one atomic flag down for the
// checks in between. Parsing a mission's members is the exception, composed here directly from the
// format readers. The methods are const and share no state, so they need no order beyond passing
// one call's result to the next.
constexpr std::size_t kDescriptorMember = 0;
// These positions must follow kMissionMemberTable, because the same index picks the bytes and the
// subject of the error: 2 is both MISSION.WEP and "weapons".
constexpr std::size_t kOptionsMember = 1;
constexpr std::size_t kWeaponsMember = 2;
constexpr std::size_t kTeamsMember = 3;
constexpr std::size_t kLandscapeMember = 4;

// The flag the start library reads while it works: the data job's when the token runs in one.
const std::atomic<bool>* flag_of(terrain::TerrainCancelToken* token) {
  // A null token means the caller cannot cancel; the null flag passes that on.
  if (token == nullptr) return nullptr;
  // Only one flag can be handed down, so inside a job the token's own flag goes unread during the
  // work. The polls around each call cover it. The pointer is borrowed, so the token must outlive
  // the call.
  return token->job_flag != nullptr ? token->job_flag : &token->cancel;
}

// Changes only the error type and moves the value through, so that ZK_TRY can pass the failure on
// from methods that return a TextError.
template <typename T>
std::expected<T, base::TextError> text_result(std::expected<T, std::string> result) {
  if (!result) return std::unexpected(base::TextError(std::move(result).error()));
  return std::move(*result);
}

// The library function takes a vector, so the span is copied. This compiles only while
// chooser::CatalogueName is the same type as the library's pair of strings.
std::vector<chooser::CatalogueName> names_of(std::span<const chooser::CatalogueName> list) {
  return {list.begin(), list.end()};
}

}  // namespace

std::expected<chooser::MissionBundle, base::TextError> GameStartLibrary::read_mission_bundle(
    const assets::AssetStore& store, std::uint8_t mission, terrain::TerrainCancelToken* token) const {
  ZK_TRY(terrain::ensure_not_cancelled(token));
  // The namespace qualifier is required: inside this class the bare name finds the member
  // function, which hides the free one.
  MissionBundle read =
      ZK_TRY(text_result(start_library::read_mission_bundle(store, mission, flag_of(token))));
  // A stop that reached only the token during the read is caught here, before a bundle is handed
  // out.
  ZK_TRY(terrain::ensure_not_cancelled(token));
  chooser::MissionBundle bundle;
  bundle.members = std::move(read.members);
  bundle.digest = read.digest;
  return bundle;
}

std::expected<chooser::MissionLandscape, base::TextError> GameStartLibrary::parse_mission_members(
    const chooser::MissionBundle& bundle, std::uint8_t mission) const {
  const auto& members = bundle.members;
  const auto member_error = [mission](std::size_t index, std::string text) {
    return std::unexpected(base::TextError(format_mission_member_error(mission, index, text)));
  };
  // Every member is parsed, in the bundle's order, so that a mission that cannot be played is
  // refused for its first broken member even when only its landscape is wanted.
  if (auto descriptor = formats::parse_mission_option_text(base::Bytes(members[kDescriptorMember]));
      !descriptor)
    return member_error(kDescriptorMember, descriptor.error().message());
  if (auto options = formats::read_option_scheme(base::Bytes(members[kOptionsMember])); !options)
    return member_error(kOptionsMember, options.error().message());
  if (auto weapons = formats::copy_weapon_scheme(base::Bytes(members[kWeaponsMember])); !weapons)
    return member_error(kWeaponsMember, weapons.error().message());
  // Teams have their own formatter, which takes no index; for mission 7 the sentence starts
  // "Mission 7 teams: ".
  if (auto teams = formats::retain_team_pool(base::Bytes(members[kTeamsMember])); !teams)
    return std::unexpected(base::TextError(format_mission_teams_error(mission, teams.error().message())));
  auto lev = formats::decode_mission_lev(base::Bytes(members[kLandscapeMember]), true);
  if (!lev) return member_error(kLandscapeMember, lev.error().message());
  chooser::MissionLandscape landscape;
  landscape.payload = std::move(lev->payload);
  // The record views the payload the landscape now owns.
  auto record = formats::read_level_payload(base::Bytes(landscape.payload));
  // A payload that decodes but does not read as a level is reported under the same "landscape"
  // subject as a failed decode.
  if (!record) return member_error(kLandscapeMember, record.error().message());
  landscape.record = *record;
  return landscape;
}

std::expected<chooser::CatalogueNameLists, base::TextError> GameStartLibrary::build_catalogue_name_lists(
    const assets::AssetStore& store, terrain::TerrainCancelToken* token) const {
  ZK_TRY(terrain::ensure_not_cancelled(token));
  CatalogueNameLists lists =
      ZK_TRY(text_result(start_library::build_catalogue_name_lists(store, flag_of(token))));
  ZK_TRY(terrain::ensure_not_cancelled(token));
  // Both lists keep their order, with each alias still behind its entry.
  return chooser::CatalogueNameLists{.themes = std::move(lists.level_themes),
                                     .waters = std::move(lists.water_colours)};
}

std::expected<std::string, base::TextError> GameStartLibrary::resolve_catalogue_name(
    std::span<const chooser::CatalogueName> list, std::string_view name) const {
  return text_result(start_library::resolve_catalogue_name(names_of(list), name));
}

std::expected<chooser::StartingTerrainNumbers, base::TextError>
GameStartLibrary::check_starting_terrain_numbers(const formats::LegacyTerrainRecord& record) const {
  // Bit 0 of the seed arrives already replaced by the cavern flag: without a cavern, 0x1E241 comes
  // back as 0x1E240.
  const StartingTerrainNumbers numbers =
      ZK_TRY(text_result(start_library::check_starting_terrain_numbers(record)));
  return chooser::StartingTerrainNumbers{.cavern = numbers.cavern,
                                         .shape_seed = numbers.shape_seed,
                                         .decoration_seed = numbers.decoration_seed,
                                         .roughness_short = numbers.roughness_short,
                                         .roughness_long = numbers.roughness_long,
                                         .object_amount = numbers.object_amount};
}

std::expected<terrain::OneBitPlane, base::TextError> GameStartLibrary::convert_frontend_terrain_graphic(
    std::uint16_t width, std::uint16_t height, std::span<const std::uint8_t> rows,
    terrain::TerrainCancelToken* token) const {
  ZK_TRY(terrain::ensure_not_cancelled(token));
  // The flag is read before each row, so a large drawing can stop partway; the partial plane is
  // then dropped.
  terrain::OneBitPlane plane = ZK_TRY(
      text_result(start_library::convert_frontend_terrain_graphic(width, height, rows, flag_of(token))));
  ZK_TRY(terrain::ensure_not_cancelled(token));
  return plane;
}

}  // namespace zk::start_library
