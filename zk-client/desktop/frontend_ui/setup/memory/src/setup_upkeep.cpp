// The setup page's upkeep in its order of steps.
#include "zk/setup_memory/setup_upkeep.h"

#include <utility>

#include "zk/base/sentence.h"
#include "zk/data_source/result_pump.h"

namespace zk::setup_memory {
namespace {

// Carries out one frame of the upkeep through small steps that share the request flags and texts
// in `SetupUpkeepFields`. A step that takes up a request clears it before acting, so that the
// request runs once even when it fails. While a match preparation runs, the team request, the
// notices and the fresh landscape wait with their flags untouched. The team request comes first
// because the page is asked for again after it, and the remaining steps run only if that is still
// Setup.
bool same_optional_folder(const std::optional<std::string>& a, const std::optional<std::string>& b) {
  if (a.has_value() != b.has_value()) return false;
  return !a || data_source::same_folder(*a, *b);
}

// The team-editor request another page left: carried out only when it still answers what the user
// sees (same store, folder, generation and team pool, on the setup page, with the library ready);
// a busy library settles the request with its message instead.
void take_pending_team_request(SetupUpkeepFields& fields, SetupUpkeepServices& services) {
  if (!fields.pending_team_request || services.match_preparation_running()) return;
  // Remembered before the reset below, since the later test must still know that the library was
  // busy. `Finished` counts as busy just as `Loading` does.
  const bool library_idle = fields.team_library_operation == TeamLibraryOperation::Idle;
  if (!library_idle) {
    fields.team_library_operation = TeamLibraryOperation::Idle;
    fields.team_request_message =
        base::end_sentence(fields.status_line) + std::string(kExistingTeamsRetained);
  }
  // Taken out before any of the returns below, so that a refused or outdated request is not tried
  // again on the next frame.
  const PendingTeamRequest request = *std::exchange(fields.pending_team_request, std::nullopt);
  if (!library_idle || !fields.team_request_ready) {
    fields.status_line = fields.team_request_message;
    return;
  }
  // The null test matters by itself: a request without a store would otherwise equal a desktop
  // without open game data.
  const bool current = request.store != nullptr && request.store.get() == services.game_data_store() &&
                       services.on_setup_page() &&
                       same_optional_folder(request.folder, services.game_data_folder()) &&
                       request.generation == services.game_data_generation() &&
                       request.team_pool == services.setup_team_pool();
  // An outdated request is dropped without a message.
  if (!current) return;
  if (std::optional<std::string> message = services.edit_setup_team(request)) fields.status_line = *message;
}

// `flag` indexes the two notice requests and must be 0 or 1.
void copy_status_into_notice(SetupUpkeepFields& fields, const SetupUpkeepServices& services,
                             std::size_t flag) {
  if (!fields.notice_from_status[flag] || services.match_preparation_running()) return;
  fields.notice_from_status[flag] = false;
  fields.setup_notice = fields.status_line;
}

// The request is cleared only when every condition holds, so a waiting quick game merely delays
// it. A failure of the clock or of the preparation goes into the notice and is not retried; only a
// successful start marks an outcome as pending.
void prepare_fresh_landscape(SetupUpkeepFields& fields, SetupUpkeepServices& services) {
  if (!fields.fresh_landscape_requested || !services.on_setup_page() ||
      services.match_preparation_running() || fields.quick_game_request != kNoQuickGame)
    return;
  fields.fresh_landscape_requested = false;
  const std::expected<std::uint32_t, std::string> seed = services.frontend_clock_seconds();
  if (!seed) {
    fields.setup_notice = seed.error();
    return;
  }
  const std::expected<void, std::string> prepared = services.prepare_last_landscape(*seed);
  if (!prepared) {
    fields.setup_notice = prepared.error();
    return;
  }
  fields.setup_outcome_pending = true;
}

// The load is started at most once while `bank_library_load_attempted` stays set; later frames
// only ask whether it has settled. The second question after the start catches a load that settles
// at once, which would otherwise be reported a frame late.
std::uint8_t settle_bank_library(SetupUpkeepFields& fields, SetupUpkeepServices& services) {
  services.finish_bank_editing();
  if (services.bank_library_settled()) return kBankLibrarySettled;
  if (fields.bank_library_load_attempted || services.match_preparation_running()) return kBankLibraryPending;
  fields.bank_library_load_attempted = true;
  services.start_bank_library_load();
  return services.bank_library_settled() ? kBankLibrarySettled : kBankLibraryPending;
}

void refresh_scene_preview(SetupUpkeepFields& fields, SetupUpkeepServices& services) {
  if (services.scene_preview_loaded() || services.match_preparation_running() ||
      services.game_data_store() == nullptr)
    return;
  std::optional<std::vector<std::uint8_t>> source = services.setup_terrain_source();
  // A source already sent is not sent again, so a failed load is not repeated on every frame; a
  // changed path starts a new one.
  if (!source || source == fields.previewed_terrain_source) return;
  fields.previewed_terrain_source = std::move(source);
  services.start_scene_preview_load();
}

}  // namespace

std::uint8_t restore_last_battle_setup(SetupUpkeepFields& fields, SetupUpkeepServices& services,
                                       bool from_root_frame) {
  take_pending_team_request(fields, services);
  copy_status_into_notice(fields, services, 0);
  if (!services.on_setup_page()) return kNotOnSetupPage;
  copy_status_into_notice(fields, services, 1);
  services.refresh_scheme_lists();
  services.restore_and_apply_selections(from_root_frame);
  // The request is taken before the load runs, so that it runs once; the load sets it again when it
  // must wait.
  if (std::exchange(fields.default_weapons_requested, false)) services.load_default_weapons();
  prepare_fresh_landscape(fields, services);
  // Kept in a local because the scene preview must still have its turn before the return.
  const std::uint8_t settled = settle_bank_library(fields, services);
  refresh_scene_preview(fields, services);
  return settled;
}

}  // namespace zk::setup_memory
