// The shell's transitions. The application model's step always comes first and the page changes
// only after it succeeded, so the page and the model's screen never drift apart.
#include "zk/shell/shell_state.h"

#include <algorithm>
#include <limits>

#include <fmt/format.h>

#include "zk/base/bytes.h"
#include "zk/base/decimal_seed.h"

namespace zk::shell {
namespace {

// UTF-8 continuation bytes have 10 as their top two bits, which is the range 0x80 to 0xBF. In the
// character C3 A9, 0xC3 & 0xC0 gives 0xC0 and starts a character, while 0xA9 & 0xC0 gives 0x80 and
// continues it.
bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The first `limit` characters of UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    // The cut falls on the first byte of the character after the limit, so a character of several
    // bytes stays whole. With the bytes 61 C3 A9 62 and a limit of 2, offsets 0 and 1 are counted,
    // offset 2 is skipped, and at offset 3 the count is 2, so three bytes are kept.
    if (characters == limit) return text.substr(0, i);
    ++characters;
  }
  return text;
}

// Back on Setup the seed field is checked again; the draft's seed is left as it is.
void recheck_seed(ShellState& state) {
  // Just the error follows from the text here; the parsed value is dropped. Other pages clear
  // seed_error, so this brings the error back for a text that is still refused.
  if (parse_setup_seed(state.seed_text)) {
    state.seed_error.reset();
  } else {
    state.seed_error = std::string(kSeedRefusal);
  }
}

// Hands a draft to the application model's setup; its refusal becomes the transition's sentence.
std::expected<void, std::string> commit_setup_draft(ShellState& state, const SetupDraft& draft) {
  // Callers write their shell fields after this succeeds, so a refusal leaves file, identity and
  // counter as they were.
  if (auto edited = state.app->edit_setup_draft(draft); !edited)
    return std::unexpected(app_error_text(edited.error()));
  return {};
}

// Replaces the open editor's draft and closes the editor committing it. When the close refuses, the
// edited draft stays in the editor frame and the caller leaves its own fields alone.
std::expected<void, std::string> commit_editor_draft(ShellState& state, const SetupDraft& draft) {
  if (auto edited = state.app->edit_editor_draft(draft); !edited)
    return std::unexpected(app_error_text(edited.error()));
  if (auto closed = state.app->close_editor(true); !closed)
    return std::unexpected(app_error_text(closed.error()));
  return {};
}

// `count` pool entries under the identities that begin at `first`, in slot order. The shell's
// entries carry no reference of their own.
std::vector<SetupTeamEntry> pool_entries(std::uint64_t first, std::size_t count) {
  // Identities are consecutive: first 10 and count 3 give teams 10, 11 and 12, and the caller then
  // moves the counter to 13. The count must have passed check_setup_identities, which keeps first
  // + i from wrapping.
  std::vector<SetupTeamEntry> entries;
  entries.reserve(count);
  for (std::size_t i = 0; i < count; ++i)
    entries.push_back({.origin_ref = std::nullopt, .team_id = TeamId{first + i}});
  return entries;
}

std::string decimal(std::uint32_t value) {
  return fmt::format("{}", value);
}

// Whether the Setup editor of `kind` is the one open, on its page and in the application model.
bool setup_editor_open(const ShellState& state, EditorKind kind) {
  // All three must agree. The page does not tell the kind, and sub_page keeps its value after
  // shell_back has left an editor.
  return state.page == ShellPage::SetupEditor && state.sub_page == static_cast<std::uint8_t>(kind) &&
         state.app->screen() == AppScreen::editor(kind);
}

// The options file check and projection shared by the transitions that take an options file.
struct ProjectedOptions {
  formats::OptionRuleFields projection;
};
// The caller passes the fallback byte because it is not always the stored one: a game
// configuration projects with its new byte before that byte is written to the state.
std::expected<ProjectedOptions, std::string> project_options(base::Bytes bytes, std::uint8_t fallback) {
  const auto view = formats::check_option_scheme_ranges(bytes);
  if (!view) return std::unexpected(view.error().message());
  return ProjectedOptions{formats::project_option_scheme(*view, fallback)};
}

