// The three imports of the "Teams and schemes" section, what they brought, and the "Legacy files"
// section at its end.

#include "zk/setup_ui/setup_import_sections.h"

#include <fmt/format.h>

#include <utility>

#include "zk/base/bytes.h"
#include "zk/base/crash.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/captioned_field.h"
#include "zk/ui/choice_popup.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/text_edit.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"
#include "zk/weapons/game_weapon_slots.h"

namespace zk::setup_ui {

namespace {

// Draws the team-pool, option-scheme and weapon-scheme imports in that order, then the collapsible
// legacy section. A click hands a filename to the services, which either refuse or start a job,
// and both answers go to the one status line. Imported data does not come back from that call: the
// caller passes it in through the fields, and the controls for it stay hidden while it is absent.
// The team picks and the weapon choice are written back through the same fields.
constexpr std::size_t kFileNameChars = 4096;
constexpr std::size_t kSchemeRowsOffset = 24;
constexpr std::size_t kSchemeRowBytes = 140;
constexpr std::int32_t kUnlimitedStock = 10;

// Parent id and text make the id, so texts must differ under one parent. The enabled state is
// restored before returning. A button that gains focus is scrolled to the centre, so that moving
// the focus does not leave it out of view.
ui::Response button(ui::Ui& ui, std::string_view text, bool enabled) {
  const bool was = ui.enabled();
  ui.set_enabled(was && enabled);
  ui::ButtonParams params;
  params.id = ui::widget_id_with_key(ui.id(), text);
  params.text = ui::WidgetText{std::string(text)};
  ui::Response response = ui::ui_button(ui, std::move(params));
  ui.set_enabled(was);
  if (response.gained_focus) ui::scroll_to_response(response, static_cast<std::uint8_t>(ui::Align::Center));
  return response;
}

// The import button in its own row; the job's start or its refusal on the status line.
template <class Start>
void import_row(ui::Ui& ui, std::string_view key, std::string_view text, bool enabled,
                const ui::StatusLine& status, std::string_view progress, SetupImportServices& services,
                Start&& start) {
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), key);
  builder.layout = 1;
  // The row is laid out in a child, and the space it used is then claimed in the parent so that
  // what follows does not overlap it. A negative width or height counts as 0.
  ui::Ui row = ui::ui_new_child(ui, builder);
  const ui::Response pressed = button(row, text, enabled);
  (void)ui::ui_allocate_space(ui, std::max(row.used_rect().width(), 0.0F),
                              std::max(row.used_rect().height(), 0.0F));
  if (!pressed.clicked || !enabled) return;
  ui::request_focus_and_scroll(pressed);
  // Stored before start runs, so the id to return the focus to is already in place when the job
  // begins.
  services.set_job_return_focus(pressed.id.value);
  if (auto started = start(); !started) {
    status.show(std::move(started).error());
  } else {
    status.show(std::string(progress));
  }
}

void weapon_section(SetupImportFields& fields, SetupImportServices& services, ui::Ui& ui) {
  // Without an applied scheme even the note is left out, and the chosen slot is not checked.
  if (fields.applied_weapon_scheme == nullptr) return;
  ZK_CHECK(fields.chosen_weapon_slot < kWeaponChoiceRows, "the chosen weapon slot is below 38");
  (void)ui::ui_label(ui, fields.weapon_scheme_note);
  const ui::Response label = ui::ui_label(ui, "Weapon choice");
  // The button text is made before the list runs, so a new choice shows on it from the next frame,
  // while the stock and setting lines below already use it in this one.
  ui::ChoicePopup popup{
      ui::widget_id_from_key(kWeaponChoiceKey),
      ui::widget_text_from_string(std::string(weapon_choice_label(fields.chosen_weapon_slot)))};
  const ui::ChoicePopupResponse response = ui::choice_popup(ui, std::move(popup), [&](ui::Ui& list) {
    for (std::size_t row = 0; row < kWeaponChoiceRows; ++row) {
      if (ui::popup_row(list, fields.chosen_weapon_slot == row, std::string(weapon_choice_label(row)))
              .clicked)
        fields.chosen_weapon_slot = row;
    }
  });
  (void)ui::set_widget_labelled_by(response.anchor, label.id);
  const auto slot = static_cast<std::size_t>(fields.chosen_weapon_slot);
  (void)ui::ui_label(ui, initial_stock_line(*fields.applied_weapon_scheme, slot));
  if (std::optional<std::string> setting = weapon_setting_text(services.weapon_setting_line(slot)))
    (void)ui::ui_label(ui, std::move(*setting));
}

