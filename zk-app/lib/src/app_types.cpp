// Debug forms and user-facing texts of the application model's vocabulary.
#include "zk/app/app_types.h"

#include <fmt/format.h>

namespace zk::app {
namespace {

// These three tables are indexed by the numeric value of the enumerator or tag, so their order has
// to follow the declarations. The bounds checks turn a value past the end into "Unknown", but a
// wrong order would silently give wrong names.
constexpr std::string_view kEditorKindNames[] = {"Teams", "Options", "Weapons", "Terrain", "SoundBanks"};
constexpr std::string_view kScreenNames[] = {"Home", "Setup", "Editor", "Multiplayer", "Match", "Results"};
constexpr std::string_view kFieldNames[] = {"Home", "Multiplayer", "Teams", "Options", "Weapons", "Terrain",
                                            "Seed", "Editor",      "Match", "Results", "General"};

struct SeriesErrorText {
  std::string_view name;
  std::string_view sentence;
};
// Indexed by RoundSeriesError::Kind for both the debug name and the sentence, so a new kind needs
// its row at the matching position. The views point at string literals, so message() can return
// one without a lifetime concern.
constexpr SeriesErrorText kSeriesErrors[] = {
    {"MissingSeries", "The retained round series is absent."},
    {"HistoryFull", "The retained round history is full. Return to setup to start a new series."},
    {"NoCompletedRound", "Complete the current round before continuing."},
    {"SessionMismatch", "The result belongs to a different round."},
    {"AlreadyCompleted", "This round result has already been retained."},
    {"SetupChanged", "The next round changed the retained teams or match settings."},
    {"UnknownWinner", "The round winner is not a selected team."},
    {"HealthRosterMismatch", "The completed health observations do not match the selected teams."},
    {"StatisticsRosterMismatch", "The completed statistics contain an unknown or repeated tumbet identity."},
    {"InventoryRosterMismatch", "The completed inventory does not match the selected teams."},
    {"OutcomeHealthRosterMismatch", "The completed eligibility queries do not match the selected teams."},
    {"SeriesProfileChanged", "The completed round changed the verified series rules."},
    {"SeriesOutcomeMismatch",
     "The completed outcome and health do not match the supported settled series profile."},
    {"SeriesComplete", "The series winner is decided. Return to setup to start a new series."},
};

// In UTF-8 every byte after the first of a character has the top bits 10. For the bytes C3 A9, C3
// masks to C0 and starts a character, while A9 masks to 80 and continues it.
bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

}  // namespace

std::string debug_session_id(SessionId id) {
  return fmt::format("SessionId({})", id.value);
}

std::string debug_team_id(TeamId id) {
  return fmt::format("TeamId({})", id.value);
}

std::string_view editor_kind_name(EditorKind kind) {
  const auto index = static_cast<std::size_t>(kind);
  return index < std::size(kEditorKindNames) ? kEditorKindNames[index] : "Unknown";
}

std::string debug_app_screen(const AppScreen& screen) {
  const std::string_view name = screen.tag < std::size(kScreenNames) ? kScreenNames[screen.tag] : "Unknown";
  switch (screen.tag) {
    case AppScreen::Editor:
      return fmt::format("{}({})", name, editor_kind_name(screen.editor_kind));
    case AppScreen::Match:
    case AppScreen::Results:
      return fmt::format("{}({})", name, debug_session_id(screen.session_id));
    default:
      return std::string(name);
  }
}

// The tag decides how the payload is read. Under Home and Multiplayer 0 picks the first name and
// anything else the second; under Editor it is an editor kind, so payload 2 gives
// "Editor(Weapons)".
std::string debug_app_field(const AppField& field) {
  const std::string_view name = field.tag < std::size(kFieldNames) ? kFieldNames[field.tag] : "Unknown";
  switch (field.tag) {
    case AppField::Home:
      return fmt::format("{}({})", name, field.payload == 0 ? "LocalHotseat" : "Multiplayer");
    case AppField::Multiplayer:
      return fmt::format("{}({})", name, field.payload == 0 ? "Host" : "Join");
    case AppField::Editor:
      return fmt::format("{}({})", name, editor_kind_name(static_cast<EditorKind>(field.payload)));
    default:
      return std::string(name);
  }
}

// Counts characters, not bytes, and cuts where the first surplus character begins, so no UTF-8
// sequence is split. If the limit were 2, the bytes 61 C3 A9 62 would count 61 and C3, then stop
// at 62 and keep three bytes. A message exactly at the limit is kept whole. The result owns its
// copy of the text.
ValidationIssue make_validation_issue(AppField field, std::string_view message) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < message.size(); ++i) {
    if (is_continuation(message[i])) continue;
    if (characters == kMaxIssueMessageChars) {
      message = message.substr(0, i);
      break;
    }
    ++characters;
  }
  return {.field = field, .message = std::string(message)};
}

