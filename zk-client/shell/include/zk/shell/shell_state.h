// The shell's page state and local match setup. Pages never write these fields themselves: every
// change goes through a named transition, which checks the page it is allowed on and either makes its
// whole change or refuses. Navigation transitions refuse with the application model's `AppError`;
// transitions that take what the user typed refuse with a sentence.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/formats/game_config.h"
#include "zk/formats/option_scheme.h"
#include "zk/formats/team_record.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/shell/app_model.h"
#include "zk/shell/team_pool_service.h"

namespace zk::shell {

// The page of the shell; the editor pages 10 and 11 carry an editor kind as their sub-page.
enum class ShellPage : std::uint8_t {
  Home = 0,
  Play = 1,
  Setup = 2,
  SetupPreview = 3,
  Match = 4,
  Results = 5,
  Multiplayer = 6,
  Library = 7,
  LibraryViewer = 8,
  Settings = 9,
  SetupEditor = 10,
  LibraryEditor = 11,
};

// The destinations of the Home page. A destination is a whole byte: values past Settings open Play
// and are still recorded as given, so the field that remembers the last one holds any byte (a
// destination such as 7 is remembered as 7, not squeezed into 0 to 3).
inline constexpr std::uint8_t kHomePlay = 0;
inline constexpr std::uint8_t kHomeMultiplayer = 1;
inline constexpr std::uint8_t kHomeLibrary = 2;
inline constexpr std::uint8_t kHomeSettings = 3;

inline constexpr std::size_t kMaxSeedTextChars = 32;
inline constexpr std::size_t kMaxSetupNotesChars = 512;
inline constexpr std::string_view kSeedRefusal =
    "Enter a decimal seed from 0 through 4294967295, or leave it blank.";
inline constexpr std::string_view kSeedOffSetup = "Open local hotseat setup to edit its seed.";
inline constexpr std::string_view kImportOffSetup =
    "Open local hotseat setup to import selections. Previous setup retained.";
inline constexpr std::string_view kStartOffSetup = "Open local hotseat setup to start a match.";
inline constexpr std::string_view kNoTeamPool = "Import a team pool first";
inline constexpr std::string_view kRestoreOffSetup = "Return to Setup before restoring previous selections.";
inline constexpr std::string_view kRestoreHomeOffSetup =
    "Return to Setup before restoring the Home frontend.";
inline constexpr std::string_view kGameConfigurationRefused = "invalid or unsupported GAME configuration: ";
inline constexpr std::size_t kInventoryBytes = 49;
inline constexpr std::uint8_t kUnlimitedStock = 255;
// Where a GAME configuration keeps what the setup takes from it.
inline constexpr std::size_t kGameSeedOffset = 3160;
inline constexpr std::size_t kGameFallbackOffset = 2716;
inline constexpr std::size_t kGameInventoryOffset = 1147;
inline constexpr std::size_t kGameInventoryStride = 264;
// The projection marker's value while no options projection has been made.
inline constexpr std::uint8_t kNoOptionsProjection = 2;
// The value the options projection uses where the options file's word 8 is zero, until a GAME
// configuration gives its own.
inline constexpr std::uint8_t kDefaultOptionsFallback = 96;

// The application model of a shell state: copying the handle copies the model.
class AppModelHandle {
 public:
  explicit AppModelHandle(std::unique_ptr<AppModel> model) : model_(std::move(model)) {}
  AppModelHandle(const AppModelHandle& other) : model_(other.model_ ? other.model_->clone() : nullptr) {}
  AppModelHandle& operator=(const AppModelHandle& other) {
    if (this != &other) model_ = other.model_ ? other.model_->clone() : nullptr;
    return *this;
  }
  AppModelHandle(AppModelHandle&&) noexcept = default;
  AppModelHandle& operator=(AppModelHandle&&) noexcept = default;
  ~AppModelHandle() = default;