// What a weapons file gives the shell state once it passed its check.
struct WeaponTables {
  formats::FrontendWordTable frontend{};
  // Holds the decoded values or the reason there are none. Such a reason does not stop the weapons
  // file from being applied.
  std::expected<formats::GameWeaponValues, std::string> consumer;
};
// Separates two kinds of failure: a file that fails the image check is refused, while one whose
// values cannot be decoded is accepted with the reason kept in consumer.
std::expected<WeaponTables, std::string> weapon_tables(base::Bytes bytes) {
  if (auto checked = formats::check_weapon_scheme_image(bytes); !checked)
    return std::unexpected(checked.error().message());
  // The consumer starts as an error that is replaced in both branches below.
  WeaponTables tables{.frontend = formats::frontend_word_table(bytes),
                      .consumer = std::unexpected(std::string())};
  if (auto values = formats::decode_game_weapon_values(tables.frontend)) {
    tables.consumer = *values;
  } else {
    // The projection names the GAME offset whose divisor is zero; the failure is kept, not refused.
    const auto projected = formats::project_weapon_scheme(bytes);
    tables.consumer = std::unexpected(projected ? std::string("Weapon setting divides by zero")
                                                : std::string(projected.error().message()));
  }
  return tables;
}

// Called once the draft with this identity is committed. The bytes, both tables and the identity
// are written together so that they describe the same file.
void store_weapons(ShellState& state, base::Bytes bytes, WeaponTables tables, std::uint64_t identity) {
  state.weapons_file_present = 1;
  state.weapons_file.assign(bytes.begin(), bytes.end());
  state.weapon_frontend_words = tables.frontend;
  state.weapon_consumer_words = std::move(tables.consumer);
  state.weapons_identity = identity;
  state.next_setup_identity = identity + 1;
}

}  // namespace

// Whatever the parser objects to, the caller gets the one fixed sentence. The result is optional
// because a draft's seed is.
std::expected<std::optional<std::uint32_t>, std::string> parse_setup_seed(std::string_view text) {
  const auto seed = base::parse_decimal_seed(text);
  if (!seed) return std::unexpected(std::string(kSeedRefusal));
  return *seed;
}

std::string setup_identity_exhausted_error() {
  return "Setup identity space is exhausted";
}

// Only checks and returns the first free identity; the caller advances next_setup_identity after
// its commit, so a refused step uses none up. The test subtracts because adding could wrap. With
// the counter at 2^64 - 3, a count of 2 passes and leaves it at 2^64 - 1, while a count of 3 is
// refused.
std::expected<std::uint64_t, std::string> check_setup_identities(const ShellState& state,
                                                                 std::uint64_t count) {
  constexpr std::uint64_t kLast = std::numeric_limits<std::uint64_t>::max();
  // The counter must stay representable after the identities are given, so the last usable
  // identity is 2^64 - 2.
  if (state.next_setup_identity == kLast || count > kLast - state.next_setup_identity) {
    return std::unexpected(setup_identity_exhausted_error());
  }
  return state.next_setup_identity;
}

// Off the Setup page the call does nothing and reports nothing. Longer text is cut at
// kMaxSetupNotesChars characters, not bytes.
void set_setup_notes(ShellState& state, std::string_view text) {
  if (state.page != ShellPage::Setup) return;
  state.setup_notes = std::string(first_characters(text, kMaxSetupNotesChars));
}

// Changes the shell's page alone; the model stays where it is, which is why shell_back leaves the
// preview without a model step.
std::expected<void, AppError> open_setup_preview(ShellState& state) {
  if (state.page != ShellPage::Setup)
    return std::unexpected(invalid_transition(state.app->screen(), "shell setup preview"));
  state.page = ShellPage::SetupPreview;
  state.seed_error.reset();
  return {};
}

// The text is stored before it is parsed, so a refused entry stays in the field beside its error
// while the draft keeps its last accepted seed. If 42 was accepted and a refused text follows, the
// field shows the new text and the draft still holds 42.
std::expected<void, std::string> set_setup_seed(ShellState& state, std::string_view text) {
  if (state.page != ShellPage::Setup) return std::unexpected(std::string(kSeedOffSetup));
  // What is parsed is the cut text, so the field and the draft's seed agree.
  state.seed_text = std::string(first_characters(text, kMaxSeedTextChars));
  const auto seed = parse_setup_seed(state.seed_text);
  if (!seed) {
    state.seed_error = seed.error();
    return std::unexpected(seed.error());
  }
  SetupDraft draft = state.app->setup_draft();
  draft.seed = *seed;
  if (auto edited = state.app->edit_setup_draft(draft); !edited)
    return std::unexpected(app_error_text(edited.error()));
  state.seed_error.reset();
  return {};
}

