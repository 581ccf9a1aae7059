// The scheme card: its per-frame view, the picker, the prompts, the body's controls and the one
// action of a frame.
#include "zk/scheme_page/scheme_page.h"

#include <algorithm>
#include <array>
#include <utility>

#include <fmt/format.h>

#include "zk/base/ascii.h"
#include "zk/base/sentence.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_root.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/scheme_editor/scheme_document.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/workshop/workshop_prompts.h"

namespace zk::scheme_page {
namespace {

using menu::MenuButtonStyle;
using ui::Color32;
using ui::Rect;

constexpr Color32 kBrown = Color32::rgba(107, 58, 18, 255);
constexpr Color32 kRed = Color32::rgba(208, 33, 60, 255);

// The position of a button is its meaning: the frame reads index 0 as Apply and 1 as Discard, and
// passes 2 as the default, so Back keeps the user editing. Reordering the entries means changing
// those comparisons too.
constexpr std::array<workshop::PromptButton, 3> kUnappliedButtons{
    {{"Apply", 0}, {"Discard", 2}, {"Keep editing", 2}}};
// Index 0 commits the held draft and any other answer keeps the saved scheme. The frame passes 1
// as the default, so Back overwrites nothing.
constexpr std::array<workshop::PromptButton, 2> kReplaceButtons{
    {{workshop_schemes::kReplaceSchemeButton, 0}, {workshop_schemes::kKeepSchemeButton, 2}}};

// Mixes the kind into the page's key, 1 for options and 0 for weapons, so that the two cards do
// not share focus or widget state. The overloads below build on this one, adding a control's key
// and then a row's index.
ui::WidgetId page_id(SchemeKind kind) {
  return ui::widget_id_with_index(ui::widget_id_from_key(kSchemePageKey),
                                  kind == SchemeKind::Options ? 1 : 0);
}
ui::WidgetId page_id(SchemeKind kind, std::string_view key) {
  return ui::widget_id_with_key(page_id(kind), key);
}
ui::WidgetId page_id(SchemeKind kind, std::string_view key, std::size_t index) {
  return ui::widget_id_with_index(page_id(kind, key), index);
}

// The two documents signal absence differently: the option document is an optional, the weapon
// document a pointer that may be null.
bool has_document(SchemePageDesktop& desktop, SchemeKind kind) {
  const scheme_editor::SchemeEditorDocuments& documents = desktop.documents();
  return kind == SchemeKind::Options ? documents.options.has_value() : documents.weapons != nullptr;
}

void refuse(menu::MenuFrame& frame, std::string_view title, std::string message) {
  menu::show_menu_notice(frame.motion, frame.notice, std::string(title), std::move(message));
  frame.cues.push_back(menu::kCueRefused);
}

}  // namespace

// Replaces the whole state, so an open picker or prompt, a pending save, a refused name and the
// scroll positions do not survive a reopening. The opening time is carried over because the caller
// owns it and the modal frame is drawn from it.
void reset_scheme_page_state(SchemePageState& state, bool preselect_default) {
  const double opened_at = state.opened_at;
  state = SchemePageState{};
  state.opened_at = opened_at;
  if (preselect_default) state.last_picked_label = std::string(kDefaultLabel);
}

// Recognises the scheme by its bytes, not by what was clicked, so undoing back to a saved scheme's
// values shows its name again. If "A" and "B" hold equal bytes and the user picked "B", the
// remembered selection gives "B"; without it the library order would give "A".
std::optional<std::string> selected_scheme_name(SchemePageDesktop& desktop, SchemeKind kind) {
  const std::optional<std::vector<std::uint8_t>> working = desktop.working_bytes(kind);
  if (!working) return std::nullopt;
  const std::vector<workshop_schemes::SchemeRecord>& library = desktop.library();
  // The remembered scheme must still equal the working copy, and the library must still hold it
  // under that name with the same bytes. An edit, a deletion or an overwrite of the record
  // therefore ends its precedence without anyone clearing it.
  if (const std::optional<RememberedScheme>& remembered = desktop.remembered_selection();
      remembered && remembered->kind == kind && remembered->payload == *working) {
    for (const workshop_schemes::SchemeRecord& record : library) {
      if (record.kind() == kind && record.name == remembered->name && record.payload == *working)
        return record.name;
    }
  }
  for (const workshop_schemes::SchemeRecord& record : library) {
    if (record.kind() == kind && record.payload == *working) return record.name;
  }
  return std::nullopt;
}

// Takes a snapshot for one frame. A value the body changes later in the frame reaches `dirty`,
// `can_undo` and `can_redo` when the next frame builds its view.
SchemePageView scheme_page_view(SchemePageDesktop& desktop, const SchemePageState& state, SchemeKind kind) {
  SchemePageView view;
  const scheme_editor::SchemeEditorDocuments& documents = desktop.documents();
  view.has_document = has_document(desktop, kind);
  if (kind == SchemeKind::Options && documents.options) {
    // Dirty means that the bytes differ from the original, not that edits were made. Changing a
    // value and then setting it back leaves the card unchanged in this sense, even if the undo
    // list is not empty.
    view.dirty = documents.options->working != documents.options->original;
    view.can_undo = !documents.options->undo.empty();
    view.can_redo = !documents.options->redo.empty();
  } else if (kind == SchemeKind::Weapons && documents.weapons) {
    view.dirty = documents.weapons->working != documents.weapons->original;
    view.can_undo = !documents.weapons->undo.empty();
    view.can_redo = !documents.weapons->redo.empty();
  }
  if (view.has_document) view.selected_name = selected_scheme_name(desktop, kind);
  view.busy = desktop.data_job_running();
  view.status = desktop.status_line();
  if (const auto& replace = desktop.replace_draft()) view.replace_name = replace->name;
  view.is_options = kind == SchemeKind::Options;
  view.editable = view.has_document && !view.busy;
  view.name_editing = state.name_editing;
  return view;
}

// The order of the tests matters. A match with a saved scheme wins even over unapplied changes, so
// working bytes equal to a saved scheme show its name and not "Custom". The last picked label,
// such as "Default", is believed only while the document equals its original.
std::string scheme_picker_label(const SchemePageView& view, const SchemePageState& state) {
  if (view.selected_name) return *view.selected_name;
  if (!view.has_document) return "Choose a scheme";
  if (view.dirty || !state.last_picked_label) return "Custom";
  return *state.last_picked_label;
}

// Lists saved schemes first, then "Default", then the game files. The frame rebuilds the list
// while the picker is open and uses an entry's position both for its widget id and for the choice,
// so the order has to be stable from frame to frame.
std::vector<SchemePickerEntry> scheme_picker_entries(SchemePageDesktop& desktop, SchemeKind kind) {
  std::vector<SchemePickerEntry> entries;
  for (const workshop_schemes::SchemeRecord& record : desktop.library()) {
    if (record.kind() == kind)
      entries.push_back({SchemePickerEntry::Source::Saved, record.name, record.name, true});
  }
  // The options kind is offered its defaults unconditionally; weapon defaults are offered only
  // when the desktop reports them present.
  if (kind == SchemeKind::Options || desktop.original_weapon_defaults_present()) {
    entries.push_back(
        {SchemePickerEntry::Source::Default, std::string(kDefaultLabel), std::string(kDefaultLabel), true});
  }
  for (std::string& file : desktop.scheme_files(kind))
    entries.push_back({SchemePickerEntry::Source::GameFile, file, file, true});
  return entries;
}

void choose_picker_entry(SchemePageDesktop& desktop, SchemePageState& state, SchemeKind kind,
                         const SchemePickerEntry& entry) {
  // A choice made while a job runs is not carried out, so the remembered label stays with the
  // entry that was last loaded.
  if (desktop.data_job_running()) {
    desktop.set_status_line(std::string(workshop_schemes::kPickerBusy));
    return;
  }
  // Saved schemes and the defaults are loaded before this call returns, while a game file only
  // starts a job. In each case the remembered label changes after the step has succeeded, so a
  // refusal leaves the old label in place.
  switch (entry.source) {
    case SchemePickerEntry::Source::Saved: {
      const workshop_schemes::SchemeRecord* found = nullptr;
      for (const workshop_schemes::SchemeRecord& record : desktop.library()) {
        // A saved options scheme and a saved weapon scheme may share a name, so the kind is
        // compared as well.
        if (record.kind() == kind && record.name == entry.name) found = &record;
        if (found != nullptr) break;
      }
      if (found == nullptr) return;
      // A copy is taken so that the editor loads from bytes independent of the library's record,
      // and the same copy then becomes the remembered selection.
      RememberedScheme remembered{found->name, kind, found->payload};
      // The edit callback returns nothing, so the result of the load is carried out through this
      // captured variable.
      std::expected<void, base::TextError> loaded{};
      desktop.edit_documents([&](scheme_editor::SchemeEditorDocuments& documents) {
        loaded =
            scheme_editor::load_weapon_scheme_into_editor(documents, kind, base::Bytes(remembered.payload));
      });
      if (!loaded) {
        desktop.set_status_line(std::string(loaded.error().message()));
        return;
      }
      // A saved scheme is recognised by its bytes and needs no label. A label left from an earlier
      // choice would come back as soon as the record no longer matched, for example showing
      // "Default" after the saved scheme was deleted.
      state.last_picked_label.reset();
      desktop.set_status_line(fmt::format("{} selected.", remembered.name));
      // The move comes last because the status sentence above still reads the name.
      desktop.remembered_selection() = std::move(remembered);
      return;
    }
    case SchemePickerEntry::Source::GameFile: {
      // The result has two layers: an empty optional means that no game data is open and ends the
      // choice without a status, while an error inside it is a refusal whose sentence is shown.
      const auto started = desktop.start_scheme_file_load(kind, entry.name);
      if (!started) return;
      if (!*started) {
        desktop.set_status_line(started->error());
        return;
      }
      state.last_picked_label = entry.label;
      desktop.set_status_line(std::string(kLoadingScheme));
      return;
    }
    case SchemePickerEntry::Source::Default: {
      auto loaded = desktop.load_original_scheme_defaults(kind);
      if (!loaded) {
        desktop.set_status_line(std::move(loaded.error()));
        return;
      }
      state.last_picked_label = entry.label;
      desktop.set_status_line(std::string(kOriginalDefaultsSelected));
      return;
    }
  }
}

// The running job is checked here again, although the button is disabled while busy, because the
// function can be called without the card. With no document of the kind nothing happens.
void undo_scheme(SchemePageDesktop& desktop, SchemeKind kind) {
  if (desktop.data_job_running()) return;
  desktop.edit_documents([&](scheme_editor::SchemeEditorDocuments& documents) {
    if (kind == SchemeKind::Options && documents.options) scheme_editor::undo_scheme_edit(*documents.options);
    if (kind == SchemeKind::Weapons && documents.weapons) formats::undo_weapon_edit(*documents.weapons);
  });
}

void redo_scheme(SchemePageDesktop& desktop, SchemeKind kind) {
  if (desktop.data_job_running()) return;
  desktop.edit_documents([&](scheme_editor::SchemeEditorDocuments& documents) {
    if (kind == SchemeKind::Options && documents.options) scheme_editor::redo_scheme_edit(*documents.options);
    if (kind == SchemeKind::Weapons && documents.weapons) formats::redo_weapon_edit(*documents.weapons);
  });
}

// Checks the name, writes the accepted form into the field and hands the save to the draft code.
// Success means that the save was accepted, not that the scheme is stored: the frame announces
// that later, once it finds `pending_saved_name` in the library.
std::expected<void, std::string> save_scheme(SchemePageDesktop& desktop, SchemePageState& state,
                                             SchemeKind kind) {
  std::string& field = desktop.name_field();
  const std::optional<std::string> reserved = desktop.reserved_scheme_name();
  const std::optional<std::string> refusal = desktop.reserved_name_refusal();
  // The optional views point into `reserved` and `refusal`, so both strings must stay alive until
  // the check returns.
  auto name = workshop_schemes::check_workshop_scheme_name(
      field, kind, reserved ? std::optional<std::string_view>(*reserved) : std::nullopt,
      refusal ? std::optional<std::string_view>(*refusal) : std::nullopt);
  // The check reports only a sentence, so a reserved name is told from other refusals by comparing
  // that sentence with the one the check would have used: the game's own when present, else the
  // fallback.
  if (!name) {
    // The field keeps the trimmed name when only the reserved name was refused.
    if (name.error() == (refusal ? std::string_view(*refusal) : workshop_schemes::kReservedNameFallback)) {
      field = std::string(base::trim_ascii_space(field));
      desktop.mark_reserved_name_refusal();
    }
    // Stored after any trimming, so the refusal holds exactly the text now in the field. The page
    // drops the refusal when the two differ, and with the untrimmed text it would vanish at once.
    // The error is copied here because the next line moves it away.
    state.name_refusal = NameRefusal{field, name.error()};
    return std::unexpected(std::move(name.error()));
  }
  // The draft call takes no name and works from the desktop's field, so the accepted name must be
  // in place before it.
  field = *name;
  if (auto saved = workshop_schemes::save_workshop_scheme_draft(desktop, kind, false); !saved)
    return std::unexpected(std::move(saved.error()));
  state.pending_saved_name = *name;
  return {};
}

// Walks back through the shell one page at a time, asking for the page again after each departure
// because leaving changes it. From the library editor the path is 11, 7, 0, and on page 0 the tool
// is marked closed so that the workshop shows its cards.
void close_scheme(SchemePageDesktop& desktop) {
  const std::uint8_t page = desktop.shell_page();
  // Opened from the play setup, on sub-page 1 or 2, the card takes a single step back and leaves
  // the workshop's tool flag alone.
  if (page == kSetupEditorPage && (desktop.shell_sub_page() == 1 || desktop.shell_sub_page() == 2)) {
    desktop.leave_current_page();
    return;
  }
  if (page == kLibraryEditorPage) desktop.leave_current_page();
  if (desktop.shell_page() == kLibraryPage) desktop.leave_current_page();
  if (desktop.shell_page() == kHomePage) desktop.clear_tool_open();
}

// Finishes the editing first and puts the scheme into the play setup only if that really left the
// editor page. The page before and after the call is the sign of success, since
// `finish_scheme_editing` returns nothing.
void apply_scheme(SchemePageDesktop& desktop, SchemeKind kind) {
  const std::uint8_t sub_page = kind == SchemeKind::Options ? 1 : 2;
  const bool on_tool_page =
      desktop.shell_page() == kLibraryEditorPage && desktop.shell_sub_page() == sub_page;
  // The bytes are taken before the editing is finished, because that call commits the working copy
  // and leaves the page; what is applied is what the user saw when pressing Apply.
  std::optional<std::vector<std::uint8_t>> bytes = desktop.working_bytes(kind);
  desktop.finish_scheme_editing(kind);
  if (on_tool_page && desktop.shell_page() != kLibraryEditorPage && bytes) {
    // Set before the store is tried, so that a failure can replace it with its own sentence.
    desktop.set_status_line(std::string(kAppliedStatus));
    if (auto applied = desktop.apply_scheme_to_setup(kind, *bytes); !applied)
      desktop.set_status_line(fmt::format("Selected for this run; not saved: {}", applied.error()));
  }
  if (desktop.shell_page() == kLibraryPage) desktop.leave_current_page();
  if (desktop.shell_page() == kHomePage) desktop.clear_tool_open();
}

namespace {

// The rows of a list with the focused row kept in view.
void keep_in_view(menu::MenuFrame& frame, menu::MenuScroll& scroll, ui::WidgetId id, float top, float height,
                  float viewport, float u) {
  // Acts only in the frame in which the focus moved to this row. Otherwise the focused row would
  // keep pulling the list back while the user scrolls away from it.
  if (!frame.focus.focus_changed_to || *frame.focus.focus_changed_to != id) return;
  const float margin = 0.4F * u;
  // `top` is measured in the unscrolled content. With u at 16 the margin is 6.4, so a row at 500
  // of height 32 in a viewport of 400 at offset 0 gives 500 + 32 + 6.4 - 400, an offset of 138.4.
  if (top - margin < scroll.offset) scroll.offset = std::max(0.0F, top - margin);
  if (top + height + margin > scroll.offset + viewport) scroll.offset = top + height + margin - viewport;
  // The callers have already read the offset for this frame, so the new one needs another frame to
  // be seen.
  ui::request_repaint(frame.ui.context());
}

// Draws the option groups in two columns that scroll together and collects the changed rows,
// writing them to the document after the drawing. The option document must exist; the page makes
// sure of it before calling.
void option_body(SchemePageDesktop& desktop, SchemePageState& state, SchemePageView& view,
                 menu::MenuFrame& frame, SchemeKind kind) {
  const float u = view.unit;
  const Rect& body = view.body;
  const ui::Painter& painter = frame.ui.painter();
  // A copy, so that the rows of a frame are built from one state of the document.
  const std::vector<std::uint8_t> image = desktop.documents().options->working;
  const float column = (body.width() - 1.2F * u) / 2.0F;
  const float offset = menu::update_menu_scroll(state.body_scroll, frame, body);
  std::vector<scheme_editor::OptionWordEdit> changes;
  std::array<float, 2> tops{0.0F, 0.0F};
  const std::vector<OptionGroup>& groups = option_groups();
  for (std::size_t g = 0; g < groups.size(); ++g) {
    // The first three groups go to the left column and the rest to the right. Each column keeps
    // its own running height in `tops`, unscrolled.
    const std::size_t c = g < 3 ? 0 : 1;
    const float left = body.min.x + static_cast<float>(c) * (column + 1.2F * u);
    float& top = tops[c];
    const float y = body.min.y + top - offset;
    if (y + 1.5F * u > body.min.y && y < body.max.y)
      menu::paint_spaced_caps(painter, 0.9F * u, left, y + 0.2F * u,
                              option_group_title(groups[g], desktop.string_tables()), kBrown);
    top += 1.5F * u;
    for (const workshop_controls::SchemeValueRow& row :
         option_scheme_rows(groups[g].words, image, desktop.string_tables())) {
      const ui::WidgetId id = page_id(kind, "option", row.control_id);
      // Called before the visibility test below, so that a row outside the view can still be
      // scrolled in when the focus moves to it.
      keep_in_view(frame, state.body_scroll, id, top, 2.0F * u, body.height(), u);
      const float row_y = body.min.y + top - offset;
      // Advanced before the row may be skipped, so hidden rows still count towards the height the
      // scrollbar gets. A group of four rows takes 1.5 + 4 × 2.3 + 0.7 = 11.4 units.
      top += 2.3F * u;
      // A row is drawn only when it lies wholly inside the body; a group title needs just a part
      // of its line to be inside.
      if (row_y < body.min.y || row_y + 2.0F * u > body.max.y) continue;
      const Rect rect{{left, row_y}, {left + column, row_y + 2.0F * u}};
      const workshop_controls::SchemeRowResult result =
          workshop_controls::scheme_value_row(frame, id, rect, row, view.editable);
      if (result.changed) changes.push_back({row.control_id, result.value});
    }
    top += 0.7F * u;
  }
  menu::paint_menu_scrollbar(state.body_scroll, frame.ui, u, body, std::max(tops[0], tops[1]));
  // The view's busy flag dates from the start of the frame, so the job is asked for again before
  // the document is touched. Changes collected while one runs are dropped.
  if (desktop.data_job_running()) return;
  desktop.edit_documents([&](scheme_editor::SchemeEditorDocuments& documents) {
    // Edits are applied one by one, so a refused value does not hold back the others; its sentence
    // goes to the status line.
    for (const scheme_editor::OptionWordEdit& change : changes) {
      if (!documents.options) break;
      if (auto applied = scheme_editor::apply_option_word_edits(*documents.options, std::span(&change, 1));
          !applied)
        desktop.set_status_line(std::string(applied.error().message()));
    }
  });
}

// Draws the weapon list on the left and the chosen weapon's fields on the right, each with its own
// scroll. As in the options body, changes are collected first and written after the drawing.
void weapon_body(SchemePageDesktop& desktop, SchemePageState& state, SchemePageView& view,
                 menu::MenuFrame& frame, SchemeKind kind) {
  const float u = view.unit;
  const Rect& body = view.body;
  const ui::Painter& painter = frame.ui.painter();
  // The selected slot indexes the names and fields below, so it is kept at 37 or less.
  state.selected_weapon = std::min(state.selected_weapon, kWeaponSlots - 1);
  const Rect list{body.min, {body.min.x + 12.0F * u, body.max.y}};
  const float offset = menu::update_menu_scroll(state.weapon_scroll, frame, list);
  for (std::size_t slot = 0; slot < kWeaponSlots; ++slot) {
    const float top = static_cast<float>(slot) * 2.0F * u;
    const ui::WidgetId id = page_id(kind, "weapon", slot);
    keep_in_view(frame, state.weapon_scroll, id, top, 1.85F * u, list.height(), u);
    const float y = list.min.y + top - offset;
    if (y < list.min.y || y + 1.85F * u > list.max.y) continue;
    const Rect rect{{list.min.x, y}, {list.max.x, y + 1.85F * u}};
    if (menu::menu_button(frame, id, rect, weapon_slot_name(desktop.string_tables(), slot),
                          slot == state.selected_weapon ? MenuButtonStyle::Primary : MenuButtonStyle::Outline,
                          true)
            .activated) {
      state.selected_weapon = slot;
      // Another weapon may have fewer fields, so its list starts from the top.
      state.field_scroll.offset = 0.0F;
    }
  }
  menu::paint_menu_scrollbar(state.weapon_scroll, frame.ui, u, list,
                             static_cast<float>(kWeaponSlots) * 2.0F * u);

  const float left = list.max.x + 1.6F * u;
  const float width = body.max.x - left;
  const std::string name = weapon_slot_name(desktop.string_tables(), state.selected_weapon);
  // Shrinks a long weapon name one step at a time until it fits. With u at 16 it starts at 24 and
  // stops at 8 even if the name is still too wide, which also keeps the loop finite.
  float size = 1.5F * u;
  while (size > 8.0F && menu::measure_menu_text(painter, name, size, menu::kMenuPlainStyle).x > width)
    size -= 1.0F;
  menu::paint_menu_text(painter, left, body.min.y, name, size, menu::menu_style(kRed, menu::kMenuPlainStyle));
  if (!desktop.documents().weapons) return;
  const Rect fields{{left, body.min.y + 2.4F * u}, body.max};
  const std::vector<workshop_controls::SchemeValueRow> rows =
      weapon_scheme_rows(desktop, state.selected_weapon);
  const float field_offset = menu::update_menu_scroll(state.field_scroll, frame, fields);
  std::vector<std::pair<std::uint16_t, std::int32_t>> changes;
  for (std::size_t r = 0; r < rows.size(); ++r) {
    const float top = static_cast<float>(r) * 2.4F * u;
    const ui::WidgetId id = page_id(kind, "weapon-field", rows[r].control_id);
    keep_in_view(frame, state.field_scroll, id, top, 2.0F * u, fields.height(), u);
    const float y = fields.min.y + top - field_offset;
    if (y < fields.min.y || y + 2.0F * u > fields.max.y) continue;
    const workshop_controls::SchemeRowResult result = workshop_controls::scheme_value_row(
        frame, id, Rect{{left, y}, {fields.max.x, y + 2.0F * u}}, rows[r], view.editable);
    if (result.changed) changes.emplace_back(rows[r].control_id, result.value);
  }
  menu::paint_menu_scrollbar(state.field_scroll, frame.ui, u, fields,
                             static_cast<float>(rows.size()) * 2.4F * u);
  if (desktop.data_job_running()) return;
  desktop.edit_documents([&](scheme_editor::SchemeEditorDocuments& documents) {
    // Controls 5016 and 5071 are written straight to words 3 and 14 of the slot. Other controls
    // must be known slider inputs and go through the editor's own setter; a control that is
    // neither changes nothing and reports no error.
    for (const auto& [control, value] : changes) {
      if (!documents.weapons) break;
      std::expected<void, base::TextError> applied{};
      if (control == 5016 || control == 5071) {
        const formats::WeaponWordEdit edit{state.selected_weapon, control == 5016 ? 3U : 14U, value};
        applied = formats::apply_weapon_word_edits(*documents.weapons, std::span(&edit, 1));
      } else if (const formats::WeaponInput* input = formats::find_weapon_input(control);
                 input != nullptr && input->slider) {
        applied = formats::set_weapon_editor_input(*documents.weapons, state.selected_weapon, control, value);
      }
      if (!applied) desktop.set_status_line(std::string(applied.error().message()));
    }
  });
}

}  // namespace

// Reports what was pressed and leaves the work to the frame; value edits and typing in the name
// field are the exceptions and take effect here.
void workshop_scheme_page(SchemePageDesktop& desktop, SchemePageState& state, SchemePageView& view,
                          menu::MenuFrame& frame, SchemeKind kind) {
  const float u = view.unit;
  const ui::Painter& painter = frame.ui.painter();
  // The view holds a single action, so if two controls fired in one frame the one drawn later
  // would win.
  const auto act = [&view](SchemePageAction action) { view.action = action; };

  // Header: the picker, Undo, Redo and Delete.
  const Rect& header = view.header;
  menu::paint_menu_text(painter, header.min.x, header.min.y, "Scheme", 0.78F * u,
                        menu::menu_style(kBrown, menu::kMenuBodyStyle));
  // The 16.4 units kept free on the right are the 0.8 gap, two steps of 5.0 for Undo and Redo, and
  // 5.6 for Delete.
  const Rect picker{{header.min.x, header.min.y + 1.2F * u}, {header.max.x - 16.4F * u, header.max.y}};
  view.picker_anchor = picker;
  if (menu::menu_button(frame, page_id(kind, "picker"), picker, scheme_picker_label(view, state),
                        MenuButtonStyle::Outline, !view.busy)
          .activated) {
    frame.cues.push_back(menu::kCueModalOpened);
    act(SchemePageAction::OpenPicker);
  }
  float x = picker.max.x + 0.8F * u;
  if (menu::menu_button(frame, page_id(kind, "undo"), Rect{{x, picker.min.y}, {x + 4.6F * u, picker.max.y}},
                        "Undo", MenuButtonStyle::Compact, view.can_undo && !view.busy)
          .activated)
    act(SchemePageAction::Undo);
  x += 5.0F * u;
  if (menu::menu_button(frame, page_id(kind, "redo"), Rect{{x, picker.min.y}, {x + 4.6F * u, picker.max.y}},
                        "Redo", MenuButtonStyle::Compact, view.can_redo && !view.busy)
          .activated)
    act(SchemePageAction::Redo);
  x += 5.0F * u;
  // Delete exists only while the working copy equals a saved scheme, so the name passed on is that
  // of a library record.
  if (view.selected_name &&
      menu::menu_button(frame, page_id(kind, "delete"), Rect{{x, picker.min.y}, {x + 5.6F * u, picker.max.y}},
                        "Delete", MenuButtonStyle::Text, !view.busy)
          .activated) {
    act(SchemePageAction::Delete);
    view.action_name = *view.selected_name;
  }

  // Body.
  if (!view.has_document) {
    const std::string_view text = view.busy ? kLoadingText : kChooseSchemeToBegin;
    const ui::Vec2 size = menu::measure_menu_text(painter, text, 1.1F * u, menu::kMenuBodyStyle);
    menu::paint_menu_text(painter, view.body.min.x + (view.body.width() - size.x) / 2.0F,
                          view.body.min.y + (view.body.height() - size.y) / 2.0F, text, 1.1F * u,
                          menu::menu_style(kBrown, menu::kMenuBodyStyle));
  } else if (kind == SchemeKind::Options) {
    option_body(desktop, state, view, frame, kind);
  } else {
    weapon_body(desktop, state, view, frame, kind);
  }

  // The name row.
  if (view.name_row) {
    const Rect& row = *view.name_row;
    menu::paint_menu_text(painter, row.min.x, row.min.y, "Name", 0.78F * u,
                          menu::menu_style(kBrown, menu::kMenuBodyStyle));
    // The 11 units held back are the gap of 1 and the Save button's 10. In a row 54 units wide the
    // field reaches its limit of 22, the button ends at 33 and a refusal sentence gets the 20
    // units from 34 on.
    const float width = std::min(row.width() - 11.0F * u, 22.0F * u);
    const Rect field{{row.min.x, row.min.y + 1.1F * u}, {row.min.x + width, row.min.y + 3.5F * u}};
    // The field takes more than the rule allows, so that a name too long is refused, not cut.
    (void)menu::menu_text_field(frame, page_id(kind, "name"), field, desktop.name_field(), "Scheme name",
                                scheme_library::kSchemeNameFieldChars, false);
    const Rect save{{field.max.x + 1.0F * u, field.min.y}, {field.max.x + 11.0F * u, field.min.y + 2.6F * u}};
    // Stays disabled until the previous save has been settled, so a second save cannot replace the
    // name that is waiting for confirmation.
    if (menu::menu_button(frame, page_id(kind, "save"), save, "Save scheme", MenuButtonStyle::Primary,
                          view.editable && !state.pending_saved_name)
            .activated)
      act(SchemePageAction::Save);
    // Tested after the text field has run, so the sentence disappears in the same frame in which
    // the user changes the name.
    if (state.name_refusal && state.name_refusal->name != desktop.name_field()) state.name_refusal.reset();
    if (state.name_refusal) {
      const Rect beside{{save.max.x + 1.0F * u, row.min.y}, {row.max.x, row.max.y}};
      menu::paint_menu_body_text(painter, beside.min.x, beside.min.y, beside.width(),
                                 state.name_refusal->sentence, 0.78F * u, kRed);
      menu::describe_menu_widget(frame.ui, page_id(kind, "name-refusal"), beside, 0,
                                 state.name_refusal->sentence, true);
    }
  }

  // The status line.
  const std::string status = view.status.empty() && view.busy ? std::string(kWorkingText) : view.status;
  // A real status sentence takes precedence; the working text fills the line only while a job runs
  // and there is nothing else to say.
  if (!status.empty()) {
    menu::paint_menu_body_text(painter, view.status_row.min.x, view.status_row.min.y, view.status_row.width(),
                               status, 0.85F * u, kBrown);
  }

  // The button row.
  const Rect& buttons = view.button_row;
  if (menu::menu_button(frame, page_id(kind, "save-as"),
                        Rect{buttons.min, {buttons.min.x + 9.0F * u, buttons.max.y}}, "Save as\u2026",
                        MenuButtonStyle::Outline, view.has_document)
          .activated)
    act(SchemePageAction::ToggleNameEditing);
  if (menu::menu_button(
          frame, page_id(kind, "cancel"),
          Rect{{buttons.max.x - 17.8F * u, buttons.min.y}, {buttons.max.x - 9.3F * u, buttons.max.y}},
          "Cancel", MenuButtonStyle::Outline, true)
          .activated)
    act(SchemePageAction::Close);
  if (menu::menu_button(frame, page_id(kind, "apply"),
                        Rect{{buttons.max.x - 8.5F * u, buttons.min.y}, buttons.max}, "Apply",
                        MenuButtonStyle::Primary, view.has_document && !view.busy)
          .activated)
    act(SchemePageAction::Apply);
}

// Settles what earlier frames left behind, builds the view, draws the card, then the one list or
// question open over it, and carries out a single action at the end. Acting last keeps documents
// and pages steady while the widgets are laid out.
void workshop_scheme_frame(SchemePageDesktop& desktop, SchemePageState& state, menu::MenuFrame& frame,
                           const Rect& window, SchemeKind kind) {
  const float u = frame.unit;
  // Read once for the two steps below. The queued save may start a job of its own, so the library
  // load further down asks the desktop again instead of using this value.
  const bool idle = !desktop.data_job_running();

  // A scheme job that ended without its answer.
  if (desktop.scheme_job_recorded() && idle) {
    // The record is dropped so that this happens once; if it stayed, each later idle frame would
    // append the suffix to the status again.
    desktop.drop_scheme_job();
    desktop.set_status_line(base::end_sentence(desktop.status_line()) + std::string(kJobLostSuffix));
  }
  // The save waiting for the library load.
  if (idle && desktop.queued_draft()) {
    // Taken out of its place before it is checked, so that one queued save is tried once.
    workshop_schemes::SchemeSaveDraft draft = *std::exchange(desktop.queued_draft(), std::nullopt);
    if (desktop.library_loaded()) {
      if (auto checked = workshop_schemes::check_scheme_draft(desktop, std::move(draft)); !checked)
        desktop.set_status_line(std::move(checked.error()));
    }
  }
  // The first load of the saved scheme library.
  if (!desktop.library_loaded() && !desktop.library_load_requested() && desktop.user_storage_folder() &&
      !desktop.data_job_running()) {
    // Noted before the start, so a load that is refused is not asked for again in the next frame.
    desktop.note_library_load_requested();
    desktop.start_scheme_library_load();
  }

  SchemePageView view = scheme_page_view(desktop, state, kind);
  view.unit = u;

  // A save is confirmed once the library holds what the card shows under that name.
  if (state.pending_saved_name && !view.busy && !desktop.replace_draft()) {
    // Reached when no job runs and no replace question is open. The name is cleared whatever the
    // outcome, so a save that failed is not announced later by chance.
    const std::string pending = *std::exchange(state.pending_saved_name, std::nullopt);
    const std::optional<std::vector<std::uint8_t>> working = desktop.working_bytes(kind);
    if (!desktop.scheme_job_recorded() && !desktop.queued_draft() && working) {
      for (const workshop_schemes::SchemeRecord& record : desktop.library()) {
        // The name is matched without regard to ASCII case but the bytes must be equal: a pending
        // "Storm" is confirmed by a record "STORM" only if that record holds the working copy.
        if (record.kind() != kind || !base::ascii_equal_ignoring_case(record.name, pending) ||
            record.payload != *working)
          continue;
        // The view was built before this point, so its copy is cleared too; otherwise the name row
        // would be laid out for one more frame.
        state.name_editing = false;
        view.name_editing = false;
        menu::show_menu_notice(frame.motion, frame.notice, std::string(kSchemeSavedTitle), pending);
        frame.cues.push_back(menu::kCueWorkshopEvent);
        break;
      }
    }
  }

  bool back = false;
  // With nothing open over the card, Back is consumed before the widgets run and kept in `back`.
  // With a list or question open it is left for that one to handle.
  if (!state.picker_open && state.prompt == SchemePrompt::None && !desktop.replace_draft() &&
      frame.focus.actions.back) {
    frame.focus.actions.back = false;
    back = true;
  }

  // The card's widgets take focus one layer above the workshop cards, and the picker's list two
  // layers above that starting level. Each raise must be undone by the same amount, or later
  // widgets would end up on the wrong layer.
  frame.focus.layer += 1;
  const Rect c =
      menu::menu_modal_frame(frame, window, 56.0F * u, window.height(),
                             kind == SchemeKind::Options ? "Options" : "Weapons", state.opened_at, false);
  view.button_row = Rect{{c.min.x, c.max.y - 2.8F * u}, c.max};
  view.status_row = Rect{{c.min.x, c.max.y - 5.1F * u}, {c.max.x, c.max.y - 3.3F * u}};
  if (view.name_editing) view.name_row = Rect{{c.min.x, c.max.y - 8.7F * u}, {c.max.x, c.max.y - 5.5F * u}};
  view.header = Rect{c.min, {c.max.x, c.min.y + 3.8F * u}};
  const float body_bottom = (view.name_row ? view.name_row->min.y : view.status_row.min.y) - 0.6F * u;
  // In a very low window the body becomes empty and not inverted, since its bottom is never above
  // its top.
  view.body =
      Rect{{c.min.x, c.min.y + 4.6F * u}, {c.max.x - 0.9F * u, std::max(c.min.y + 4.6F * u, body_bottom)}};
  workshop_scheme_page(desktop, state, view, frame, kind);
  frame.focus.layer -= 1;

  // The picker's list under its button.
  if (state.picker_open && view.picker_anchor) {
    const std::vector<SchemePickerEntry> entries = scheme_picker_entries(desktop, kind);
    const ui::Painter& painter = frame.ui.painter();
    frame.focus.layer += 2;
    const Rect& anchor = *view.picker_anchor;
    // Five entries ask for 5 × 2.8 + 1.6 = 15.6 units; the space left under the button in the
    // window limits the height.
    const float height = std::min(static_cast<float>(entries.size()) * 2.8F * u + 1.6F * u,
                                  window.max.y - anchor.max.y - 0.4F * u);
    const Rect drop{{anchor.min.x, anchor.max.y + 0.3F * u},
                    {anchor.max.x, anchor.max.y + 0.3F * u + height}};
    ui::painter_add(
        painter,
        ui::Shape{ui::RectShape{
            drop, {}, Color32::rgba(255, 250, 240, 255), ui::Stroke{2.0F, kBrown}, ui::StrokeKind::Inside}});
    // With neither a matching scheme nor a remembered label the optional is empty and compares
    // unequal to each label, so no entry is highlighted.
    const std::optional<std::string> marked =
        view.selected_name ? view.selected_name : state.last_picked_label;
    std::optional<std::size_t> chosen;
    for (std::size_t i = 0; i < entries.size(); ++i) {
      const float top = drop.min.y + 0.8F * u + static_cast<float>(i) * 2.8F * u;
      if (top + 2.2F * u > drop.max.y - 0.6F * u) break;
      const Rect rect{{drop.min.x + 1.0F * u, top}, {drop.max.x - 1.0F * u, top + 2.2F * u}};
      if (menu::menu_button(frame, page_id(kind, "picker-list", i), rect, entries[i].label,
                            marked == entries[i].label ? MenuButtonStyle::Primary : MenuButtonStyle::Outline,
                            entries[i].enabled)
              .activated)
        chosen = i;
    }
    // Back closes the list alone; the card stays open, because the flag is cleared here and was
    // not taken above.
    if (!chosen && frame.focus.actions.back) {
      frame.focus.actions.back = false;
      frame.cues.push_back(menu::kCueBack);
      state.picker_open = false;
    }
    frame.focus.layer -= 2;
    if (chosen) {
      // The list closes even when the choice is then refused, and the reason appears in the status
      // line.
      state.picker_open = false;
      choose_picker_entry(desktop, state, kind, entries[*chosen]);
    }
  } else if (desktop.replace_draft()) {
    const std::string message = workshop_schemes::replace_scheme_message(*desktop.replace_draft());
    if (const auto chosen = workshop::menu_choice_prompt(frame, page_id(kind, "overwrite"),
                                                         workshop_schemes::kReplaceSchemeTitle, message,
                                                         kReplaceButtons, 1)) {
      // The draft leaves its place before the commit, so the question closes whether the commit
      // succeeds or is refused.
      workshop_schemes::SchemeSaveDraft draft = *std::exchange(desktop.replace_draft(), std::nullopt);
      if (*chosen == 0) {
        if (auto committed = workshop_schemes::commit_scheme_draft(desktop, std::move(draft)); !committed)
          desktop.set_status_line(std::move(committed.error()));
      } else {
        // Nothing was written, so the pending name must go. The next frame would otherwise look
        // for it and could announce a save if the kept scheme happened to have the same bytes.
        state.pending_saved_name.reset();
      }
    }
  } else if (state.prompt == SchemePrompt::Unapplied) {
    if (const auto chosen = workshop::menu_choice_prompt(
            frame, page_id(kind, "ask"), "Unapplied changes",
            "Apply them for your next battles, discard them, or keep editing.", kUnappliedButtons, 2)) {
      state.prompt = SchemePrompt::None;
      // The answer becomes the frame's action and runs through the switch below like a button
      // press. An action the body has already reported is not overridden.
      if (*chosen == 0 && view.action == SchemePageAction::None) view.action = SchemePageAction::Apply;
      if (*chosen == 1 && view.action == SchemePageAction::None) view.action = SchemePageAction::Close;
    }
  } else if (state.prompt == SchemePrompt::Delete) {
    const std::uint8_t chosen =
        workshop::confirm_delete_prompt(frame, page_id(kind, "ask"), "scheme", "schemes", state.prompt_name);
    if (chosen != workshop::kNoChoiceYet) {
      state.prompt = SchemePrompt::None;
      if (chosen == workshop::kDeleteChosen) {
        auto requested = desktop.request_saved_scheme_deletion(kind, state.prompt_name);
        // Success here only means that the deletion was started, which is why the status speaks of
        // it as still going on.
        desktop.set_status_line(requested ? std::string(kDeletingScheme) : std::move(requested.error()));
      }
    }
  }

  SchemePageAction action = view.action;
  // Back counts only when no control was used in the frame. It asks first when there are unapplied
  // changes, while the Cancel button goes straight to Close.
  if (action == SchemePageAction::None && back)
    action = view.dirty ? SchemePageAction::AskUnapplied : SchemePageAction::Close;
  switch (action) {
    case SchemePageAction::None:
      break;
    case SchemePageAction::OpenPicker:
      state.picker_open = true;
      state.picker_highlight = 0;
      break;
    case SchemePageAction::Undo:
      undo_scheme(desktop, kind);
      break;
    case SchemePageAction::Redo:
      redo_scheme(desktop, kind);
      break;
    case SchemePageAction::Delete:
      frame.cues.push_back(menu::kCueModalOpened);
      state.prompt = SchemePrompt::Delete;
      // The name is kept in the state, so the question and the deletion refer to the scheme that
      // was chosen even if the selection changes while the question is open.
      state.prompt_name = view.action_name;
      break;
    case SchemePageAction::AskUnapplied:
      frame.cues.push_back(menu::kCueModalOpened);
      state.prompt = SchemePrompt::Unapplied;
      break;
    case SchemePageAction::ToggleNameEditing:
      // A name typed (or refused) stays on screen: a second click then returns to the field
      // instead of hiding it, so neither the name nor the next letters are lost to the page.
      if (state.name_editing &&
          (state.name_refusal || desktop.name_field() != view.selected_name.value_or(""))) {
        // With "Storm" selected, an untouched "Storm" in the field lets the second click hide the
        // row, while "Storm2" brings the focus back here. With no scheme selected, any text in the
        // field has that effect.
        frame.focus.focused = page_id(kind, "name");
        break;
      }
      state.name_editing = !state.name_editing;
      if (state.name_editing) {
        // Starts from the selected scheme's name; without a selection the field keeps what it
        // already holds.
        if (view.selected_name) desktop.name_field() = *view.selected_name;
        frame.focus.focused = page_id(kind, "name");
      }
      break;
    case SchemePageAction::Save:
      // The notice shows any refusal. One caused by the name also stays beside the field, because
      // `save_scheme` has stored it in the state.
      if (auto saved = save_scheme(desktop, state, kind); !saved)
        refuse(frame, kCantSaveTitle, saved.error());
      break;
    case SchemePageAction::Apply:
      apply_scheme(desktop, kind);
      break;
    case SchemePageAction::Close:
      close_scheme(desktop);
      break;
  }
}

}  // namespace zk::scheme_page
