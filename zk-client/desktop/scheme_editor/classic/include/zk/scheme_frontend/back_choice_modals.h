// The questions asked when the original-style option or weapon editor is left with unapplied edits:
// apply them for this run, discard them, or go on editing. The page-leave guard opens them; the root
// frame draws both every frame after the page, and each draws nothing while closed. Escape and
// clicks outside the window change nothing; "Continue editing" holds the focus when the window
// opens and gives it back to the control that had it.
#pragma once

#include <functional>
#include <optional>
#include <string_view>

#include "zk/scheme_editor_storage/scheme_storage.h"
#include "zk/ui/widget_id.h"

namespace zk::ui {
class UiContext;
}

namespace zk::scheme_frontend {

inline constexpr std::string_view kOptionBackChoiceKey = "option-back-choice";
inline constexpr std::string_view kWeaponBackChoiceKey = "weapon-back-choice";
inline constexpr std::string_view kOptionBackChoiceTitle = "Unapplied option changes";
inline constexpr std::string_view kOptionBackChoiceMessage =
    "Apply for this run, discard pending changes, or continue editing.";
inline constexpr std::string_view kWeaponBackChoiceTitle = "Unapplied weapon changes";
inline constexpr std::string_view kWeaponBackChoiceMessage = "Apply changes for this run, discard them, or keep editing.";
inline constexpr std::string_view kApplyAndReturn = "Apply and return";
inline constexpr std::string_view kDiscardAndReturn = "Discard and return";
inline constexpr std::string_view kContinueEditing = "Continue editing";

// What one dialog reads and changes: the scheme editor's storage desk (whose open flag of the
// dialog's kind is the dialog's), its one-shot focus flag with the owner's step that clears it once
// the focus was given and, for the weapon dialog, the control that had the focus when it opened.
struct BackChoiceDesk {
  scheme_editor_storage::SchemeStorageDesk& storage;
  bool focus_on_open = false;
  std::function<void()> focus_given;
  std::optional<ui::WidgetId> return_focus{};
};

void option_back_choice_modal(BackChoiceDesk& desk, const ui::UiContext& context);
void weapon_back_choice_modal(BackChoiceDesk& desk, const ui::UiContext& context);

}  // namespace zk::scheme_frontend