// Runs the reader for its sentence alone and drops what was read.
std::expected<void, std::string> option_scheme_error_text(base::Bytes bytes) {
  if (auto read = formats::read_option_scheme(bytes); !read) return std::unexpected(read.error().message());
  return {};
}

// Checks, projects and reserves an identity before the draft is touched, and writes the shell
// fields after the model has accepted the draft. A refusal at any point therefore leaves the
// earlier options in force.
std::expected<void, std::string> apply_options_file_to_setup(ShellState& state, base::Bytes bytes) {
  if (state.page != ShellPage::Setup) return std::unexpected(std::string(kImportOffSetup));
  const auto view = formats::check_option_scheme_ranges(bytes);
  if (!view) return std::unexpected(view.error().message());
  const formats::OptionRuleFields projection = formats::project_option_scheme(*view, state.options_fallback);
  const auto identity = check_setup_identities(state, 1);
  if (!identity) return std::unexpected(identity.error());
  SetupDraft draft = state.app->setup_draft();
  draft.options = *identity;
  if (auto edited = state.app->edit_setup_draft(draft); !edited)
    return std::unexpected(app_error_text(edited.error()));
  state.options_file.emplace(bytes.begin(), bytes.end());
  state.options_identity = *identity;
  // Records the byte this projection was made with, since a later game configuration can change
  // options_fallback.
  state.options_fallback_used = state.options_fallback;
  state.options_projection = projection;
  // The marker copies game_configuration_applied, which a game configuration sets to 1. While it
  // equals kNoOptionsProjection, resolve_setup_rules gives no rules, even with a file held.
  state.options_projection_marker = state.game_configuration_applied;
  state.next_setup_identity = *identity + 1;
  state.seed_error.reset();
  return {};
}

// Picks the target page first, then moves the model if needed, and changes the page last. Home has
// nowhere to go back to and is refused.
std::expected<void, AppError> shell_back(ShellState& state) {
  ShellPage target = ShellPage::Home;
  // Set for the pages that were entered through a step of the application model. Play, Library,
  // Settings, the preview and the library's viewer and editor were opened by the shell alone, so a
  // model step there would move the model away from the page shown.
  bool model_steps_back = false;
  switch (state.page) {
    case ShellPage::Home:
      return std::unexpected(invalid_transition(AppScreen::Home, "shell back"));
    case ShellPage::Play:
    case ShellPage::Library:
    case ShellPage::Settings:
      target = ShellPage::Home;
      break;
    case ShellPage::Setup:
      target = ShellPage::Play;
      model_steps_back = true;
      break;
    case ShellPage::SetupPreview:
      target = ShellPage::Setup;
      break;
    // All three go back to Setup rather than one page at a time, so Results does not return to
    // Match.
    case ShellPage::Match:
    case ShellPage::Results:
    case ShellPage::SetupEditor:
      target = ShellPage::Setup;
      model_steps_back = true;
      break;
    case ShellPage::Multiplayer:
      target = ShellPage::Home;
      model_steps_back = true;
      break;
    case ShellPage::LibraryViewer:
    case ShellPage::LibraryEditor:
      target = ShellPage::Library;
      break;
  }
  if (model_steps_back) {
    if (auto back = state.app->app_back(); !back) return std::unexpected(back.error());
  }
  state.page = target;
  // Setup is the one target with a seed field, so the error is worked out again there and cleared
  // elsewhere.
  if (target == ShellPage::Setup) {
    recheck_seed(state);
  } else {
    state.seed_error.reset();
  }
  return {};
}

// A destination that is none of the three named ones opens Play. Only Multiplayer moves the model;
// the others leave it on its screen.
std::expected<void, AppError> open_home_destination(ShellState& state, std::uint8_t destination) {
  if (state.page != ShellPage::Home) {
    return std::unexpected(invalid_transition(state.app->screen(), "shell home destination"));
  }
  ShellPage target = ShellPage::Play;
  if (destination == kHomeMultiplayer) {
    // Tested before home_action, so a model that is not on its Home screen is refused with the
    // shell's page unchanged.
    if (state.app->screen() != AppScreen::Home) {
      return std::unexpected(invalid_transition(state.app->screen(), "home action"));
    }
    if (auto action = state.app->home_action(true); !action) return action;
    target = ShellPage::Multiplayer;
  } else if (destination == kHomeLibrary) {
    target = ShellPage::Library;
  } else if (destination == kHomeSettings) {
    target = ShellPage::Settings;
  }
  state.page = target;
  state.last_home_destination = destination;
  state.seed_error.reset();
  return {};
}

