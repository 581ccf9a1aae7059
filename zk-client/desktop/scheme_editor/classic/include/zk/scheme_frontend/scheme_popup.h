// The original-style scheme editor's drop-down of saved and supplied schemes. Its button shows the
// saved scheme that equals the working copy, else "Custom"; its list holds the user's saved schemes
// of the kind, then (after a separator when both are there) the game data's supplied scheme files.
// A saved scheme goes into the editor at once as an undoable draft; a supplied file starts its load
// on the data worker, and only while the kind's document has no unapplied edits.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <string_view>

#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/scheme_library/scheme_library.h"
#include "zk/ui/geometry.h"
#include "zk/ui/ui.h"

namespace zk::assets {
struct AssetStore;
}
namespace zk::ui {
class Ui;
}

namespace zk::scheme_frontend {

using scheme_library::SchemeKind;
using scheme_library::SchemeRecord;

inline constexpr std::string_view kSchemePopupKey = "saved-and-supplied-schemes";
inline constexpr std::string_view kCustomScheme = "Custom";
inline constexpr std::string_view kNoSavedSchemes = "No saved schemes. Use Default or open Scheme files and tools.";
inline constexpr std::string_view kSchemeSelected = "Scheme selected as an undoable draft. Apply to use it.";
inline constexpr std::string_view kLoadingSuppliedScheme = "Loading supplied scheme…";
// The front end's cue of a weapon scheme choice.
inline constexpr std::uint8_t kWeaponChoiceCue = 24;

struct SchemePopupChoice {
  std::optional<std::size_t> saved;
  std::optional<std::string> supplied;
  // The drop-down's button, for the caller's tab order and description.
  ui::Response anchor{};
};

struct SchemePopupRows {
  SchemeKind kind = SchemeKind::Options;
  // The saved scheme equal to the working copy, if any.
  std::optional<std::string> preset_name;
  // The saved schemes of the kind in library order, and the supplied files of the kind.
  std::span<const SchemeRecord> saved;
  std::span<const std::string> supplied;
  // The kind's document has unapplied edits: no supplied file may replace it.
  bool unapplied_edits = false;
};

// The drop-down at the rectangle (23 points high); enabled as the region is.
[[nodiscard]] SchemePopupChoice saved_and_supplied_schemes_popup(ui::Ui& ui, const ui::Rect& rect,
                                                                 const SchemePopupRows& rows);

// What applying a choice changes besides the storage desk.
struct SchemePopupServices {
  std::shared_ptr<const assets::AssetStore> game_data;
  std::function<void(std::uint8_t)> request_frontend_sound;
  // The setup's fingerprint as it is now; it covers the file name fields, so it is taken again
  // after the chosen path has replaced the name. Unset: the desk's own stands.
  std::function<std::optional<std::array<std::uint8_t, 32>>()> setup_fingerprint;
};

// Applies the frame's choice right after the drop-down was drawn.
void apply_scheme_popup_choice(scheme_editor_storage::SchemeStorageDesk& desk, const SchemePopupServices& services,
                               SchemeKind kind, std::span<const SchemeRecord> saved, const SchemePopupChoice& choice);

}  // namespace zk::scheme_frontend
