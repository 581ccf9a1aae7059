// The setup page's two scheme selectors (weapons under caption 1167 with drop-down 1039, options
// under caption 1166 with drop-down 1037) and its two captioned section frames ("Player roster" and
// "Selected terrain"). A selector lists the scheme files that the open game data supplies for its
// kind, then the user's saved schemes of that kind by name. Picking a file starts its background
// load, and the setup keeps its previous scheme until the load has been validated; picking a saved
// scheme puts its bytes into the setup at once, under its name. The blocks keep no state of their own beyond
// the popup's open state in the UI memory; what outlives a frame is in `SetupSchemeFields`, which the desktop
// owns.
#pragma once

#include <array>
#include <cstdint>
#include <functional>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/app/app_types.h"
#include "zk/data_source/data_source_state.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/scheme_navigation/scheme_navigation.h"
#include "zk/setup_control_rects/setup_control_rect.h"
#include "zk/setup_selectors/setup_text.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::ui {
class Ui;
}

namespace zk::setup_selectors {

using scheme_library::SchemeKind;

inline constexpr std::string_view kChooseAScheme = "Choose a scheme";
inline constexpr std::string_view kCustomScheme = "Custom";
inline constexpr std::string_view kNoSuppliedSchemes =
    "No supplied schemes in this data root. Open the editor to create or load a user scheme.";
inline constexpr std::string_view kChooseOriginalData = "Choose original data in Settings first.";
inline constexpr std::string_view kSavedSchemeGone =
    "That saved scheme is no longer in the library. The setup is unchanged.";

// Which supplied file (its path) or saved scheme (its name) was last applied to the draft, and the
// identity the draft gave the scheme it produced. The label compares that identity with the draft's
// current one. A supplied path always has its folder ("options/", "weapons/") and a saved scheme's
// name has no separator, so the two never meet.
struct SchemeChoiceRecord {
  std::optional<std::string> path{};
  app::ChoiceRef identity{};
  friend bool operator==(const SchemeChoiceRecord&, const SchemeChoiceRecord&) = default;
};

// The scheme files that the open game data supplies, per kind, listed once per folder by the scheme
// pages' one listing.
using SuppliedSchemeLists = scheme_navigation::SchemeFileLists;
using scheme_navigation::list_scheme_files;

// What the selectors keep between frames, owned by the desktop.
struct SetupSchemeFields {
  SchemeChoiceRecord option_record{};
  SchemeChoiceRecord weapon_record{};
  SuppliedSchemeLists supplied{};
  // The path whose load runs, per kind; the result's handler reads it.
  std::optional<std::string> option_pending{};
  std::optional<std::string> weapon_pending{};
};

// The record's operations: a scheme put into the setup becomes the kind's record (with the file it
// came from, or none), and a picked file's path waits for its load.
void record_scheme_choice(SetupSchemeFields& schemes, SchemeKind kind, SchemeChoiceRecord record);
void await_scheme_file(SetupSchemeFields& schemes, SchemeKind kind, std::string path);

// The record's owner carrying out `record_scheme_choice` on its record, for the selections that
// put a scheme into the setup.
using SchemeChoiceRecorder = std::function<void(SchemeKind, SchemeChoiceRecord)>;

// The desktop's part in one frame of the selectors: the draft, the scheme fields as they read them
// and the owner's `await_scheme_file` on them, the data source record they read (the job slot's
// state and the open game data), the slot a picked file's load starts in and the desktop's note
// that the setup awaits that load, the terrain status that refusals and the loading notice go to,
// the earlier game's texts, and the current setup fingerprint that a started load records.
struct SchemeSelectorDesktop {
  const app::SetupDraft* draft = nullptr;
  const SetupSchemeFields* schemes = nullptr;
  std::function<void(SchemeKind, std::string)> await_scheme_file{};
  const data_source::DataSourceState* data = nullptr;
  data_source::DataJobSlot* slot = nullptr;
  std::function<void(data_source::PageRef)> await_scheme_load{};
  std::string* terrain_status = nullptr;
  // The page's text lookup; without one the built-in captions stand.
  SetupTextLookup frontend_text{};
  std::function<std::array<std::uint8_t, 32>()> setup_fingerprint{};
  // The user's saved schemes as the desktop's one library holds them (none or empty until it has
  // been read), and the desktop's selection of one into the setup under its name: none on success,
  // else the refusal's sentence, the setup unchanged.
  const scheme_library::SchemeLibrary* saved = nullptr;
  std::function<std::optional<std::string>(SchemeKind, const scheme_library::SchemeRecord&)> select_saved{};
};

// The names of the library's saved schemes of `kind`, in library order.
[[nodiscard]] std::vector<std::string> saved_scheme_names(const scheme_library::SchemeLibrary& library,
                                                          SchemeKind kind);

// The closed selector's text: the chosen file's name without its last extension while the draft's
// scheme is still the one that file produced, "Custom" when the draft has another scheme, "Choose a
// scheme" when it has none.
[[nodiscard]] std::string scheme_choice_label(const SchemeChoiceRecord& record,
                                              const app::ChoiceRef& draft_scheme);

// The record's path while the draft's scheme is still the one it produced; none otherwise.
[[nodiscard]] std::optional<std::string> current_scheme_file(const SchemeChoiceRecord& record,
                                                             const app::ChoiceRef& draft_scheme);

// A supplied file's row label: its file name without the last extension. A name with no dot after
// its first character, and "..", stay whole; a path without a file name gives the empty text.
[[nodiscard]] std::string scheme_file_label(std::string_view path);

// The drop-down of one selector: its anchor shows the current label, its rows the supplied files and
// after them the saved schemes' names (the current one's row checked); a chosen file's path is
// written into `picked`, a chosen saved scheme's name into `picked_saved`.
struct SchemeChoicePopup {
  const setup_control_rects::SetupPageLayout* layout = nullptr;
  std::uint32_t dropdown_id = 0;
  // The default caption, which also keys the widget.
  std::string_view widget_key{};
  std::string current_label{};
  const std::vector<std::string>* supplied = nullptr;
  std::optional<std::string> current_file{};
  std::optional<std::string>* picked = nullptr;
  std::vector<std::string> saved{};
  std::optional<std::string>* picked_saved = nullptr;
  bool store_present = false;
  std::string caption{};
  std::string* page_hint = nullptr;
};

void scheme_choice_popup(ui::Ui& ui, const SchemeChoicePopup& popup);

// Puts the saved scheme of `kind` called `name` into the setup through the desktop's selection, and
// says in the terrain status that it was selected, or why not (the refusal's sentence, or that the
// library no longer holds it); the setup is unchanged on a refusal.
void select_saved_scheme(SchemeSelectorDesktop& desktop, SchemeKind kind, std::string_view name);

// The "Player roster" (1065) and "Selected terrain" (1265) frames.
void setup_section_frames(const SchemeSelectorDesktop& desktop, ui::Ui& ui,
                          const setup_control_rects::SetupPageLayout& layout);

// One selector, weapons or options; `page_hint` is the frame's hint slot, when it has one.
void setup_scheme_selector(SchemeSelectorDesktop& desktop, ui::Ui& ui,
                           const setup_control_rects::SetupPageLayout& layout, SchemeKind kind,
                           std::string* page_hint);

// The setup's per-frame step for a load started here (the data source's `scheme_load_awaited`
// marker): on Setup, once the slot is idle, the marker is cleared and the operation's final status
// is copied into the terrain status. Elsewhere, or while the load runs, nothing changes.
void settle_scheme_load_report(data_source::DataSourceState& data, bool on_setup,
                               std::string& terrain_status);

// After the pump applied a load started here: the kind's record becomes the pending path with the
// identity the draft now carries, and the pending name is cleared. Without a pending name nothing
// changes.
void record_applied_scheme(SetupSchemeFields& schemes, SchemeKind kind, const app::ChoiceRef& draft_scheme);

}  // namespace zk::setup_selectors