  // A const shell state gives a const model: its transitions need the state itself.
  [[nodiscard]] AppModel* operator->() { return model_.get(); }
  [[nodiscard]] const AppModel* operator->() const { return model_.get(); }
  [[nodiscard]] AppModel& operator*() { return *model_; }
  [[nodiscard]] const AppModel& operator*() const { return *model_; }

 private:
  std::unique_ptr<AppModel> model_;
};

// A plain value: copying it copies the application model too, so a transition can prepare a change
// on a copy and install it only when every step succeeded, and a page can keep a whole copy to
// return to.
struct ShellState {
  // A shell on Home over the production application model with the empty draft.
  ShellState() : app(new_app_model()) {}
  explicit ShellState(std::unique_ptr<AppModel> model) : app(std::move(model)) {}

  AppModelHandle app;
  ShellPage page = ShellPage::Home;
  // The `EditorKind` on the editor pages, 0 elsewhere.
  std::uint8_t sub_page = 0;
  // What the seed field shows, as typed (at most 32 characters).
  std::string seed_text;
  std::string setup_notes;
  // Present while `seed_text` is not a valid seed.
  std::optional<std::string> seed_error;
  std::uint8_t last_home_destination = kHomePlay;
  // Setup identities are never reused; the counter only grows and never wraps.
  std::uint64_t next_setup_identity = 1;