// Needs the shell on Play and the model still on Home, because opening Play does not move the
// model. After a successful home_action both are on Setup.
std::expected<void, AppError> open_local_hotseat_setup(ShellState& state) {
  if (state.page != ShellPage::Play) {
    return std::unexpected(invalid_transition(state.app->screen(), "shell local hotseat"));
  }
  if (state.app->screen() != AppScreen::Home) {
    return std::unexpected(invalid_transition(state.app->screen(), "home action"));
  }
  if (auto action = state.app->home_action(false); !action) return action;
  // The page has to change before the seed is set again, since set_setup_seed refuses on any other
  // page.
  state.page = ShellPage::Setup;
  // A seed typed before stays visible with its error; it does not stop the page from opening.
  const std::string typed = state.seed_text;
  (void)set_setup_seed(state, typed);
  return {};
}

std::expected<void, AppError> open_library_viewer(ShellState& state) {
  if (state.page != ShellPage::Library) {
    return std::unexpected(invalid_transition(state.app->screen(), "shell library viewer"));
  }
  state.page = ShellPage::LibraryViewer;
  state.seed_error.reset();
  return {};
}

// The model must accept the finished match first; if it refuses, the shell stays on Match.
std::expected<void, AppError> finish_round_to_results(
    ShellState& state, SessionId session, std::uint64_t ticks, std::uint64_t outcome, TeamId winner,
    const std::optional<app::RoundObservations>& observations,
    const std::optional<app::RoundReport>& report) {
  if (state.page != ShellPage::Match) {
    return std::unexpected(invalid_transition(state.app->screen(), "shell round results"));
  }
  if (auto finished = state.app->finish_match(session, ticks, outcome, winner, observations, report);
      !finished) {
    return finished;
  }
  state.page = ShellPage::Results;
  return {};
}

// From Setup the model opens an editor frame, which the apply functions later commit. From Library
// no model step is made, so setup_editor_open stays false there and those functions refuse.
std::expected<void, AppError> open_resource_editor(ShellState& state, EditorKind kind) {
  if (state.page == ShellPage::Setup) {
    if (auto opened = state.app->open_editor(kind); !opened) return opened;
    state.page = ShellPage::SetupEditor;
  } else if (state.page == ShellPage::Library) {
    state.page = ShellPage::LibraryEditor;
  } else {
    return std::unexpected(invalid_transition(state.app->screen(), "shell resource editor"));
  }
  state.sub_page = static_cast<std::uint8_t>(kind);
  state.seed_error.reset();
  return {};
}

// The seed field is applied once more before the start, so a refused text stops the match instead
// of letting it run on the draft's older seed. The page turns to Match only when the model has
// started.
std::expected<MatchSession, std::string> start_setup_match(ShellState& state,
                                                           const MatchStartRequest& start) {
  if (state.page != ShellPage::Setup) return std::unexpected(std::string(kStartOffSetup));
  const std::string typed = state.seed_text;
  if (auto seeded = set_setup_seed(state, typed); !seeded) return std::unexpected(seeded.error());
  auto started = state.app->start_match(start);
  if (!started) return std::unexpected(app_error_text(started.error()));
  state.page = ShellPage::Match;
  return std::move(*started);
}

// Starts the next round from Results without passing through Setup.
std::expected<MatchSession, AppError> shell_continue_round(ShellState& state,
                                                           std::optional<std::uint32_t> seed_override,
                                                           const MatchStartRequest& start) {
  if (state.page != ShellPage::Results) {
    return std::unexpected(invalid_transition(state.app->screen(), "shell continue round"));
  }
  auto next = state.app->continue_round(seed_override, start);
  if (!next) return std::unexpected(std::move(next.error()));
  // Shows the seed the round really uses, so it stands in the field when the user later goes back
  // to Setup. The draft's seed is not written here.
  state.seed_text = decimal(next->resolved_seed);
  state.page = ShellPage::Match;
  return std::move(*next);
}

