// A scheme file put into the setup without the user editing it (the restored last battle setup, a
// scheme chosen in the Workshop): its bytes are checked, handed to the shell's transition, and the
// file it came from is remembered so that the setup's selector shows the file's name for as long as
// the setup holds exactly that scheme.
#pragma once

#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/bytes.h"
#include "zk/setup_selectors/scheme_selectors.h"

namespace zk::shell {
class DesktopState;
class SetupShell;
}  // namespace zk::shell

namespace zk::setup_modern {

inline constexpr std::string_view kOptionSchemeSelected = "Your last option scheme is selected.";
inline constexpr std::string_view kWeaponSchemeSelected = "Your last weapon scheme is selected.";

// The texts that say where the setup's schemes came from, and the name offered for each in the
// scheme editors' file name field.
struct SchemeOrigins {
  std::string options_notice{};
  std::string weapons_notice{};
  std::string options_file_name{};
  std::string weapons_file_name{};
};

// What a selection changes: the shell's setup, the selectors' records (through their owner's
// `record_scheme_choice`) and the origins.
struct SchemeSelectionDesktop {
  shell::SetupShell* shell = nullptr;
  setup_selectors::SchemeChoiceRecorder record_scheme_choice{};
  SchemeOrigins* origins = nullptr;
};

// The desktop's `record_setup_scheme_choice` as a selection's recorder.
[[nodiscard]] setup_selectors::SchemeChoiceRecorder desktop_scheme_recorder(shell::DesktopState& desktop);

// Options: more than 4,096 bytes, fewer than 7 or another signature than "OPTFILE" are refused with
// the reader's sentence before the shell is asked; weapons go to the shell's check directly. On
// success the kind's record names `file_name` (cleared without one), so the label reads the file's
// stem, or "Custom" for a nameless scheme. A refusal changes nothing and returns its text.
[[nodiscard]] std::expected<void, std::string> select_setup_scheme(const SchemeSelectionDesktop& desktop,
                                                                   setup_selectors::SchemeKind kind,
                                                                   std::optional<std::string> file_name,
                                                                   base::Bytes bytes);

// The user's saved scheme of `kind` called `name`, from the desktop's one library, selected into the
// setup under its name, so that the setup's scheme choosers show the name while the setup holds its
// bytes. None on success; otherwise the refusal's sentence (the library no longer holding it, or the
// selection's own), with the setup unchanged.
[[nodiscard]] std::optional<std::string> select_saved_setup_scheme(shell::DesktopState& desktop,
                                                                   SchemeOrigins& origins,
                                                                   setup_selectors::SchemeKind kind,
                                                                   std::string_view name);

// The option size, length and signature check that comes before the shell's own.
[[nodiscard]] std::expected<void, std::string> check_option_selection(base::Bytes bytes);

}  // namespace zk::setup_modern
