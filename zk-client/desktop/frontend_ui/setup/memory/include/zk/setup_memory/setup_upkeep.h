// The setup page's upkeep, run every frame before the page is drawn: the team-editor request that
// another page left, the notices copied from the status line, the refresh of the supplied scheme
// lists, the restoration of the last battle setup with the selections and the landscape it leaves
// pending, the default weapons, a fresh landscape, the sound-bank library and the scene preview.
// The routine owns the order of these steps and their conditions; what each step does to the
// desktop is done by the services, so that the setup page, the modern play page and the tests share
// one routine.
#pragma once

#include <array>
#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/team_library/team_library.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::setup_memory {

// What `restore_last_battle_setup` returns.
inline constexpr std::uint8_t kBankLibraryPending = 0;
inline constexpr std::uint8_t kBankLibrarySettled = 1;
inline constexpr std::uint8_t kNotOnSetupPage = 2;
inline constexpr std::uint8_t kNoQuickGame = 255;
using team_library::kExistingTeamsRetained;

// A request to edit one setup team in the team editor, with what it was made under: the game-data
// store, its generation and folder, and a copy of the setup's team pool at the time.
struct PendingTeamRequest {
  std::uint8_t editor_mode = 0;
  std::uint64_t pool_index = 0;
  std::shared_ptr<const assets::AssetStore> store;
  std::uint64_t generation = 0;
  std::optional<std::string> folder;
  std::vector<std::uint8_t> team_pool;
};

enum class TeamLibraryOperation : std::uint8_t { Idle, Loading, Finished };

// The desktop's fields that the upkeep reads and writes.
struct SetupUpkeepFields {
  std::optional<PendingTeamRequest> pending_team_request;
  TeamLibraryOperation team_library_operation = TeamLibraryOperation::Idle;
  std::string team_request_message;
  bool team_request_ready = false;
  // Copy the status line into the setup notice once no preparation runs: the first on any page,
  // the second only on the setup page.
  std::array<bool, 2> notice_from_status{};
  std::string setup_notice;
  std::string status_line;
  bool default_weapons_requested = false;
  bool fresh_landscape_requested = false;
  std::uint8_t quick_game_request = kNoQuickGame;
  // A landscape preparation was started from here; the root frame moves its final status line into
  // the setup notice.
  bool setup_outcome_pending = false;
  bool bank_library_load_attempted = false;
  // The terrain source last sent to the scene preview.
  std::optional<std::vector<std::uint8_t>> previewed_terrain_source;
};

// What the upkeep asks of the desktop and of the services of libraries it may not include.
class SetupUpkeepServices {
 public:
  SetupUpkeepServices() = default;
  SetupUpkeepServices(const SetupUpkeepServices&) = delete;
  SetupUpkeepServices& operator=(const SetupUpkeepServices&) = delete;
  virtual ~SetupUpkeepServices() = default;

  [[nodiscard]] virtual bool match_preparation_running() const = 0;
  [[nodiscard]] virtual bool on_setup_page() const = 0;
  // The open game data: its store (none without a folder), generation and folder path.
  [[nodiscard]] virtual const assets::AssetStore* game_data_store() const = 0;
  [[nodiscard]] virtual std::uint64_t game_data_generation() const = 0;
  [[nodiscard]] virtual std::optional<std::string> game_data_folder() const = 0;
  // The setup's team pool bytes (empty without a pool).
  [[nodiscard]] virtual std::vector<std::uint8_t> setup_team_pool() const = 0;
  // Opens the team editor on the request's team; a refusal sentence otherwise.
  [[nodiscard]] virtual std::optional<std::string> edit_setup_team(const PendingTeamRequest& request) = 0;
  virtual void refresh_scheme_lists() = 0;
  // The steps between the scheme lists and the default weapons: the options window, the computer
  // quick game, the once-per-run restoration of the saved setup, the Workshop selections, the
  // pending landscape and the autosave.
  virtual void restore_and_apply_selections(bool from_root_frame) = 0;
  virtual void load_default_weapons() = 0;
  [[nodiscard]] virtual std::expected<std::uint32_t, std::string> frontend_clock_seconds() = 0;
  // The terrain editor's preparation of a landscape from `seed`.
  [[nodiscard]] virtual std::expected<void, std::string> prepare_last_landscape(std::uint32_t seed) = 0;
  virtual void finish_bank_editing() = 0;
  [[nodiscard]] virtual bool bank_library_settled() const = 0;
  virtual void start_bank_library_load() = 0;
  [[nodiscard]] virtual bool scene_preview_loaded() const = 0;
  // The setup's terrain source path, when it has one.
  [[nodiscard]] virtual std::optional<std::vector<std::uint8_t>> setup_terrain_source() const = 0;
  virtual void start_scene_preview_load() = 0;
};

// One frame of the upkeep. `kNotOnSetupPage` when the page is not (or after the team request no
// longer) the setup page; otherwise `kBankLibrarySettled` once the sound-bank library has loaded or
// its load could not start, and `kBankLibraryPending` while it loads.
[[nodiscard]] std::uint8_t restore_last_battle_setup(SetupUpkeepFields& fields, SetupUpkeepServices& services,
                                                     bool from_root_frame);

}  // namespace zk::setup_memory
