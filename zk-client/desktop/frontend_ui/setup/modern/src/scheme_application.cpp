// The setup's scheme selection from a file's bytes.
#include "zk/setup_modern/scheme_application.h"

#include <algorithm>
#include <utility>

#include "zk/formats/option_scheme.h"
#include "zk/scheme_editor_storage/scheme_editor_state.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_state.h"

namespace zk::setup_modern {

// Puts a chosen scheme into the setup draft through the shell and then records where it came from.
// Option bytes are checked here for size and signature before the shell sees them, while weapon
// bytes go straight to the shell. A saved scheme is looked up by kind and name, and its payload
// then takes the same path as a file's bytes. A refusal returns its text before the choice record,
// the origins or the notice are touched.
std::expected<void, std::string> check_option_selection(base::Bytes bytes) {
  if (bytes.size() > formats::kMaxOptionImportBytes) {
    formats::OptionSchemeError error;
    error.kind = formats::OptionSchemeError::Kind::ImportTooLarge;
    error.count = bytes.size();
    error.limit = formats::kMaxOptionImportBytes;
    return std::unexpected(error.message());
  }
  // This has to come before the signature comparison, which reads kOptionSignatureBytes from the
  // input without a bound of its own.
  if (bytes.size() < formats::kOptionSignatureBytes)
    return std::unexpected(
        formats::SchemeBytesError::truncated_read({0, formats::kOptionSignatureBytes, bytes.size()})
            .message());
  const bool signed_file =
      std::equal(formats::kOptionSignature.begin(), formats::kOptionSignature.end(), bytes.begin(),
                 [](char a, std::uint8_t b) { return static_cast<std::uint8_t>(a) == b; });
  if (!signed_file) return std::unexpected(formats::SchemeBytesError::wrong_signature().message());
  return {};
}

setup_selectors::SchemeChoiceRecorder desktop_scheme_recorder(shell::DesktopState& desktop) {
  // The recorder holds the desktop by reference, so it must not be called after the desktop is
  // gone.
  return [&desktop](setup_selectors::SchemeKind kind, setup_selectors::SchemeChoiceRecord record) {
    desktop.record_setup_scheme_choice(kind, std::move(record));
  };
}

std::expected<void, std::string> select_setup_scheme(const SchemeSelectionDesktop& desktop,
                                                     setup_selectors::SchemeKind kind,
                                                     std::optional<std::string> file_name,
                                                     base::Bytes bytes) {
  shell::SetupShell& shell = *desktop.shell;
  const bool weapons = kind == setup_selectors::SchemeKind::Weapons;
  if (!weapons) {
    if (auto checked = check_option_selection(bytes); !checked) return checked;
    if (auto applied = shell.choose_setup_options(bytes); !applied) return applied;
  } else if (auto applied = shell.choose_setup_weapons(bytes); !applied) {
    return applied;
  }
  const app::SetupDraft& draft = shell.state().app->setup_draft();
  // Read only after the shell has accepted the bytes, so that the record below pairs the name with
  // the scheme now in the draft.
  const app::ChoiceRef& current = weapons ? draft.weapons : draft.options;
  // A name attaches only to a scheme the draft holds; without one the label reads "Custom".
  desktop.record_scheme_choice(
      kind, setup_selectors::SchemeChoiceRecord{current ? file_name : std::nullopt, current});
  SchemeOrigins& origins = *desktop.origins;
  // The name is moved out here, so the record above, which copies it, has to come first.
  if (file_name) (weapons ? origins.weapons_file_name : origins.options_file_name) = *std::move(file_name);
  (weapons ? origins.weapons_notice : origins.options_notice) =
      std::string(weapons ? kWeaponSchemeSelected : kOptionSchemeSelected);
  return {};
}

std::optional<std::string> select_saved_setup_scheme(shell::DesktopState& desktop, SchemeOrigins& origins,
                                                     setup_selectors::SchemeKind kind,
                                                     std::string_view name) {
  const scheme_library::SchemeLibrary& library = desktop.scheme_editor().user_scheme_entries;
  const auto found = std::ranges::find_if(library, [&](const scheme_library::SchemeRecord& record) {
    // The kind is compared as well, so an option scheme and a weapon scheme may share a name.
    return record.kind() == kind && record.name == name;
  });
  if (found == library.end()) return std::string(setup_selectors::kSavedSchemeGone);
  shell::DesktopSetupShell setup_shell(desktop);
  const SchemeSelectionDesktop selection{&setup_shell, desktop_scheme_recorder(desktop), &origins};
  // The result is turned round for the caller: nullopt means the scheme was selected, and a string
  // is the reason it was not.
  if (auto selected = select_setup_scheme(selection, kind, found->name, base::Bytes(found->payload));
      !selected)
    return std::move(selected).error();
  return std::nullopt;
}

}  // namespace zk::setup_modern