// The number of selected teams decides how many identities are needed. With the counter at 20 and
// 4 teams, the draft gets 20 to 23 and the counter moves to 24.
std::expected<void, std::string> apply_team_pool_to_setup(ShellState& state, const TeamPoolService& teams,
                                                          const formats::TeamPool& pool,
                                                          const PoolSlots& slots) {
  if (state.page != ShellPage::Setup) return std::unexpected(std::string(kImportOffSetup));
  const auto count = teams.select_pool_teams(pool, slots);
  if (!count) return std::unexpected(count.error());
  const auto first = check_setup_identities(state, *count);
  if (!first) return std::unexpected(first.error());
  SetupDraft draft = state.app->setup_draft();
  draft.teams = pool_entries(*first, *count);
  if (auto committed = commit_setup_draft(state, draft); !committed) return committed;
  // Pool, slots and counter change together after the commit; replaced earlier, they could
  // describe teams the draft does not have.
  state.team_pool = pool;
  state.pool_slots = slots;
  state.next_setup_identity = *first + *count;
  state.seed_error.reset();
  return {};
}

// Selects other slots from the pool already held, and refuses when there is none. The teams get
// new identities even if the slots are the same.
std::expected<void, std::string> apply_imported_team_pool(ShellState& state, const TeamPoolService& teams,
                                                          const PoolSlots& slots) {
  if (!state.team_pool) return std::unexpected(std::string(kNoTeamPool));
  // A copy: the transition replaces the retained pool only when it succeeds.
  const formats::TeamPool pool = *state.team_pool;
  return apply_team_pool_to_setup(state, teams, pool, slots);
}

// Values that cannot be decoded do not stop this; a failed image check does.
std::expected<void, std::string> apply_weapons_file_to_setup(ShellState& state, base::Bytes bytes) {
  if (state.page != ShellPage::Setup) return std::unexpected(std::string(kImportOffSetup));
  auto tables = weapon_tables(bytes);
  if (!tables) return std::unexpected(tables.error());
  const auto identity = check_setup_identities(state, 1);
  if (!identity) return std::unexpected(identity.error());
  SetupDraft draft = state.app->setup_draft();
  draft.weapons = *identity;
  if (auto committed = commit_setup_draft(state, draft); !committed) return committed;
  // Also moves the identity counter, so it must not be advanced here a second time.
  store_weapons(state, bytes, std::move(*tables), *identity);
  state.seed_error.reset();
  return {};
}

// Takes the seed, the fallback byte and the inventories from the block, then reselects teams if a
// pool is held. Everything is worked out in locals first and the state is written after the
// commit, so a refusal leaves the setup as it was.
std::expected<void, std::string> apply_game_configuration_to_setup(ShellState& state,
                                                                   const TeamPoolService& teams,
                                                                   base::Bytes bytes) {
  if (state.page != ShellPage::Setup) return std::unexpected(std::string(kImportOffSetup));
  const auto block = formats::read_game_configuration(bytes);
  if (!block) return std::unexpected(std::string(kGameConfigurationRefused) + block.error().message());
  const base::Bytes game = block->bytes();
  // The seed is stored with its low byte first: the bytes 78 56 34 12 give 0x12345678. The casts
  // widen each byte before the shift.
  const std::uint32_t seed = static_cast<std::uint32_t>(game[kGameSeedOffset]) |
                             (static_cast<std::uint32_t>(game[kGameSeedOffset + 1]) << 8) |
                             (static_cast<std::uint32_t>(game[kGameSeedOffset + 2]) << 16) |
                             (static_cast<std::uint32_t>(game[kGameSeedOffset + 3]) << 24);
  const std::uint8_t fallback = game[kGameFallbackOffset];
  std::array<std::array<std::uint8_t, kInventoryBytes>, kPoolSlots> inventories{};
  for (std::size_t k = 0; k < kPoolSlots; ++k) {
    // The inventories lie a fixed stride apart, so slot 2 starts at kGameInventoryOffset plus
    // twice the stride.
    const std::size_t at = kGameInventoryOffset + kGameInventoryStride * k;
    std::copy_n(game.begin() + static_cast<std::ptrdiff_t>(at), kInventoryBytes, inventories[k].begin());
  }

  // An options projection made before is made again with the configuration's fallback byte.
  std::optional<formats::OptionRuleFields> projection;
  // Stays at this value when no projection was made before, even if an options file is held, and
  // then no projection is written below.
  std::uint8_t marker = kNoOptionsProjection;
  if (state.options_file && state.options_projection_marker != kNoOptionsProjection) {
    const auto projected = project_options(*state.options_file, fallback);
    if (!projected) return std::unexpected(projected.error());
    projection = projected->projection;
    marker = 1;
  }

  SetupDraft draft = state.app->setup_draft();
  std::optional<PoolSlots> slots;
  // Without a pool no identities are used and the counter keeps its value.
  std::uint64_t next_identity = state.next_setup_identity;
  if (state.team_pool) {
    // The slots come from the game block, so those chosen earlier are replaced. The draft's teams
    // then get new identities, which also ends a carry-over from an earlier round.
    auto chosen = teams.select_pool_slots_from_game(*state.team_pool, bytes);
    if (!chosen) return std::unexpected(chosen.error());
    const auto count = teams.select_pool_teams(*state.team_pool, *chosen);
    if (!count) return std::unexpected(count.error());
    const auto first = check_setup_identities(state, *count);
    if (!first) return std::unexpected(first.error());
    draft.teams = pool_entries(*first, *count);
    slots = *chosen;
    next_identity = *first + *count;
  }
  // A configuration always brings a seed, so the one in the draft is replaced.
  draft.seed = seed;
  if (auto committed = commit_setup_draft(state, draft); !committed) return committed;

  if (slots) state.pool_slots = *slots;
  state.next_setup_identity = next_identity;
  state.options_fallback = fallback;
  state.team_inventories = inventories;
  // Options applied from now on copy this value into their projection marker.
  state.game_configuration_applied = 1;
  if (projection) {
    state.options_fallback_used = fallback;
    state.options_projection = *projection;
  }
  state.options_projection_marker = marker;
  // Field and draft are brought into line, so starting the match parses the same number again.
  state.seed_text = decimal(seed);
  state.seed_error.reset();
  return {};
}

