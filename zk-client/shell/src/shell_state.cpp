// The shell's transitions. The application model's step always comes first and the page changes
// only after it succeeded, so the page and the model's screen never drift apart.
#include "zk/shell/shell_state.h"

#include <charconv>
#include <limits>

#include <fmt/format.h>

namespace zk::shell {
namespace {

bool is_continuation(char c) {
  return (static_cast<unsigned char>(c) & 0xC0u) == 0x80u;
}

// The first `limit` characters of UTF-8 text.
std::string_view first_characters(std::string_view text, std::size_t limit) {
  std::size_t characters = 0;
  for (std::size_t i = 0; i < text.size(); ++i) {
    if (is_continuation(text[i])) continue;
    if (characters == limit) return text.substr(0, i);
    ++characters;
  }
  return text;
}

// The code point that `text` begins with and its length, or none for a byte that starts no
// well-formed character.
struct Decoded {
  char32_t code;
  std::size_t length;
};
std::optional<Decoded> decode_first(std::string_view text) {
  if (text.empty()) return std::nullopt;
  const auto lead = static_cast<unsigned char>(text[0]);
  const std::size_t length = lead < 0x80u           ? 1
                             : (lead >> 5) == 0x6u  ? 2
                             : (lead >> 4) == 0xEu  ? 3
                             : (lead >> 3) == 0x1Eu ? 4
                                                    : 0;
  if (length == 0 || text.size() < length) return std::nullopt;
  char32_t code = length == 1   ? lead
                  : length == 2 ? (lead & 0x1Fu)
                  : length == 3 ? (lead & 0x0Fu)
                                : (lead & 0x07u);
  for (std::size_t i = 1; i < length; ++i) {
    if (!is_continuation(text[i])) return std::nullopt;
    code = (code << 6) | (static_cast<unsigned char>(text[i]) & 0x3Fu);
  }
  return Decoded{code, length};
}

// The Unicode white-space characters.
bool is_white_space(char32_t c) {
  return (c >= 0x09 && c <= 0x0D) || c == 0x20 || c == 0x85 || c == 0xA0 || c == 0x1680 ||
         (c >= 0x2000 && c <= 0x200A) || c == 0x2028 || c == 0x2029 || c == 0x202F || c == 0x205F ||
         c == 0x3000;
}

std::string_view trim_white_space(std::string_view text) {
  while (const auto first = decode_first(text)) {
    if (!is_white_space(first->code)) break;
    text.remove_prefix(first->length);
  }
  while (!text.empty()) {
    std::size_t start = text.size() - 1;
    while (start > 0 && is_continuation(text[start])) --start;
    const auto last = decode_first(text.substr(start));
    if (!last || last->length != text.size() - start || !is_white_space(last->code)) break;
    text.remove_suffix(last->length);
  }
  return text;
}

// Back on Setup the seed field is checked again; the draft's seed is left as it is.
void recheck_seed(ShellState& state) {
  if (parse_setup_seed(state.seed_text)) {
    state.seed_error.reset();
  } else {
    state.seed_error = std::string(kSeedRefusal);
  }
}

}  // namespace

std::expected<std::optional<std::uint32_t>, std::string> parse_setup_seed(std::string_view text) {
  std::string_view digits = trim_white_space(text);
  if (digits.empty()) return std::nullopt;
  if (digits.front() == '+') digits.remove_prefix(1);
  const auto refusal = std::unexpected(std::string(kSeedRefusal));
  if (digits.empty() || digits.front() < '0' || digits.front() > '9') return refusal;
  std::uint32_t seed = 0;
  const auto [end, error] = std::from_chars(digits.data(), digits.data() + digits.size(), seed);
  if (error != std::errc{} || end != digits.data() + digits.size()) return refusal;
  return seed;
}

std::string setup_identity_exhausted_error() {
  return "Setup identity space is exhausted";
}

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

void set_setup_notes(ShellState& state, std::string_view text) {
  if (state.page != ShellPage::Setup) return;
  state.setup_notes = std::string(first_characters(text, kMaxSetupNotesChars));
}

std::expected<void, std::string> set_setup_seed(ShellState& state, std::string_view text) {
  if (state.page != ShellPage::Setup) return std::unexpected(std::string(kSeedOffSetup));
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
  state.options_fallback_used = state.options_fallback;
  state.options_projection = projection;
  state.options_projection_marker = state.game_configuration_applied;
  state.next_setup_identity = *identity + 1;
  state.seed_error.reset();
  return {};
}

std::expected<void, AppError> shell_back(ShellState& state) {
  ShellPage target = ShellPage::Home;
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
  if (target == ShellPage::Setup) {
    recheck_seed(state);
  } else {
    state.seed_error.reset();
  }
  return {};
}

std::expected<void, AppError> open_home_destination(ShellState& state, std::uint8_t destination) {
  if (state.page != ShellPage::Home) {
    return std::unexpected(invalid_transition(state.app->screen(), "shell home destination"));
  }
  ShellPage target = ShellPage::Play;
  if (destination == kHomeMultiplayer) {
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

std::expected<void, AppError> open_local_hotseat_setup(ShellState& state) {
  if (state.page != ShellPage::Play) {
    return std::unexpected(invalid_transition(state.app->screen(), "shell local hotseat"));
  }
  if (state.app->screen() != AppScreen::Home) {
    return std::unexpected(invalid_transition(state.app->screen(), "home action"));
  }
  if (auto action = state.app->home_action(false); !action) return action;
  state.page = ShellPage::Setup;
  // A seed typed before stays visible with its error; it does not stop the page from opening.
  const std::string typed = state.seed_text;
  (void)set_setup_seed(state, typed);
  return {};
}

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

}  // namespace zk::shell
