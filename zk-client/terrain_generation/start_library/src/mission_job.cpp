// The mission job's steps, in the order the bundle is read, parsed and prepared.
#include "zk/start_library/mission_job.h"

#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/base/byte_text.h"
#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/data_source/terrain_job_frame.h"
#include "zk/start_library/start_library.h"
#include "zk/terrain/landscape_writer.h"
#include "zk/terrain/terrain_cancel.h"

namespace zk::start_library {
namespace {

// Prepares one mission in a single forward pass: the bundle is read and parsed, the descriptor put
// to the caller's profile check, the landscape's names and numbers resolved against the store, and
// the terrain built from them. The first failure ends the pass and its sentence becomes the
// result, so no partial mission is returned. The job's flag is handed to the slow steps and also
// read directly between stages. On success the parsed members, the terrain and the store are
// gathered in one shared box.
constexpr std::size_t kDescriptor = 0;
constexpr std::size_t kOptions = 1;
constexpr std::size_t kWeapons = 2;
constexpr std::size_t kTeams = 3;
constexpr std::size_t kLandscape = 4;

std::string cancelled_text() {
  return std::string(data_source::kLoadingCancelled);
}

}  // namespace

std::expected<data_source::DataJobMessage, std::string> prepare_original_mission(
    std::shared_ptr<const assets::AssetStore> store, std::uint64_t request, std::uint8_t mission,
    const data_source::DataJobContext& context, const DescriptorProfileCheck& profile_check) {
  // A null store or an empty check is a broken precondition, not one of the failures reported
  // through the return value.
  ZK_CHECK(store != nullptr && profile_check != nullptr, "a mission is prepared from an opened folder");
  const std::atomic<bool>* flag = context.cancel.get();
  if (context.cancelled()) return std::unexpected(cancelled_text());
  auto bundle = read_mission_bundle(*store, mission, flag);
  if (!bundle) return std::unexpected(std::move(bundle).error());
  const auto& members = bundle->members;

  // The result needs its own copy of the text, because the bundle's bytes are gone when this
  // function returns.
  std::string descriptor_text(members[kDescriptor].begin(), members[kDescriptor].end());
  auto descriptor = formats::parse_mission_option_text(base::Bytes(members[kDescriptor]));
  if (!descriptor)
    return std::unexpected(format_mission_member_error(mission, kDescriptor, descriptor.error().message()));
  auto options = formats::read_option_scheme(base::Bytes(members[kOptions]));
  if (!options)
    return std::unexpected(format_mission_member_error(mission, kOptions, options.error().message()));
  auto weapons = formats::copy_weapon_scheme(base::Bytes(members[kWeapons]));
  if (!weapons)
    return std::unexpected(format_mission_member_error(mission, kWeapons, weapons.error().message()));
  auto teams = formats::retain_team_pool(base::Bytes(members[kTeams]));
  if (!teams) return std::unexpected(format_mission_teams_error(mission, teams.error().message()));
  auto landscape = formats::decode_mission_lev(base::Bytes(members[kLandscape]), true);
  if (!landscape)
    return std::unexpected(format_mission_member_error(mission, kLandscape, landscape.error().message()));
  // The parsers take no flag, so a stop raised while they ran is noticed here.
  if (context.cancelled()) return std::unexpected(cancelled_text());

  // Runs after all five members have parsed, so a broken member is reported ahead of an
  // unsupported profile, and before the costlier catalogue and terrain work.
  if (auto profile = profile_check(*descriptor); !profile) return std::unexpected(std::move(profile).error());
  // The record is last used before the landscape is moved into the box, so whatever it views stays
  // in place while it is read.
  const formats::LegacyTerrainRecord record = formats::validate_mission_payload(*landscape);
  if (context.cancelled()) return std::unexpected(cancelled_text());

  auto names = build_catalogue_name_lists(*store, flag);
  if (!names) return std::unexpected(std::move(names).error());
  const auto text_of = [](base::Bytes bytes) { return std::string(base::bytes_text(bytes)); };
  // Slot 3 of the record names the level theme and slot 4 the water colour. Each lookup yields a
  // folder, which is what the build request takes.
  auto theme = resolve_catalogue_name(names->level_themes, text_of(record.names[3]));
  if (!theme) return std::unexpected(std::move(theme).error());
  auto water = resolve_catalogue_name(names->water_colours, text_of(record.names[4]));
  if (!water) return std::unexpected(std::move(water).error());
  if (auto checked = terrain::check_terrain_resource_names(*theme, *water); !checked)
    return std::unexpected(checked.error().message());
  auto numbers = check_starting_terrain_numbers(record);
  if (!numbers) return std::unexpected(std::move(numbers).error());

  // Stays null unless the record embeds a mask, and that null later selects the kind of build.
  std::shared_ptr<const terrain::OneBitPlane> drawing;
  if (const auto* mask = std::get_if<formats::EmbeddedMask>(&record.graphic)) {
    // Reverses the bits of each byte: 0xC0, the two leftmost pixels, becomes 0x03.
    auto plane = convert_frontend_terrain_graphic(mask->width, mask->height, mask->packed, flag);
    if (!plane) return std::unexpected(std::move(plane).error());
    drawing = std::make_shared<const terrain::OneBitPlane>(std::move(*plane));
  }
  if (context.cancelled()) return std::unexpected(cancelled_text());

  terrain::TerrainBuildRequest build;
  build.theme = *theme;
  build.water = *water;
  // Must be set before the drawing is moved into the request below; after the move the pointer is
  // null and the kind would come out as 0.
  build.kind = drawing != nullptr ? 1 : 0;
  build.precision_bits = terrain::kTerrainPrecisionBits;
  build.shape_seed = numbers->shape_seed;
  build.decoration_seed = numbers->decoration_seed;
  build.roughness_short = numbers->roughness_short;
  build.roughness_long = numbers->roughness_long;
  build.object_amount = numbers->object_amount;
  // The cavern flag sets the top border as well as bit 0 of the shape seed, so a cavern with seed
  // 0x1E240 builds from 0x1E241.
  build.top_border = numbers->cavern;
  build.request_tag = request;
  build.drawing = std::move(drawing);
  // The token's own flag is left alone; linking the job's flag lets the build stop at its own
  // check points.
  terrain::TerrainCancelToken token;
  token.job_flag = flag;
  auto built = terrain::build_terrain(*store, std::move(build), token);
  if (!built) return std::unexpected(built.error().message());
  if (context.cancelled()) return std::unexpected(cancelled_text());

  // The descriptor is copied while its text still refers to the bundle. It is repointed only once
  // the box exists, since moving a string can change where its characters lie.
  auto prepared = std::make_shared<PreparedMission>(PreparedMission{
      .options = std::move(*options),
      .teams = std::move(*teams),
      .landscape = std::move(*landscape),
      .descriptor_text = std::move(descriptor_text),
      .descriptor = *descriptor,
      .weapons = std::move(*weapons),
      .bundle_digest = bundle->digest,
      .mission = mission,
      .terrain = std::move(*built),
      .store = std::move(store),
  });
  // The descriptor reads its own text, which the box holds from now on.
  prepared->descriptor.text = prepared->descriptor_text;
  // The request number returns as the token and is also the terrain's request tag, so 17 appears
  // in both.
  return data_source::MissionPrepared{.mission = mission, .token = request, .resources = std::move(prepared)};
}

}  // namespace zk::start_library
