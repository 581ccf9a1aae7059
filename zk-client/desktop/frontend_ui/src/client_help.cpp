// The client help dialog: its modal frame, the guide and the notices, its two buttons and how it
// closes.
#include "zk/frontend_ui/client_help.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>
#include <cmath>

#include "zk/data_source/data_source_state.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::frontend_ui {
namespace {

constexpr ui::Color32 kHelpBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr float kHelpInset = 12.0F;
constexpr float kHelpHeadingSize = 22.0F;
constexpr float kHelpGuideRows = 12.0F;

// What the two buttons reported in this frame. The dialog acts on it only after the modal frame is
// finished.
struct HelpChoice {
  bool read_notes = false;
  bool back = false;
};

// A null documents pointer means that no data folder is open, which the notices tell apart from a
// folder without the files.
HelpChoice help_content(AboutDesktop desktop, ui::Ui& content, const SuppliedDocuments* documents) {
  const ui::Rect screen = ui::screen_rect(content.context());
  // The column leaves 48 points of the screen free within its limits: a screen 800 wide gives 560,
  // one 400 wide gives 352 and one 200 wide gives 220.
  const float column = std::clamp(screen.width() - 48.0F, 220.0F, 560.0F);
  ui::UiBuilder builder;
  builder.max_rect = ui::Rect{content.cursor(), {content.cursor().x + column, content.max_rect().max.y}};
  builder.layout = 1;
  ui::Ui inner = ui::ui_new_child(content, builder);
  static_cast<void>(ui::ui_label(
      inner, ui::WidgetText{.text = std::string(kHelpHeading), .size = kHelpHeadingSize}, ui::kWrapAtWidth));

  ui::ScrollArea scroll;
  // Keeps 210 points for what lies outside the scroll area: a screen 600 high leaves 390, and from
  // 310 downwards the area stays at 100.
  scroll.max_height = std::max(screen.height() - 210.0F, 100.0F);
  scroll.auto_shrink_x = false;
  static_cast<void>(ui::scroll_area_show(inner, scroll, [&](ui::Ui& area) {
    // The options hold a pointer to this buffer, so it has to live until the text edit has been
    // shown.
    ui::ReadOnlyTextBuffer guide(kClientGuideText);
    ui::TextEditOptions options;
    options.text = &guide;
    options.id = ui::widget_id_from_key(kClientGuideKey);
    options.multiline = true;
    options.desired_width = std::max(area.available_width() - 8.0F, 1.0F);
    options.desired_rows = static_cast<std::uint64_t>(kHelpGuideRows);
    const ui::Response view = ui::text_edit_show(area, std::move(options));
    ui::update_widget_node(area.context(), view.id,
                           [](ui::AccessNode& node) { node.label = std::string(kClientGuideName); });
    frontend_controls::paint_focus_cue(area, view, kHelpBlack, true);
    static_cast<void>(ui::ui_label(area, ui::widget_text_from_str(kContextHelpNotice), ui::kWrapAtWidth));
    static_cast<void>(
        ui::ui_label(area, ui::widget_text_from_string(manual_notice(documents)), ui::kWrapAtWidth));
    const std::string about = about_notice(documents);
    if (!about.empty())
      static_cast<void>(ui::ui_label(area, ui::widget_text_from_string(about), ui::kWrapAtWidth));
    return 0;
  }));

  // A running data job disables the button as well, because start_about_loading would refuse with
  // the busy status.
  const bool notes_enabled = documents != nullptr && documents->about.kind == SuppliedAbout::Kind::Present &&
                             desktop.data.slot.empty();
  HelpChoice choice;
  // The previous state is restored after the button, so Back does not inherit the disabling and a
  // region disabled by the caller stays disabled.
  const bool was_enabled = inner.enabled();
  if (!notes_enabled) inner.set_enabled(false);
  ui::ButtonParams notes;
  notes.text = ui::widget_text_from_str(kReadSuppliedNotes);
  const ui::Response read = ui::ui_button(inner, std::move(notes));
  inner.set_enabled(was_enabled);
  // While the button is disabled the request is neither served nor cleared. It waits for a frame
  // in which the notes can be read, and Back may take the focus until then.
  const bool notes_focus = desktop.about.help_notes_focus_request && notes_enabled;
  // The request is cleared once the button holds the focus: a second pass of the same frame must
  // not give the first focus to Back meanwhile.
  if (notes_focus) {
    if (ui::response_has_focus(read)) {
      // notes_focus keeps its value from before this line, so Back does not claim the focus in the
      // pass that clears the request either.
      desktop.about.help_notes_focus_request = false;
    } else {
      ui::request_focus(inner.context(), read.id);
    }
  }
  frontend_controls::paint_focus_cue(inner, read, kHelpBlack, true);
  ui::ButtonParams back_params;
  back_params.text = ui::widget_text_from_str(kBackFromHelp);
  const ui::Response back = ui::ui_button(inner, std::move(back_params));
  // The focus request for the supplied notes wins over the dialog's own first focus.
  if (!notes_focus) frontend_controls::claim_dialog_focus(inner, back);
  frontend_controls::paint_focus_cue(inner, back, kHelpBlack, true);
  choice.read_notes = read.clicked;
  choice.back = back.clicked;
  // The child has a layout of its own, so its used size is passed on to the modal's content here;
  // otherwise the content would not grow around the column.
  static_cast<void>(ui::ui_allocate_space(content, inner.used_rect().width(), inner.used_rect().height()));
  return choice;
}

}  // namespace