  // The applied options file, with the identity it was given and the projection made from it.
  std::optional<std::vector<std::uint8_t>> options_file;
  std::uint64_t options_identity = 0;
  std::uint8_t options_fallback_used = 0;
  formats::OptionRuleFields options_projection{};
  // kNoOptionsProjection, or the value of `game_configuration_applied` when the projection was made.
  std::uint8_t options_projection_marker = kNoOptionsProjection;
  // The retained team pool and the records chosen from it for the setup's teams.
  std::optional<formats::TeamPool> team_pool;
  PoolSlots pool_slots{kEmptyPoolSlot, kEmptyPoolSlot, kEmptyPoolSlot,
                       kEmptyPoolSlot, kEmptyPoolSlot, kEmptyPoolSlot};
  // The applied weapons file with its identity and the two word tables made from it. The consumer
  // words are kept as they came out, a division by zero included.
  std::uint8_t weapons_file_present = 0;
  std::vector<std::uint8_t> weapons_file;
  std::uint64_t weapons_identity = 0;
  formats::FrontendWordTable weapon_frontend_words{};
  std::optional<std::expected<formats::GameWeaponValues, std::string>> weapon_consumer_words;
  // One inventory per team slot, from an applied GAME configuration; 255 is unlimited.
  std::array<std::array<std::uint8_t, kInventoryBytes>, kPoolSlots> team_inventories{};
  std::uint8_t game_configuration_applied = 0;
  std::uint8_t options_fallback = kDefaultOptionsFallback;
};

// The seed the text asks for: none for a blank text, or the refusal sentence. White space at both
// ends is ignored; the rest is a decimal number from 0 through 4294967295 with at most one "+".
[[nodiscard]] std::expected<std::optional<std::uint32_t>, std::string> parse_setup_seed(
    std::string_view text);

// "Setup identity space is exhausted".
[[nodiscard]] std::string setup_identity_exhausted_error();

// The first of `count` new setup identities, or the exhaustion sentence when the counter cannot give
// them (one identity needs a counter below 2^64 - 1).
[[nodiscard]] std::expected<std::uint64_t, std::string> check_setup_identities(const ShellState& state,
                                                                               std::uint64_t count);

// On Setup, keeps the first 512 characters of `text` as the notes; elsewhere does nothing.
void set_setup_notes(ShellState& state, std::string_view text);

// On Setup, shows the first 32 characters of `text` in the seed field (even when refused) and puts
// the seed they ask for in the draft.
std::expected<void, std::string> set_setup_seed(ShellState& state, std::string_view text);

// From Setup: the scene preview page over the setup, its seed refusal cleared. Elsewhere refuses.
std::expected<void, AppError> open_setup_preview(ShellState& state);

// One page back; Home refuses. The application model steps back first where the page pairs with
// one of its screens, and the page stays when it refuses.
std::expected<void, AppError> shell_back(ShellState& state);

// From Home: 1 Multiplayer, 2 Library, 3 Settings, any other value Play.
std::expected<void, AppError> open_home_destination(ShellState& state, std::uint8_t destination);

// From Play: the local hotseat setup.
std::expected<void, AppError> open_local_hotseat_setup(ShellState& state);

// From Library: the resource viewer.
std::expected<void, AppError> open_library_viewer(ShellState& state);

// The options file's check as a text result: nothing when the reader accepts the bytes, else its
// refusal's sentence.
[[nodiscard]] std::expected<void, std::string> option_scheme_error_text(base::Bytes bytes);

// On Setup, applies an options file (131 or 135 bytes, every word in its range) to the draft under a
// new setup identity and keeps its projection. A refusal keeps the previous file.
std::expected<void, std::string> apply_options_file_to_setup(ShellState& state, base::Bytes bytes);

// From Setup (pushing an editor on the application model) or from the Library.
std::expected<void, AppError> open_resource_editor(ShellState& state, EditorKind kind);

// On Setup: the seed field once more, then the application model's match start; the page becomes
// Match and the started match is returned.
std::expected<MatchSession, std::string> start_setup_match(ShellState& state, const MatchStartRequest& start);

// On Match, the end of a round: the application model's finish-match transition records it, then
// the page becomes Results. The match itself is not marked finished there, so that its replays can
// still be played back over the results. A refusal keeps the page and the model as they were.
std::expected<void, AppError> finish_round_to_results(
    ShellState& state, SessionId session, std::uint64_t ticks, std::uint64_t outcome, TeamId winner,
    const std::optional<app::RoundObservations>& observations, const std::optional<app::RoundReport>& report);

// On Results: the next round of the series; the seed field shows its seed and the page becomes Match.
std::expected<MatchSession, AppError> shell_continue_round(ShellState& state,
                                                           std::optional<std::uint32_t> seed_override,
                                                           const MatchStartRequest& start);

// On Setup, makes the teams the slots select from `pool` the setup's teams, each under a new setup
// identity, and retains the pool and the slots.
std::expected<void, std::string> apply_team_pool_to_setup(ShellState& state, const TeamPoolService& teams,
                                                          const formats::TeamPool& pool,
                                                          const PoolSlots& slots);

// The same with the pool already retained.
std::expected<void, std::string> apply_imported_team_pool(ShellState& state, const TeamPoolService& teams,
                                                          const PoolSlots& slots);

// On Setup, applies a weapons file (5,344 bytes) under a new setup identity with its word tables.
std::expected<void, std::string> apply_weapons_file_to_setup(ShellState& state, base::Bytes bytes);

// On Setup, applies a GAME configuration: its seed, fallback byte and inventories, and with a retained
// pool the teams it names.
std::expected<void, std::string> apply_game_configuration_to_setup(ShellState& state,
                                                                   const TeamPoolService& teams,
                                                                   base::Bytes bytes);

// The editor transitions: each applies its input to the open Setup editor's draft and closes the
// editor committing it, then returns to Setup.
std::expected<void, std::string> apply_team_editor_selection(ShellState& state, const TeamPoolService& teams,
                                                             base::Bytes pool, const PoolSlots& slots);
std::expected<void, std::string> apply_option_editor_scheme(ShellState& state, base::Bytes bytes);
std::expected<void, std::string> apply_weapon_editor_scheme(ShellState& state, base::Bytes bytes);
std::expected<void, std::string> apply_terrain_editor_landscape(ShellState& state);

// On Setup: the shell state becomes `previous` with its draft, on Setup, and the larger identity
// counter.
std::expected<void, std::string> restore_previous_selections(ShellState& state, const ShellState& previous);

// On Setup, back to a snapshot taken on Home.
std::expected<void, std::string> restore_home_frontend(ShellState& state, const ShellState& snapshot);

}  // namespace zk::shell
