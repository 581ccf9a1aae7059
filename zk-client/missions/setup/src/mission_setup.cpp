// Building the two-team mission setup through the shell's own transitions.
#include "zk/mission_setup/mission_setup.h"

#include "zk/base/crash.h"
#include "zk/formats/team_record.h"
#include "zk/shell/app_model.h"
#include "zk/shell/team_pool_service.h"

namespace zk::mission_setup {

// A mission's prepared files and a chosen human team become a ready two-team setup, or a sentence
// saying why not. The teams, descriptor and options are checked first, before the shell is copied;
// the copy is then walked to the setup page and given the team pool, options, weapons and seed.
// The first failure returns at once and the caller's shell stays on its page. The checks at the
// end of the file judge whether a start may be tried at all; they do not look into the mission's
// bytes.
std::expected<MissionSetup, std::string> build_mission_setup(const PreparedMissionSources& prepared,
                                                             const shell::ShellState& shell,
                                                             const TeamRecord& human,
                                                             const shell::TeamPoolService& pools) {
  if (auto checked = check_mission_human_team(human); !checked)
    return std::unexpected(std::move(checked).error());
  auto computer = mission_computer_team(prepared.team_pool);
  if (!computer) return std::unexpected(std::move(computer).error());
  auto descriptor = check_mission_descriptor(prepared.descriptor);
  if (!descriptor) return std::unexpected(std::move(descriptor).error());
  auto options = build_mission_options(*descriptor, prepared.option_file);
  if (!options) return std::unexpected(std::move(options).error());
  const std::vector<std::uint8_t> pool_bytes = two_team_pool(human, *computer);
  auto pool = formats::retain_team_pool(pool_bytes);
  if (!pool) return std::unexpected(pool.error().message());

  // The transitions below change this copy, so a refusal halfway through just drops it.
  shell::ShellState copy = shell;
  const auto refused = [](const shell::AppError& error) {
    return std::unexpected(shell::app_error_text(error));
  };
  // The route depends on the page: Home takes two steps, through Play; Play takes one; Results
  // steps back; Setup is already there. Other pages are refused.
  switch (copy.page) {
    case shell::ShellPage::Home:
      if (auto moved = shell::open_home_destination(copy, shell::kHomePlay); !moved)
        return refused(moved.error());
      if (auto moved = shell::open_local_hotseat_setup(copy); !moved) return refused(moved.error());
      break;
    case shell::ShellPage::Play:
      if (auto moved = shell::open_local_hotseat_setup(copy); !moved) return refused(moved.error());
      break;
    case shell::ShellPage::Results:
      if (auto moved = shell::shell_back(copy); !moved) return refused(moved.error());
      break;
    case shell::ShellPage::Setup:
      break;
    default:
      return std::unexpected(std::string(kWrongPageText));
  }
  // Slots 0 and 1 name the human and the computer record in the order two_team_pool wrote them; -1
  // leaves a slot unused.
  if (auto applied =
          shell::apply_team_pool_to_setup(copy, pools, *pool, shell::PoolSlots{0, 1, -1, -1, -1, -1});
      !applied)
    return std::unexpected(std::move(applied).error());
  if (auto applied = shell::apply_options_file_to_setup(copy, *options); !applied)
    return std::unexpected(std::move(applied).error());
  if (auto applied = shell::apply_weapons_file_to_setup(copy, prepared.weapon_scheme); !applied)
    return std::unexpected(std::move(applied).error());
  if (auto applied = shell::set_setup_seed(copy, mission_seed_text(prepared.mission)); !applied)
    return std::unexpected(std::move(applied).error());
  // The human record went in first, so the front team supplies the id kept as human_team_id.
  const auto& teams = copy.app->setup_draft().teams;
  // The pool was applied with two selected records; a setup without them is a bug of the shell.
  ZK_CHECK(!teams.empty(), "mission setup has its teams");
  MissionSetup setup{std::move(copy), *descriptor, teams.front().team_id.value, prepared.mission,
                     mission_tumbet_counts(*descriptor)};
  return setup;
}

// The order decides the sentence when several things are wrong: an unsaved outcome without a
// prepared mission reports the saving.
std::expected<void, std::string> check_mission_start(const MissionStartFacts& facts) {
  if (facts.job_running || facts.outcome_pending) return std::unexpected(std::string(kFinishSavingText));
  // This must stay ahead of the next two checks, which read through the pointer.
  if (facts.prepared == nullptr) return std::unexpected(std::string(kPrepareFirstText));
  if (facts.prepared->mission != facts.selected) return std::unexpected(std::string(kChoiceChangedText));
  // The stores are compared by pointer, not by content, so a folder loaded again needs a new
  // preparation. The null test comes first because two absent stores would otherwise count as
  // equal.
  if (facts.game_data == nullptr || facts.game_data != facts.prepared->game_data)
    return std::unexpected(std::string(kFolderChangedText));
  if (!facts.human_team) return std::unexpected(std::string(kChooseHumanTeamText));
  return {};
}

}  // namespace zk::mission_setup