// The open flag lives in widget memory under an id derived from the header's, so it lasts from
// frame to frame. No stored value means closed.
void legacy_section(SetupImportFields& fields, SetupImportServices& services, ui::Ui& ui) {
  const ui::WidgetId header_id = ui::widget_id_with_key(ui.id(), kLegacySectionTitle);
  const ui::WidgetId open_id = ui::widget_id_with_key(header_id, "open");
  std::uint8_t open = 0;
  {
    const ui::WidgetMemoryGuard guard(ui.context());
    open = guard.memory().get<std::uint8_t>(open_id).value_or(0);
  }
  ui::ButtonParams params;
  params.id = header_id;
  params.text = ui::WidgetText{std::string(kLegacySectionTitle)};
  params.selected = open != 0;
  params.min_size = {std::max(ui.available_width(), 0.0F), 0.0F};
  const ui::Response header = ui::ui_button(ui, std::move(params));
  if (header.gained_focus) ui::scroll_to_response(header, static_cast<std::uint8_t>(ui::Align::Center));
  if (header.clicked) {
    // Flipped before expanded is worked out, so the body appears or goes in the frame of the
    // click; the header's selected look in that frame still comes from the old value.
    open = open != 0 ? 0 : 1;
    const ui::WidgetMemoryGuard guard(ui.context());
    guard.memory().put(open_id, open);
  }
  const bool expanded = open != 0;
  ui::update_widget_node(ui.context(), header.id, [&](ui::AccessNode& node) { node.expanded = expanded; });
  if (!expanded) return;
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(header_id, "body");
  builder.layout = 1;
  ui::Ui body = ui::ui_new_child(ui, builder);
  legacy_inspection_section(fields.legacy, services, body);
  (void)ui::ui_allocate_space(ui, std::max(body.used_rect().width(), 0.0F),
                              std::max(body.used_rect().height(), 0.0F));
}

}  // namespace

// default_shots is held one below the number shown: 0 reads as 1 shot.
std::array<std::string, 2> option_summary_lines(const OptionSummary& summary) {
  return {fmt::format("Round time: {} seconds \u00B7 Turn time: {} seconds \u00B7 Wind strength: {}",
                      summary.round_time, summary.turn_time, summary.wind_strength),
          fmt::format("Default shots: {} \u00B7 Water rise: {} pixels \u00B7 Initial hazards: {}",
                      static_cast<unsigned>(summary.default_shots) + 1U, summary.water_rise,
                      summary.oil_drums ? "OilDrums" : "Mines")};
}

// The row is first turned into the game's own slot number. 0 there stands for no known weapon and
// is caught before the name lookup.
std::string_view weapon_choice_label(std::size_t frontend_slot) {
  const std::uint8_t game = weapons::game_slot_of_scheme_row(frontend_slot);
  if (game == 0) return "Unidentified weapon";
  return weapons::game_weapon_slot(game).long_name;
}

// The stock is the little-endian word that opens the slot's 140-byte row: slot 2 is read at 24 + 2
// * 140 = 304, slot 37 at 5204. The check stops a larger slot before its offset is used.
std::string initial_stock_line(const std::array<std::uint8_t, kWeaponImageBytes>& image,
                               std::size_t frontend_slot) {
  ZK_CHECK(frontend_slot < kWeaponChoiceRows, "a frontend weapon slot is below 38");
  const std::int32_t word = base::read_i32_le(base::Bytes(image.data(), image.size()),
                                              kSchemeRowsOffset + frontend_slot * kSchemeRowBytes);
  // The whole word is compared with 10, while only its low byte is printed, so the number shown
  // lies between 0 and 255.
  if (word == kUnlimitedStock) return "Initial stock: Unlimited";
  return fmt::format("Initial stock: {}", static_cast<unsigned>(static_cast<std::uint32_t>(word) & 0xFFU));
}