// Works like apply_team_pool_to_setup, but commits through the open editor and so closes it. The
// pool arrives as bytes and must be read before slots can be selected from it.
std::expected<void, std::string> apply_team_editor_selection(ShellState& state, const TeamPoolService& teams,
                                                             base::Bytes pool_bytes, const PoolSlots& slots) {
  if (!setup_editor_open(state, EditorKind::Teams)) {
    return std::unexpected(std::string("Open the Setup team editor before applying team selections."));
  }
  auto pool = formats::retain_team_pool(pool_bytes);
  if (!pool) return std::unexpected(std::string(pool.error().message()));
  const auto count = teams.select_pool_teams(*pool, slots);
  if (!count) return std::unexpected(count.error());
  const auto first = check_setup_identities(state, *count);
  if (!first) return std::unexpected(first.error());
  // Guards the call to back() below, which is undefined on an empty list.
  if (state.app->state().editors.empty())
    return std::unexpected(std::string("The Setup team editor is no longer open."));
  // Starts from the editor's draft, not the setup's, so that closing the editor commits what the
  // frame already holds besides the new teams.
  SetupDraft draft = state.app->state().editors.back().draft;
  draft.teams = pool_entries(*first, *count);
  if (auto committed = commit_editor_draft(state, draft); !committed) return committed;
  state.team_pool = std::move(*pool);
  state.pool_slots = slots;
  state.next_setup_identity = *first + *count;
  // Closing the editor has already moved the model, so the page is simply set; a call to
  // shell_back here would step the model a second time.
  state.page = ShellPage::Setup;
  recheck_seed(state);
  return {};
}

// Takes the reader's check, the range check and the projection in turn, and the finished copy
// replaces the state in one move at the end.
std::expected<void, std::string> apply_option_editor_scheme(ShellState& state, base::Bytes bytes) {
  if (!setup_editor_open(state, EditorKind::Options)) {
    return std::unexpected(std::string("Open the Setup option editor before applying its configuration."));
  }
  // Every step runs on a copy, so that a refusal anywhere leaves no half-applied scheme.
  ShellState next = state;
  // The editor may hand over up to 4,096 bytes; the reader refuses more with its own sentence.
  if (auto checked = option_scheme_error_text(bytes); !checked) return checked;
  // Projected with the fallback byte in force now, which is also the one recorded as used below.
  const auto projected = project_options(bytes, next.options_fallback);
  if (!projected) return std::unexpected(projected.error());
  const auto identity = check_setup_identities(next, 1);
  if (!identity) return std::unexpected(identity.error());
  if (next.app->state().editors.empty())
    return std::unexpected(std::string("The Setup option editor is no longer open."));
  SetupDraft draft = next.app->state().editors.back().draft;
  draft.options = *identity;
  if (auto committed = commit_editor_draft(next, draft); !committed) return committed;
  next.options_file.emplace(bytes.begin(), bytes.end());
  next.options_identity = *identity;
  next.options_fallback_used = next.options_fallback;
  next.options_projection = projected->projection;
  next.options_projection_marker = next.game_configuration_applied;
  next.next_setup_identity = *identity + 1;
  next.page = ShellPage::Setup;
  recheck_seed(next);
  state = std::move(next);
  return {};
}