std::string debug_validation_issue(const ValidationIssue& issue) {
  return fmt::format("ValidationIssue {{ field: {}, message: \"{}\" }}", debug_app_field(issue.field),
                     issue.message);
}

std::string_view RoundSeriesError::message() const {
  const auto index = static_cast<std::size_t>(kind);
  return index < std::size(kSeriesErrors) ? kSeriesErrors[index].sentence : "Unknown round series error.";
}

// Adds the session or team only for the kinds that carry one, for example
// "UnknownWinner(TeamId(3))". The others leave those members empty, and printing them would
// suggest an identity that was not set.
std::string RoundSeriesError::debug_string() const {
  const auto index = static_cast<std::size_t>(kind);
  const std::string_view name = index < std::size(kSeriesErrors) ? kSeriesErrors[index].name : "Unknown";
  switch (kind) {
    case Kind::AlreadyCompleted:
      return fmt::format("{}({})", name, debug_session_id(session));
    case Kind::UnknownWinner:
    case Kind::SeriesComplete:
      return fmt::format("{}({})", name, debug_team_id(team));
    default:
      return std::string(name);
  }
}

// Like the builders below, it fills only the members that belong to its kind and leaves the rest
// at their defaults, so readers must look at kind first.
AppError invalid_transition(const AppScreen& screen, std::string_view operation) {
  AppError error;
  error.kind = AppError::Kind::InvalidTransition;
  error.screen = screen;
  error.operation = std::string(operation);
  return error;
}

AppError validation_error(ValidationIssue issue) {
  AppError error;
  error.kind = AppError::Kind::Validation;
  error.issue = std::move(issue);
  return error;
}

AppError round_series_error(RoundSeriesError series) {
  AppError error;
  error.kind = AppError::Kind::RoundSeries;
  error.series = series;
  return error;
}

// Suits kinds without details. For DuplicateTeamId the caller has to set team afterwards, as
// check_team_list does.
AppError app_error_of(AppError::Kind kind) {
  AppError error;
  error.kind = kind;
  return error;
}

// Prints only the members that belong to the kind. Starting a match from Home gives
// InvalidTransition { screen: Home, operation: "start match" }; the doubled braces are fmt's
// escape for a literal one.
std::string debug_app_error(const AppError& error) {
  switch (error.kind) {
    case AppError::Kind::InvalidTransition:
      return fmt::format("InvalidTransition {{ screen: {}, operation: \"{}\" }}",
                         debug_app_screen(error.screen), error.operation);
    case AppError::Kind::DraftTooLarge:
      return "DraftTooLarge";
    case AppError::Kind::DuplicateTeamId:
      return fmt::format("DuplicateTeamId({})", debug_team_id(error.team));
    case AppError::Kind::IdExhausted:
      return "IdExhausted";
    case AppError::Kind::Validation:
      return fmt::format("Validation({})", debug_validation_issue(error.issue));
    case AppError::Kind::RoundSeries:
      return fmt::format("RoundSeries({})", error.series.debug_string());
  }
  return "Unknown";
}

// Validation and series errors have sentences written for the user. The remaining kinds have none,
// so their debug form is shown behind a general prefix.
std::string display_app_error(const AppError& error) {
  switch (error.kind) {
    case AppError::Kind::Validation:
      return "Session validation failed: " + error.issue.message;
    case AppError::Kind::RoundSeries:
      return std::string(error.series.message());
    default:
      return "Application state error: " + debug_app_error(error);
  }
}

// Consumes the error: its contents move into a local that ends with the call, and the returned
// text is independent of it.
std::string app_error_to_string(AppError&& error) {
  const AppError taken = std::move(error);
  return display_app_error(taken);
}

}  // namespace zk::app