std::string manual_notice(const SuppliedDocuments* documents) {
  // No folder and a folder without a manual give different notices.
  if (documents == nullptr) return std::string(kManualNoFolder);
  if (!documents->manual) return std::string(kManualAbsent);
  return fmt::format("Supplied manual.pdf is indexed ({} bytes). PDF reading is unavailable in this client.",
                     documents->manual->size);
}

// An empty string means that there is nothing to say, and the caller then adds no label. Without a
// folder the manual's notice already covers the case, and a readable document has its button.
std::string about_notice(const SuppliedDocuments* documents) {
  if (documents == nullptr) return {};
  switch (documents->about.kind) {
    case SuppliedAbout::Kind::Absent:
      return std::string(kAboutAbsent);
    case SuppliedAbout::Kind::TooLarge:
      return fmt::format("Data/About.rtf exceeds the 64 KiB reader bound ({} bytes).", documents->about.size);
    case SuppliedAbout::Kind::Present:
      break;
  }
  return {};
}

// Draws the dialog and returns the wanted page changes instead of making them, since the home
// state is only read here.
HomeChanges client_help_dialog(AboutDesktop desktop, const ui::UiContext& context) {
  const HomePageState& home = desktop.home;
  HomeChanges changes;
  if (!home.help_open) return changes;
  frontend_controls::ClassicModal modal(
      context, frontend_controls::ClassicModalIds(ui::widget_id_from_key(kClientHelpKey)),
      {.inner_margin = kHelpInset});
  ui::Ui& content = modal.content();
  frontend_controls::apply_original_visuals(content);
  std::optional<SuppliedDocuments> documents;
  // Looked up again in each frame while the dialog is open, so the notices and the button follow a
  // change of store. The local copy outlives the content that points to it.
  if (desktop.data.record.asset_store() != nullptr)
    documents = supplied_documents(*desktop.data.record.asset_store());
  const HelpChoice choice = help_content(desktop, content, documents ? &*documents : nullptr);
  // The outside click is tested against this rectangle, so the frame has to be finished first.
  const ui::Rect frame_rect = modal.finish();

  // Reading the notes wins over closing: the return skips the Escape and outside tests, so no
  // CloseHelp is added beside HelpToCredits.
  if (choice.read_notes) {
    changes.push_back(HomeChange{.kind = HomeChangeKind::HelpToCredits});
    // Makes the credits page label its second button as the way back to help.
    desktop.about.credits_opened_from_help = true;
    // A document already loaded is shown again without a new job. Whether the credits page is open
    // is checked only when the result arrives, so the load may start before the caller applies the
    // change.
    if (desktop.about.about_document == nullptr) start_about_loading(desktop);
    return changes;
  }
  const bool escape = frontend_controls::consume_escape(context);
  const bool outside = !escape && modal.clicked_outside(frame_rect);
  if (escape || outside || choice.back) {
    modal.forget_presence();
    // Gives the keyboard focus back to the widget saved in the home state, if there is one.
    if (home.help_saved_focus) ui::request_focus(context, *home.help_saved_focus);
    changes.push_back(HomeChange{.kind = HomeChangeKind::CloseHelp});
  }
  return changes;
}

}  // namespace zk::frontend_ui
