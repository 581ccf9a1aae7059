// The strike setup column: its controls in order, the job controls that are inert while a job runs,
// the seed and notes fields, the availability section, the profile row and the collapsible section.

#include "zk/strike_setup/strike_setup_page.h"

#include <fmt/format.h>

#include <utility>

#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::strike_setup {

namespace {

constexpr float kCacheLineSize = 11.0F;
constexpr std::uint64_t kNotesRows = 3;

// The widget id is made from the parent's id and the label, so two buttons with the same text
// under one parent would share an id. The enabled state is put back afterwards, so it does not
// leak into the next widget.
ui::Response button(ui::Ui& ui, std::string_view text, bool enabled) {
  const bool was = ui.enabled();
  // Combined with the old state, so that a button asked for as enabled stays disabled inside a
  // disabled parent.
  ui.set_enabled(was && enabled);
  ui::ButtonParams params;
  params.id = ui::widget_id_with_key(ui.id(), text);
  params.text = ui::WidgetText{std::string(text)};
  ui::Response response = ui::ui_button(ui, std::move(params));
  ui.set_enabled(was);
  return response;
}

// The child starts at the parent's cursor and may reach the parent's far corner. The parent's
// layout does not advance here: the caller draws into the child and then calls end_row, or the
// next widget would land on top of the row.
ui::Ui row(ui::Ui& ui, std::string_view key) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), key);
  builder.layout = 0;
  builder.max_rect = ui::Rect{ui.cursor(), {ui.max_rect().max.x, ui.max_rect().max.y}};
  return ui::ui_new_child(ui, builder);
}

// Moves the parent's layout past a child row.
void end_row(ui::Ui& ui, const ui::Ui& child) {
  (void)ui::ui_allocate_space(ui, std::max(child.used_rect().width(), 0.0F),
                              std::max(child.used_rect().height(), 0.0F));
}

void centre_on_focus(const ui::Response& response) {
  // gained_focus, not focus held, is the trigger: scrolling whenever the field has focus would
  // pull the view back while the user scrolls away.
  if (response.gained_focus) ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
}

// The field edits the caller's string in place through the buffer, so the caller reads the new
// text from the same variable and uses the response's changed flag to decide whether to hand it
// on.
ui::Response text_field(ui::Ui& ui, std::string_view key, std::string& text, std::uint64_t limit,
                        bool enabled, const ui::Response& label, std::uint64_t rows = 1) {
  const bool was = ui.enabled();
  ui.set_enabled(was && enabled);
  ui::StringTextBuffer buffer(text);
  ui::TextEditOptions options;
  options.text = &buffer;
  options.id = ui::widget_id_with_key(ui.id(), key);
  options.char_limit = limit;
  options.interactive = enabled;
  // The row count alone picks the kind of field: the default of 1 gives a single line, the notes
  // with 3 rows a multiline one.
  options.multiline = rows > 1;
  options.desired_rows = rows;
  const ui::Response response = ui::text_edit_show(ui, std::move(options));
  (void)ui::set_widget_labelled_by(response, label.id);
  centre_on_focus(response);
  ui.set_enabled(was);
  return response;
}

// The typed notes that the shell refused, kept so that the field does not lose them.
struct PendingNotes {
  std::string text;
};

