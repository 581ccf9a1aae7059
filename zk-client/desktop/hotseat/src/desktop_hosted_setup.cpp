// The desktop's local setup for the hosted room.
#include "zk/hotseat/desktop_hosted_setup.h"

#include <utility>

#include "zk/hotseat/default_local_setup.h"
#include "zk/hotseat/match_start.h"
#include "zk/setup_memory/setup_profile.h"
#include "zk/shell/desktop_state.h"

namespace zk::hotseat {
namespace {

// Byte 7 of the count bytes: a further match setting the local setup leaves at zero.
constexpr std::uint8_t kFurtherSetting = 0;

}  // namespace

// Replaces the landscape and its build request as a pair, because prepare_hosted_setup hands them
// on together. Changing one alone would join a request to another landscape's bytes.
void DesktopHostedSetup::keep_landscape(std::optional<multiplayer::KeptLandscape> landscape,
                                        std::optional<terrain::TerrainBuildRequest> request) {
  landscape_ = std::move(landscape);
  request_ = std::move(request);
}

// Gives the kept landscape only while its bytes are the same object the desktop has installed as
// user terrain, so one that has since been replaced is ignored. The result points into
// `landscape_` and must not be held across a later keep_landscape.
const multiplayer::KeptLandscape* DesktopHostedSetup::installed_landscape() const {
  // The null test is needed besides the comparison: without it, a kept landscape with no bytes
  // would match a desktop with no terrain installed.
  if (!landscape_ || landscape_->bytes == nullptr ||
      landscape_->bytes != desktop_.data().user_terrain().landscape)
    return nullptr;
  return &*landscape_;
}

const std::optional<std::vector<std::uint8_t>>& DesktopHostedSetup::game_configuration() const {
  return desktop_.setup_memory().imported_game_setup;
}

// The view borrows pointers into the desktop's and the flow's state and lives only for this call.
// Unlike prepare_hosted_setup, this creates no default setup and starts no trial match.
multiplayer::RoomSetupSnapshot DesktopHostedSetup::current_room_setup() const {
  const LocalMatchSettings& settings = flow_.state().settings;
  multiplayer::LocalSetupView view;
  view.draft = &desktop_.shell().app->setup_draft();
  view.landscape_text = settings.landscape_path;
  view.sprite_archive_text = settings.tumbet_archive_path;
  view.game_configuration = &game_configuration();
  view.chosen_landscape_path = settings.landscape_path;
  view.landscape = installed_landscape();
  view.counts = setup_count_bytes(settings, kFurtherSetting);
  return multiplayer::current_room_setup(view);
}

std::expected<multiplayer::PreparedHostSetup, std::string> DesktopHostedSetup::prepare_hosted_setup() {
  HotseatState& hotseat = flow_.state();
  // A player who never prepared a local setup hosts the default one.
  if (!local_setup_ready(desktop_.shell())) {
    if (auto created = create_default_local_setup(desktop_, hotseat.settings, pool_teams_); !created)
      return std::unexpected(std::move(created.error()));
  }
  const std::vector<std::string> guarded = seed_protected_folders(desktop_);
  std::optional<shell::PreparedLandscapeView> prepared;
  // Being installed is not enough: the landscape's source must also be the path the settings name
  // now. Otherwise no prepared view is passed on, and the setup is built with only the landscape
  // text from the settings.
  const multiplayer::KeptLandscape* landscape = installed_landscape();
  if (landscape != nullptr && landscape->source_path &&
      multiplayer::same_game_path(*landscape->source_path, hotseat.settings.landscape_path))
    prepared = shell::PreparedLandscapeView{request_ ? &*request_ : nullptr, *landscape->bytes};

  // These inputs point at locals such as `prepared` and at the flow's state, so they are used only
  // within this call.
  HostedSetupInputs inputs;
  inputs.shell = &desktop_.shell();
  inputs.store = desktop_.data().asset_store();
  inputs.settings = &hotseat.settings;
  inputs.further_setting = kFurtherSetting;
  inputs.game_configuration = &game_configuration();
  inputs.landscape = prepared ? &*prepared : nullptr;
  // Passed as a pointer to the flow's own seed store, because a successful trial advances the seed
  // held there.
  inputs.seed = &hotseat.seed;
  inputs.protected_folders = guarded;
  auto hosted = prepare_hosted_setup_match(inputs, {rebuild_, terrain_});
  if (!hosted) return std::unexpected(std::move(hosted.error()));
  multiplayer::PreparedHostSetup result{std::move(hosted->setup), {}};
  result.teams.assign(hosted->teams.begin(), hosted->teams.end());
  return result;
}

}  // namespace zk::hotseat