// Only the numbers that belong to the kind are used: the offset for a division by zero, delay and
// crate weight for a present setting. Without a setting the caller gets nullopt and draws no line.
std::optional<std::string> weapon_setting_text(const WeaponSettingLine& line) {
  switch (line.kind) {
    case WeaponSettingLine::Kind::DividesByZero:
      return fmt::format("Weapon setting at GAME {:#x} divides by zero; executable setting view unavailable",
                         line.game_offset);
    case WeaponSettingLine::Kind::Present:
      return fmt::format("Weapon delay: {} \u00B7 Crate weight: {}", line.delay, line.crate_weight);
    case WeaponSettingLine::Kind::None:
      break;
  }
  return std::nullopt;
}

void setup_import_sections(SetupImportFields fields, SetupImportServices& services, ui::Ui& ui) {
  // Asked once, so the three imports are drawn from one answer even when a row has just started a
  // job. The import buttons also need open game data; editing a filename or applying teams needs
  // only that no job runs.
  const bool idle = !services.data_job_running();
  const bool can_import = idle && services.game_data_open();
  (void)ui::ui_separator(ui);

  (void)ui::captioned_text_field(ui, "Team pool filename", fields.team_pool_filename,
                                 {.char_limit = kFileNameChars, .enabled = idle});
  import_row(ui, kTeamsImportKey, "Import team pool", can_import, fields.setup_status,
             "Importing team pool\u2026", services,
             [&] { return services.start_team_pool_import(fields.team_pool_filename); });
  (void)ui::ui_label(ui, fields.team_pool_note);
  if (fields.team_pool != nullptr) {
    // Rebuilt on each draw while a pool is present. An index into the labels is the record
    // position that team_picks holds, so the two must keep the same order.
    const std::vector<std::string> labels = pool_team_labels(*fields.team_pool);
    for (std::size_t slot = 0; slot < kTeamSlots; ++slot)
      setup_team_dropdown(ui, slot, labels, fields.team_picks);
    if (button(ui, "Apply selected teams", idle).clicked && idle) {
      // The picks are handed over as they stand, including one past the end of the pool. The count
      // in the sentence is the services' answer and is not worked out here.
      if (auto applied = services.apply_imported_team_pool(fields.team_picks); !applied) {
        fields.setup_status.show(std::move(applied).error());
      } else {
        fields.setup_status.show(fmt::format("Selected {} teams in slot order.", *applied));
      }
    }
  }

  (void)ui::captioned_text_field(ui, "Option scheme filename", fields.option_scheme_filename,
                                 {.char_limit = kFileNameChars, .enabled = idle});
  import_row(ui, kOptionsImportKey, "Import option scheme", can_import, fields.setup_status,
             "Importing option scheme\u2026", services,
             [&] { return services.start_option_scheme_import(fields.option_scheme_filename); });
  (void)ui::ui_label(ui, fields.option_scheme_note);
  if (fields.option_summary) {
    for (std::string& line : option_summary_lines(*fields.option_summary))
      (void)ui::ui_label(ui, std::move(line));
    // The health comes from the services and not from the summary; its line is left out when they
    // have no value.
    if (const std::optional<std::uint16_t> health = services.starting_health())
      (void)ui::ui_label(ui, fmt::format("Starting health: {}", *health));
  }

  (void)ui::captioned_text_field(ui, "Weapon scheme filename", fields.weapon_scheme_filename,
                                 {.char_limit = kFileNameChars, .enabled = idle});
  // Pending weapon edits hold back this import alone, and its filename can still be edited
  // meanwhile.
  import_row(ui, kWeaponsImportKey, "Import weapon scheme for setup",
             can_import && !fields.weapon_edits_pending, fields.setup_status, "Importing weapon scheme\u2026",
             services, [&] { return services.start_weapon_scheme_import(fields.weapon_scheme_filename); });
  weapon_section(fields, services, ui);

  // Drawn whatever was imported. It asks for the job state itself, so a job started by a row above
  // can already disable its buttons in this frame.
  legacy_section(fields, services, ui);
}

}  // namespace zk::setup_ui