// The text has two possible homes: the shell's state, or an entry in widget memory when the shell
// did not take it. The entry is looked up on each draw and moves back to the shell with the first
// edit made on the Setup page.
void notes_field(shell::SetupShell& setup, StrikeSetupFields& fields, ui::Ui& ui) {
  const shell::ShellState& shell = setup.state();
  const ui::Response label = ui::ui_label(ui, std::string(kNotesLabel));
  const ui::WidgetId pending_id = ui::widget_id_with_key(ui.id(), "setup-notes-pending");
  std::optional<PendingNotes> pending;
  {
    // The inner block ends this guard before the field is drawn; the branches below take their own
    // guard when they need the memory again.
    const ui::WidgetMemoryGuard guard(ui.context());
    pending = guard.memory().get<PendingNotes>(pending_id);
  }
  // The refused text wins over the shell's. Otherwise the next draw would start from the older
  // shell notes and the typing would vanish.
  std::string text = pending ? pending->text : shell.setup_notes;
  const ui::Response field = text_field(ui, kNotesKey, text, kNotesChars, true, label, kNotesRows);
  if (!field.changed) return;
  // The field takes at most 512 characters, the shell keeps as many.
  const std::string& cut = text;
  // Once the shell has the text, the pending entry must go: left behind, it would hide the shell's
  // notes on later draws.
  if (shell.page == shell::ShellPage::Setup) {
    setup.type_setup_notes(cut);
    const ui::WidgetMemoryGuard guard(ui.context());
    (void)guard.memory().take_value<PendingNotes>(pending_id);
    return;
  }
  // The shell takes notes only on the Setup page: the typed text stays in the field and the user
  // is told why it was not kept.
  fields.setup_status.show(std::string(kNotesRefused));
  const ui::WidgetMemoryGuard guard(ui.context());
  guard.memory().put(pending_id, PendingNotes{cut});
}

// The open flag lives in widget memory under the header's id and so outlasts the draw. A section
// that was not opened before has no entry and counts as closed.
void teams_and_schemes(StrikeSetupServices& services, ui::Ui& ui) {
  const ui::WidgetId header_id = ui::widget_id_with_key(ui.id(), kSectionTitle);
  const ui::WidgetId open_id = ui::widget_id_with_key(header_id, "open");
  std::uint8_t open = 0;
  {
    const ui::WidgetMemoryGuard guard(ui.context());
    open = guard.memory().get<std::uint8_t>(open_id).value_or(0);
  }
  ui::ButtonParams params;
  params.id = header_id;
  params.text = ui::WidgetText{std::string(kSectionTitle)};
  params.selected = open != 0;
  params.min_size = {std::max(ui.available_width(), 0.0F), 0.0F};
  const ui::Response header = ui::ui_button(ui, std::move(params));
  centre_on_focus(header);
  if (header.clicked) {
    // The local copy is flipped along with the stored one, so the body appears or disappears in
    // the same draw as the click.
    open = open != 0 ? 0 : 1;
    const ui::WidgetMemoryGuard guard(ui.context());
    guard.memory().put(open_id, open);
  }
  const bool expanded = open != 0;
  // Done before the early return, so that assistive tools are told of the collapsed state as well
  // as of the expanded one.
  ui::update_widget_node(ui.context(), header.id, [&](ui::AccessNode& node) { node.expanded = expanded; });
  if (!expanded) return;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(header_id, "body");
  builder.layout = 1;
  // The body is a child of its own, so the parent has to be moved past the size it used; without
  // the allocation below, later widgets would overlap the imported sections.
  ui::Ui body = ui::ui_new_child(ui, builder);
  services.setup_import_sections(body);
  (void)ui::ui_allocate_space(ui, std::max(body.used_rect().width(), 0.0F),
                              std::max(body.used_rect().height(), 0.0F));
}

}  // namespace

void draw_strike_availability(const shell::ShellState& shell, StrikeSetupServices& services, ui::Ui& ui) {
  const std::optional<PreviewedLandscape> preview = services.previewed_landscape();
  // This test also covers a missing preview, which is why preview can be dereferenced below for
  // the roof flag. The two early returns name the step the user has to take first.
  if (!landscape_previewed(services.landscape_path(), preview)) {
    (void)ui::ui_label(ui, std::string(kLoadPreviewFirst));
    return;
  }
  const weapons::GameWords* words = services.weapon_setting_view();
  if (words == nullptr) {
    (void)ui::ui_label(ui, std::string(kImportWeaponsFirst));
    return;
  }
  const auto stock = services.resolved_starting_stock();
  StrikeInputs inputs;
  inputs.words = words;
  inputs.roof = preview->roof;
  // The pointer refers to the local optional, so inputs must not outlive this call. A null pointer
  // is allowed and makes a row say that the stock is not prepared, unless an earlier reason
  // applies.
  inputs.stock = stock ? &*stock : nullptr;
  inputs.teams = selected_team_numbers(shell.pool_slots);
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), kStrikeAvailabilityKey);
  builder.layout = 1;
  ui::Ui section = ui::ui_new_child(ui, builder);
  (void)ui::ui_label(section, "Strike availability");
  for (std::string& line : strike_lines(inputs)) (void)ui::ui_label(section, std::move(line));
  (void)ui::ui_allocate_space(ui, std::max(section.used_rect().width(), 0.0F),
                              std::max(section.used_rect().height(), 0.0F));
}