// Refuses a file that fails the image check while the editor is still open, so the user can go on
// editing. The weapon fields are written once the close has succeeded.
std::expected<void, std::string> apply_weapon_editor_scheme(ShellState& state, base::Bytes bytes) {
  if (!setup_editor_open(state, EditorKind::Weapons)) {
    return std::unexpected(std::string("Open the Setup weapon editor before applying its configuration."));
  }
  auto tables = weapon_tables(bytes);
  if (!tables) return std::unexpected(tables.error());
  const auto identity = check_setup_identities(state, 1);
  if (!identity) return std::unexpected(identity.error());
  if (state.app->state().editors.empty())
    return std::unexpected(std::string("The Setup weapon editor is no longer open."));
  SetupDraft draft = state.app->state().editors.back().draft;
  draft.weapons = *identity;
  if (auto committed = commit_editor_draft(state, draft); !committed) return committed;
  store_weapons(state, bytes, std::move(*tables), *identity);
  state.page = ShellPage::Setup;
  recheck_seed(state);
  return {};
}

// The shell receives no landscape data here; it just gives the draft a new terrain identity.
// Applying twice gives two identities, so a round played on the first no longer matches the draft.
std::expected<void, std::string> apply_terrain_editor_landscape(ShellState& state) {
  if (!setup_editor_open(state, EditorKind::Terrain)) {
    return std::unexpected(std::string("Open the Setup terrain editor before applying a landscape."));
  }
  const auto identity = check_setup_identities(state, 1);
  if (!identity) return std::unexpected(identity.error());
  if (state.app->state().editors.empty())
    return std::unexpected(std::string("The Setup terrain editor is no longer open."));
  SetupDraft draft = state.app->state().editors.back().draft;
  draft.terrain = *identity;
  if (auto committed = commit_editor_draft(state, draft); !committed) return committed;
  state.next_setup_identity = *identity + 1;
  state.page = ShellPage::Setup;
  recheck_seed(state);
  return {};
}

// Brings back an earlier state's selections while the model in use goes on. Both page and model
// must be on Setup, because the draft is edited there.
std::expected<void, std::string> restore_previous_selections(ShellState& state, const ShellState& previous) {
  if (state.page != ShellPage::Setup || state.app->screen() != AppScreen::Setup) {
    return std::unexpected(std::string(kRestoreOffSetup));
  }
  // Edited as a clone, so a refused draft leaves the state's own model as it was.
  AppModelHandle model(state.app->clone());
  if (auto edited = model->edit_setup_draft(previous.app->setup_draft()); !edited)
    return std::unexpected(app_error_text(edited.error()));
  // All shell fields come from the earlier state except the model, the page and the counter, which
  // are set below.
  ShellState restored = previous;
  restored.app = std::move(model);
  restored.page = ShellPage::Setup;
  // Taking the larger counter keeps identities given out in between from being used again: with 12
  // now and 9 then, the next one is 12.
  restored.next_setup_identity = std::max(state.next_setup_identity, previous.next_setup_identity);
  state = std::move(restored);
  return {};
}

// Unlike restore_previous_selections, this takes the page from the snapshot and so ends on Home.
// The model restores its own frontend part from the snapshot's model.
std::expected<void, std::string> restore_home_frontend(ShellState& state, const ShellState& snapshot) {
  if (state.page != ShellPage::Setup || snapshot.page != ShellPage::Home) {
    return std::unexpected(std::string(kRestoreHomeOffSetup));
  }
  AppModelHandle model(state.app->clone());
  if (auto restored_model = model->restore_frontend_snapshot(*snapshot.app); !restored_model)
    return std::unexpected(app_error_text(restored_model.error()));
  ShellState restored = snapshot;
  restored.app = std::move(model);
  // The counter does not go back with the snapshot, so identities given out since then stay
  // unique.
  restored.next_setup_identity = std::max(state.next_setup_identity, snapshot.next_setup_identity);
  state = std::move(restored);
  return {};
}

}  // namespace zk::shell
