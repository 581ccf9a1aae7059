// The application model as the shell's transitions use it: its screen, its setup draft and the
// screen steps that the shell pairs with its pages. The model itself belongs to the profiles
// library; the shell holds it through this interface and copies it whole with `clone`.
#pragma once

#include <cstdint>
#include <expected>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk::shell {

enum class AppScreen : std::uint8_t {
  Home = 0,
  Setup = 1,
  Editor = 2,
  Multiplayer = 3,
  Match = 4,
  Results = 5
};

enum class EditorKind : std::uint8_t { Teams = 0, Options = 1, Weapons = 2, Terrain = 3, SoundBanks = 4 };

// One team of the draft; the shell only makes pool entries.
struct TeamEntry {
  enum class Kind : std::uint8_t { Pool = 0 };
  Kind kind = Kind::Pool;
  std::uint64_t team_id = 0;
  friend bool operator==(const TeamEntry&, const TeamEntry&) = default;
};

// The local match setup: each selection is a setup identity.
struct SetupDraft {
  std::optional<std::uint64_t> options;
  std::optional<std::uint64_t> weapons;
  std::optional<std::uint64_t> landscape;
  std::vector<TeamEntry> teams;
  std::optional<std::uint32_t> seed;
  friend bool operator==(const SetupDraft&, const SetupDraft&) = default;
};

// The application model's refusal. `screen` and `operation` describe an InvalidTransition; `text`
// is a Validation issue's text or a round series sentence.
struct AppError {
  enum class Kind : std::uint8_t {
    InvalidTransition,
    DraftTooLarge,
    DuplicateTeamId,
    IdExhausted,
    Validation,
    RoundSeries
  };
  Kind kind = Kind::InvalidTransition;
  AppScreen screen = AppScreen::Home;
  std::string operation;
  std::string text;
  friend bool operator==(const AppError&, const AppError&) = default;
};

[[nodiscard]] inline AppError invalid_transition(AppScreen screen, std::string_view operation) {
  return {.kind = AppError::Kind::InvalidTransition,
          .screen = screen,
          .operation = std::string(operation),
          .text = {}};
}

// The error's debug form: the variant's name and its fields.
[[nodiscard]] std::string debug_app_error(const AppError& error);

// The sentence a page shows for the error.
[[nodiscard]] std::string app_error_text(const AppError& error);

class AppModel {
 public:
  virtual ~AppModel() = default;
  // A deep copy that shares nothing with this model.
  [[nodiscard]] virtual std::unique_ptr<AppModel> clone() const = 0;
  [[nodiscard]] virtual AppScreen screen() const = 0;
  // The editor kind of the top editor frame, none when the stack is empty.
  [[nodiscard]] virtual std::optional<EditorKind> top_editor() const = 0;
  [[nodiscard]] virtual const SetupDraft& setup_draft() const = 0;
  // From Home only: the network destination goes to Multiplayer, the local one to Setup.
  virtual std::expected<void, AppError> home_action(bool network) = 0;
  // One screen back; Home refuses.
  virtual std::expected<void, AppError> app_back() = 0;
  // Replaces the setup draft, on the Setup screen only.
  virtual std::expected<void, AppError> edit_setup_draft(const SetupDraft& draft) = 0;
  // From Setup or an editor, pushes an editor frame.
  virtual std::expected<void, AppError> open_editor(EditorKind kind) = 0;
};

}  // namespace zk::shell