void draw_setup_profile_row(StrikeSetupFields& fields, StrikeSetupServices& services, ui::Ui& ui) {
  // Read once, so that the three buttons and the click tests below agree even if a click starts a
  // job during this draw.
  const bool idle = !services.data_job_running();
  ui::Ui buttons = row(ui, "setup-profile-row");
  const ui::Response save = button(buttons, kSaveProfileLabel, idle);
  const ui::Response restore = button(buttons, kRestoreProfileLabel, idle);
  const ui::Response clear = button(buttons, kClearCacheLabel, idle);
  end_row(ui, buttons);
  if (save.clicked && idle) {
    // Stored before the attempt, so the button to return to is known whether the save starts or is
    // refused.
    fields.job_return_focus = save.id;
    // The checks run before the job, and the first refusal is the one shown. The fingerprint is
    // taken just in the branch where the job did start, so a refused save leaves it alone.
    if (auto checked = check_profile_save(services.profile_save_facts()); !checked) {
      fields.setup_status.show(std::move(checked).error());
    } else if (auto started = services.start_setup_profile_save(); !started) {
      fields.setup_status.show(std::move(started).error());
    } else {
      services.take_setup_fingerprint();
      fields.setup_status.show(std::string(kSavingProfile));
    }
  }
  if (restore.clicked && idle) {
    fields.job_return_focus = restore.id;
    const ProfileSaveFacts facts = services.profile_save_facts();
    // Of the save's checks a restore uses the storage refusal alone: the folder chosen now and the
    // size of the applied content do not matter, since the profile brings its own.
    if (facts.storage_refusal) {
      fields.setup_status.show(*facts.storage_refusal);
    } else if (auto started = services.start_setup_profile_restore(); !started) {
      fields.setup_status.show(std::move(started).error());
    } else {
      services.take_setup_fingerprint();
      fields.setup_status.show(std::string(kRestoringProfile));
    }
  }
  if (clear.clicked && idle) services.clear_decoded_preview_cache();
  // The job state is asked again because a click above may just have started one; the cache
  // figures are then left out for this draw.
  if (idle && !services.data_job_running()) {
    const CacheStats stats = services.decoded_preview_cache_stats();
    ui::WidgetText line{
        fmt::format("Decoded preview cache: {} resources, {} bytes. Saved profiles contain "
                    "applied content and selections.",
                    stats.entries, stats.bytes)};
    line.size = kCacheLineSize;
    (void)ui::ui_label(ui, std::move(line), 0);
  }
}

