// The vocabulary of the application model: identifiers, the setup draft, screens, fields, validation
// issues and the application error. Everything here is plain data that can be copied and compared.
#pragma once

#include <compare>
#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace zk::app {

// One match (one round) of a session.
struct SessionId {
  std::uint64_t value = 0;
  friend auto operator<=>(const SessionId&, const SessionId&) = default;
};

// One team of a setup: its physical identity during the match.
struct TeamId {
  std::uint64_t value = 0;
  friend auto operator<=>(const TeamId&, const TeamId&) = default;
};

// "SessionId(7)" and "TeamId(12)".
[[nodiscard]] std::string debug_session_id(SessionId id);
[[nodiscard]] std::string debug_team_id(TeamId id);

// Absent means the built-in default; present carries the revision the shell gave the chosen item.
using ChoiceRef = std::optional<std::uint64_t>;

inline constexpr std::size_t kMaxSetupTeams = 128;

// One team of a setup. The reference is carried and compared, never interpreted here.
struct SetupTeamEntry {
  std::optional<std::uint64_t> origin_ref;
  TeamId team_id;
  friend bool operator==(const SetupTeamEntry&, const SetupTeamEntry&) = default;
};

// The setup being prepared.
struct SetupDraft {
  ChoiceRef options;
  ChoiceRef weapons;
  ChoiceRef terrain;
  // At most kMaxSetupTeams entries and no team id twice, wherever a draft is held.
  std::vector<SetupTeamEntry> teams;
  std::optional<std::uint32_t> seed;
  friend bool operator==(const SetupDraft&, const SetupDraft&) = default;
};

enum class EditorKind : std::uint8_t { Teams = 0, Options = 1, Weapons = 2, Terrain = 3, SoundBanks = 4 };
enum class SessionKind : std::uint8_t { LocalHotseat = 0, Multiplayer = 1 };
enum class MultiplayerRole : std::uint8_t { Host = 0, Join = 1 };

[[nodiscard]] std::string_view editor_kind_name(EditorKind kind);

// The screen of the application. The editor kind is meaningful on Editor only and the session on
// Match and Results only; both stay zero elsewhere so that equal screens compare equal.
struct AppScreen {
  enum Tag : std::uint8_t { Home = 0, Setup = 1, Editor = 2, Multiplayer = 3, Match = 4, Results = 5 };

  constexpr AppScreen(Tag screen_tag = Home) : tag(screen_tag) {}  // NOLINT: a screen without payload
  [[nodiscard]] static constexpr AppScreen editor(EditorKind kind) {
    AppScreen screen(Editor);
    screen.editor_kind = kind;
    return screen;
  }
  [[nodiscard]] static constexpr AppScreen match(SessionId id) {
    AppScreen screen(Match);
    screen.session_id = id;
    return screen;
  }
  [[nodiscard]] static constexpr AppScreen results(SessionId id) {
    AppScreen screen(Results);
    screen.session_id = id;
    return screen;
  }

  Tag tag = Home;
  EditorKind editor_kind = EditorKind::Teams;
  SessionId session_id;
  friend bool operator==(const AppScreen&, const AppScreen&) = default;
};

// "Home", "Editor(Teams)", "Match(SessionId(7))".
[[nodiscard]] std::string debug_app_screen(const AppScreen& screen);

// The part of the application that a transition leads to or that a validation issue names. The
// payload is a SessionKind on Home, a MultiplayerRole on Multiplayer, an EditorKind on Editor and 0
// elsewhere.
struct AppField {
  enum Tag : std::uint8_t {
    Home = 0,
    Multiplayer = 1,
    Teams = 2,
    Options = 3,
    Weapons = 4,
    Terrain = 5,
    Seed = 6,
    Editor = 7,
    Match = 8,
    Results = 9,
    General = 10
  };

  constexpr AppField(Tag field_tag = Home) : tag(field_tag) {}  // NOLINT: a field without payload
  [[nodiscard]] static constexpr AppField home(SessionKind kind) {
    AppField field(Home);
    field.payload = static_cast<std::uint8_t>(kind);
    return field;
  }
  [[nodiscard]] static constexpr AppField multiplayer(MultiplayerRole role) {
    AppField field(Multiplayer);
    field.payload = static_cast<std::uint8_t>(role);
    return field;
  }
  [[nodiscard]] static constexpr AppField editor(EditorKind kind) {
    AppField field(Editor);
    field.payload = static_cast<std::uint8_t>(kind);
    return field;
  }

  Tag tag = Home;
  std::uint8_t payload = 0;
  friend bool operator==(const AppField&, const AppField&) = default;
};

// "Home(LocalHotseat)", "Multiplayer(Host)", "Editor(SoundBanks)", "Seed".
[[nodiscard]] std::string debug_app_field(const AppField& field);

inline constexpr std::size_t kMaxIssueMessageChars = 512;

struct ValidationIssue {
  AppField field;
  std::string message;
  friend bool operator==(const ValidationIssue&, const ValidationIssue&) = default;
};

// An issue about `field`; a message longer than 512 characters is cut, never refused.
[[nodiscard]] ValidationIssue make_validation_issue(AppField field, std::string_view message);

// "ValidationIssue { field: Seed, message: "..." }".
[[nodiscard]] std::string debug_validation_issue(const ValidationIssue& issue);

// The refusals of a round series; the sentence is what the user sees, the payload only shows in the
// debug form.
struct RoundSeriesError {
  enum class Kind : std::uint8_t {
    MissingSeries = 0,
    HistoryFull = 1,
    NoCompletedRound = 2,
    SessionMismatch = 3,
    AlreadyCompleted = 4,
    SetupChanged = 5,
    UnknownWinner = 6,
    HealthRosterMismatch = 7,
    StatisticsRosterMismatch = 8,
    InventoryRosterMismatch = 9,
    OutcomeHealthRosterMismatch = 10,
    SeriesProfileChanged = 11,
    SeriesOutcomeMismatch = 12,
    SeriesComplete = 13
  };
  Kind kind = Kind::MissingSeries;
  // AlreadyCompleted carries a session; UnknownWinner and SeriesComplete carry a team.
  SessionId session;
  TeamId team;

  [[nodiscard]] std::string_view message() const;
  [[nodiscard]] std::string debug_string() const;
  friend bool operator==(const RoundSeriesError&, const RoundSeriesError&) = default;
};

// The application model's refusal: one variant per cause, with the fields its variant uses.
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
  // InvalidTransition: the screen at the time of the refusal and the transition's literal.
  AppScreen screen;
  std::string operation;
  // DuplicateTeamId: the id that occurs a second time.
  TeamId team;
  ValidationIssue issue;
  RoundSeriesError series;
  friend bool operator==(const AppError&, const AppError&) = default;
};

[[nodiscard]] AppError invalid_transition(const AppScreen& screen, std::string_view operation);
[[nodiscard]] AppError validation_error(ValidationIssue issue);
[[nodiscard]] AppError round_series_error(RoundSeriesError error);
[[nodiscard]] AppError app_error_of(AppError::Kind kind);

// The variant name and its fields, for example
// InvalidTransition { screen: Editor(Teams), operation: "close editor" } or DuplicateTeamId(TeamId(5)).
[[nodiscard]] std::string debug_app_error(const AppError& error);

// The text a page shows for the error.
[[nodiscard]] std::string display_app_error(const AppError& error);

// The same text, taking the error.
[[nodiscard]] std::string app_error_to_string(AppError&& error);

}  // namespace zk::app