void strike_setup_page(shell::SetupShell& setup, StrikeSetupFields& fields, StrikeSetupServices& services,
                       ui::Ui& ui) {
  const shell::ShellState& shell = setup.state();
  // A snapshot for the controls that a job makes inert. Places that must notice a job started
  // during this draw ask the services again.
  const bool idle = !services.data_job_running();

  // 1. The missions; the shell has left the Setup page when they opened.
  if (button(ui, kMissionsLabel, idle).clicked && idle) {
    if (std::optional<std::string> refused = services.open_missions())
      fields.setup_status.show(std::move(*refused));
    // The rest of the column is skipped for this draw whether the missions opened or were refused;
    // a refusal stays in the status text and shows on the next draw.
    return;
  }
  services.round_supplies_view(ui);
  (void)ui::ui_label(ui, std::string(kDraftKeptLabel));
  (void)ui::ui_label(ui, std::string(kImportIntroLabel));

  // 4. The setup record import.
  {
    const ui::Response label = ui::ui_label(ui, std::string(kRecordFileLabel));
    (void)text_field(ui, kRecordFieldKey, fields.setup_record_filename, kRecordFileChars, idle, label);
    ui::Ui import_row = row(ui, kRecordImportKey);
    // Unlike the profile buttons, the import also needs open game data, so it is inert until a
    // folder is open.
    const ui::Response import = button(import_row, kImportRecordLabel, idle && services.game_data_open());
    end_row(ui, import_row);
    if (import.clicked && idle) {
      fields.job_return_focus = import.id;
      if (!services.game_data_open()) {
        fields.setup_status.show(std::string(kChooseFolderFirst));
      } else if (auto started = services.start_setup_record_import(fields.setup_record_filename); !started) {
        fields.setup_status.show(std::move(started).error());
      } else {
        services.take_setup_fingerprint();
        fields.setup_status.show(std::string(kImportingRecord));
      }
    }
  }

  // 5. A running job can be cancelled.
  if (services.data_job_running()) {
    ui::Ui busy = row(ui, "setup-job-busy");
    (void)ui::ui_spinner(busy);
    // Drawn as enabled because it is meant for the time a job runs. The state is read again at the
    // click, so a job that has already ended is not cancelled.
    if (button(busy, kCancelLoadingLabel, true).clicked && services.data_job_running())
      services.cancel_data_job();
    end_row(ui, busy);
  }
  (void)ui::ui_label(ui, fields.setup_status.text());
  if (fields.game_setup_note) (void)ui::ui_label(ui, *fields.game_setup_note);
  (void)ui::ui_separator(ui);

  // 9. The seed.
  {
    const ui::Response label = ui::ui_label(ui, std::string(kSeedLabel));
    std::string text = shell.seed_text;
    const ui::Response field = text_field(ui, kSeedKey, text, kSeedChars, true, label);
    // The field edits a copy of the seed text, and type_setup_seed carries it to the shell. When
    // that reports false, the focus goes back to the field so the user can correct the entry.
    if (field.changed && !setup.type_setup_seed(text)) ui::request_focus_and_scroll(field);
    (void)ui::ui_label(ui, std::string(kSeedHint));
    if (shell.seed_error) (void)ui::ui_label(ui, *shell.seed_error);
  }

  // 11. The notes.
  notes_field(setup, fields, ui);

  // 12. The resource editors.
  (void)ui::ui_separator(ui);
  (void)ui::ui_label(ui, std::string(kResourceEditorsLabel));
  services.library_section_buttons(ui);
  (void)ui::ui_separator(ui);

  // 13. The scene preview.
  {
    const ui::Response preview = button(ui, kPreviewLabel, true);
    centre_on_focus(preview);
    // The request is used once and then cleared; a flag left set would draw the focus back to this
    // button on each draw.
    if (fields.focus_preview_button) {
      ui::request_focus_and_scroll(preview);
      fields.focus_preview_button = false;
    }
    if (preview.clicked && setup.open_setup_preview_page()) {
      // The page may open while a job runs, but the load waits for an idle state and is skipped
      // when a scene is already loaded.
      if (!services.scene_preview_loaded() && !services.data_job_running())
        services.start_scene_preview_load();
    }
    (void)ui::ui_label(ui, std::string(kPreviewHint));
    (void)ui::ui_separator(ui);
  }

  draw_strike_availability(shell, services, ui);
  // The panel is left out while a quick start is being prepared.
  if (!services.quick_start_preparing()) services.hotseat_start_status_panel(ui);
  draw_setup_profile_row(fields, services, ui);
  teams_and_schemes(services, ui);
}

}  // namespace zk::strike_setup
