// The game controls page: presets, the mouse-play switches, one row of bindings per gameplay
// control, the collapsible classic shortcuts and the Apply, Cancel and Default buttons.
#include "zk/controller_input/game_controls_page.h"

#include <array>
#include <utility>

#include <fmt/format.h>

#include "zk/base/crash.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::controller_input {
namespace {

// The last classic shortcut is fixed at the maximum detail and never offered for binding.
constexpr std::uint8_t kGcpListedShortcuts = kClassicShortcuts - 1;

// The position in this list is the index into `mouse_play`, so the order here must stay the same
// as the order of the three values in the record and in its saved `mouse_play=` line.
constexpr std::array<std::string_view, 3> kGcpMousePlayTexts = {
    "Mouse aims the crosshair", "Mouse wheel selects a tumbet", "Screen edges move the camera"};

// Each text serves twice: as the caption of its preset button and as the start of the status line
// shown after a click.
constexpr std::string_view kGcpModernText = "Modern game controls";
constexpr std::string_view kGcpClassicText = "Classic game controls";

// The empty value is tested before the cast, so `key_name` is asked only about codes that stand
// for a key.
[[nodiscard]] std::string gcp_key_text(std::uint8_t key) {
  return key == kNoInput ? std::string(kUnboundText) : std::string(ui::key_name(static_cast<ui::Key>(key)));
}
[[nodiscard]] std::string gcp_mouse_text(std::uint8_t button) {
  return button == kNoInput ? std::string(kUnboundText) : std::string(mouse_button_name(button));
}
[[nodiscard]] std::string gcp_pad_text(std::uint8_t button) {
  return button == kNoInput ? std::string(kUnboundText) : std::string(controller_button_name(button));
}

// Used wherever the whole working record is replaced or applied. A capture left armed across such
// a change would still be waiting to put the next input into a binding the user has since moved on
// from.
void gcp_clear_captures(GameplayControlsPage& page) {
  page.control_capture.reset();
  page.shortcut_capture.reset();
}

// A horizontal row whose space the parent takes once the row is drawn (`gcp_end_region`).
[[nodiscard]] ui::Ui gcp_row(ui::Ui& parent, std::optional<ui::WidgetId> id = std::nullopt) {
  ui::UiBuilder builder;
  builder.id = id;
  builder.layout = 0;
  return ui::ui_new_child(parent, builder);
}
[[nodiscard]] ui::Ui gcp_column(ui::Ui& parent, ui::WidgetId id) {
  ui::UiBuilder builder;
  builder.id = id;
  builder.layout = 1;
  return ui::ui_new_child(parent, builder);
}
// The space taken runs from the parent's cursor to the far corner of what the child used. With the
// cursor at (10, 40) and a child used up to (210, 64), the parent gives up 200 by 24. A child that
// drew nothing past the cursor takes zero, not a negative size. Call this after the child's last
// widget and before the parent draws anything else, or the two overlap.
void gcp_end_region(ui::Ui& parent, const ui::Ui& child) {
  const ui::Rect used = child.used_rect();
  const ui::Vec2 at = parent.cursor();
  static_cast<void>(
      ui::ui_allocate_space(parent, std::max(0.0F, used.max.x - at.x), std::max(0.0F, used.max.y - at.y)));
}

ui::Response gcp_button(ui::Ui& ui, std::string_view text) {
  ui::ButtonParams params;
  params.text = ui::widget_text_from_str(text);
  return ui::ui_button(ui, std::move(params));
}

void gcp_label(ui::Ui& ui, std::string_view text, std::optional<float> size = std::nullopt) {
  ui::WidgetText widget_text = ui::widget_text_from_str(text);
  widget_text.size = size;
  static_cast<void>(ui::ui_label(ui, std::move(widget_text), 255));
}

// A binding button inside its own child region, so that its id stays the same from frame to frame
// whatever comes before it; its node is named after the control or shortcut it belongs to.
ui::Response gcp_binding_button(ui::Ui& row, ui::WidgetId region_id, std::string_view text,
                                std::string spoken) {
  // The id of the button in this cell ends up in the armed capture (`gcp_arm`), which is why it
  // has to be the same on the next pass.
  ui::Ui cell = gcp_row(row, region_id);
  ui::Response response = gcp_button(cell, text);
  gcp_end_region(row, cell);
  // `spoken` is captured by reference and moved from, so the callback may use it only once and
  // only while this function is still running.
  ui::update_widget_node(row.context(), response.id,
                         [&spoken](ui::AccessNode& node) { node.label = std::move(spoken); });
  return response;
}

// Arms a capture for the button that was clicked: it takes the keyboard focus, which it must keep
// for the capture to stay armed.
[[nodiscard]] ControlCapture gcp_arm(const ui::Response& response, BindingKind kind, std::uint8_t index) {
  ui::request_focus_and_scroll(response);
  // The index is a control number or a shortcut number. Nothing in the capture tells which: that
  // follows from whether the caller stores it in `control_capture` or in `shortcut_capture`.
  return ControlCapture{kind, index, response.id};
}

// Draws one control's name, its four binding buttons and its clear buttons. Clicks change
// `page.working` only; the applied record stays as it is until Apply. There is no button to clear
// the first key, because the saved form demands a key on each control line.
void gcp_control_row(GameplayControlsPage& page, ui::Ui& ui, std::uint8_t control) {
  const std::string_view name = control_label(static_cast<GameplayControl>(control));
  gcp_label(ui, name);
  const GameplayControls& w = page.working;
  // The order must match the values of `BindingKind`, since the loop below casts the index to that
  // type. The texts are made before the buttons are drawn, so a binding cleared further down shows
  // its new text on the next pass. A controller button that is remembered but not in use reads as
  // unbound.
  const std::array<std::string, 4> texts = {
      fmt::format("Keyboard: {}", gcp_key_text(w.key[control])),
      fmt::format("Second key: {}", gcp_key_text(w.second_key[control])),
      fmt::format("Mouse: {}", gcp_mouse_text(w.mouse[control])),
      w.pad_bound[control] == 1 ? fmt::format("Controller: {}", gcp_pad_text(w.pad[control]))
                                : std::string("Controller: Unbound")};
  ui::Ui row = gcp_row(ui, ui::widget_id_with_key_index(ui.id(), "control-row", control));
  for (std::uint8_t kind = 0; kind < texts.size(); ++kind) {
    // Both the control and the kind go into the id, which keeps the four cells of a row apart from
    // each other and from those of other rows.
    const ui::WidgetId region = ui::widget_id_with_key_index_b(row.id(), "binding", control, kind);
    const ui::Response response =
        gcp_binding_button(row, region, texts[kind], fmt::format("{} {}", name, texts[kind]));
    if (!response.clicked) continue;
    // At most one capture is armed at a time: arming one for a control drops one waiting for a
    // shortcut, and `gcp_shortcut_group` does the reverse. Otherwise one key press could answer
    // both.
    page.shortcut_capture.reset();
    page.control_capture = gcp_arm(response, static_cast<BindingKind>(kind), control);
    page.status =
        fmt::format("Press a {} input for {}.", binding_kind_name(static_cast<BindingKind>(kind)), name);
  }
  // The clear buttons drop an armed control capture, whichever control it belongs to, so that the
  // next input does not refill a binding just cleared.
  if (gcp_button(row, "Clear second key").clicked) {
    page.working.second_key[control] = kNoInput;
    page.control_capture.reset();
  }
  if (gcp_button(row, "Clear mouse").clicked) {
    page.working.mouse[control] = kNoInput;
    page.control_capture.reset();
  }
  // The button byte stays remembered; a later capture overwrites it and puts it back in use.
  if (gcp_button(row, "Clear controller").clicked) {
    // With the flag at 0, `control_for_input` passes over the button, so another control or a
    // shortcut may take it.
    page.working.pad_bound[control] = 0;
    page.control_capture.reset();
  }
  gcp_end_region(ui, row);
}

// Draws one shortcut as a column holding its name and a row of three binding buttons and a clear
// button. Like the control rows, it edits the working record only.
void gcp_shortcut_group(GameplayControlsPage& page, ui::Ui& body, std::uint8_t shortcut) {
  ui::Ui group = gcp_column(body, ui::widget_id_with_key_index(body.id(), "classic-shortcut", shortcut));
  const std::string name = classic_shortcut_name(shortcut);
  gcp_label(group, name);
  const GameplayControls& w = page.working;
  // `AltKey` is left out because a shortcut has a single key. `bindings` below must list its texts
  // in this same order.
  constexpr std::array<BindingKind, 3> kinds = {BindingKind::Key, BindingKind::Mouse, BindingKind::Pad};
  const std::array<std::string, 3> bindings = {gcp_key_text(w.shortcut_key[shortcut]),
                                               gcp_mouse_text(w.shortcut_mouse[shortcut]),
                                               gcp_pad_text(w.shortcut_pad[shortcut])};
  ui::Ui row = gcp_row(group);
  for (std::size_t i = 0; i < kinds.size(); ++i) {
    const std::string_view kind_name = binding_kind_name(kinds[i]);
    const ui::WidgetId region =
        ui::widget_id_with_key_index_b(row.id(), "binding", shortcut, static_cast<std::uint8_t>(kinds[i]));
    // The visible text leaves out the shortcut, which the label above already names, while the
    // spoken one carries it: "Mouse: Secondary" is spoken as "Open / close weapon panel Mouse
    // Secondary".
    const ui::Response response =
        gcp_binding_button(row, region, fmt::format("{}: {}", kind_name, bindings[i]),
                           fmt::format("{} {} {}", name, kind_name, bindings[i]));
    if (!response.clicked) continue;
    page.control_capture.reset();
    page.shortcut_capture = gcp_arm(response, kinds[i], shortcut);
    // The cell looks the same while it waits, so the status says what the next input does, as for
    // the controls above.
    page.status = fmt::format("Press a {} input for {}.", kind_name, name);
  }
  // Clears all three devices at once. Shortcuts have no separate flag for the controller, so the
  // empty value alone marks the button as unbound.
  if (gcp_button(row, "Clear shortcut").clicked) {
    page.working.shortcut_key[shortcut] = kNoInput;
    page.working.shortcut_mouse[shortcut] = kNoInput;
    page.working.shortcut_pad[shortcut] = kNoInput;
    page.shortcut_capture.reset();
  }
  // Closed from the inside out: the group must take in the row's space before the body can measure
  // the group.
  gcp_end_region(group, row);
  gcp_end_region(body, group);
}

// Whether the section is open is kept in the widget memory under an id derived from the header,
// not in the page record, so presets, Cancel and Apply leave it alone.
void gcp_classic_shortcuts(GameplayControlsPage& page, ui::Ui& ui) {
  const ui::WidgetId header_id = ui::widget_id_with_key(ui.id(), kClassicShortcutsKey);
  const ui::WidgetId open_id = ui::widget_id_with_key(header_id, "open");
  bool open = false;
  {
    // The inner block ends the guard before the button is drawn; the later write takes a guard of
    // its own.
    const ui::WidgetMemoryGuard guard(ui.context());
    // With no stored value the section counts as closed, which is how it first appears.
    open = ui::widget_state_get_byte(guard.memory(), open_id).value_or(0) != 0;
  }
  ui::ButtonParams params;
  // The id is set by hand because the stored state and the accessibility update below both depend
  // on knowing it.
  params.id = header_id;
  params.text = ui::widget_text_from_str("Classic shortcuts");
  if (ui::ui_button(ui, std::move(params)).clicked) {
    // The local flag is flipped as well as the stored one, so the body appears or goes in the same
    // pass as the click.
    open = !open;
    const ui::WidgetMemoryGuard guard(ui.context());
    ui::widget_state_put_byte(guard.memory(), open_id, open ? 1 : 0);
  }
  // Done before the early return, so that a closed section is reported as collapsed too.
  ui::update_widget_node(ui.context(), header_id, [open](ui::AccessNode& node) { node.expanded = open; });
  if (!open) return;
  ui::Ui body = gcp_column(ui, ui::widget_id_with_key(header_id, "body"));
  for (std::uint8_t shortcut = 0; shortcut < kGcpListedShortcuts; ++shortcut)
    gcp_shortcut_group(page, body, shortcut);
  gcp_end_region(ui, body);
}

}  // namespace

std::string_view binding_kind_name(BindingKind kind) noexcept {
  switch (kind) {
    case BindingKind::Key:
      return "Key";
    case BindingKind::AltKey:
      return "AltKey";
    case BindingKind::Mouse:
      return "Mouse";
    case BindingKind::Pad:
      return "Pad";
  }
  // Reached only for a value that is none of the enumerators.
  return "Key";
}

// The index falls into three runs: 0 to 4 are numbers 1 to 5, 5 to 16 are F1 to F12, and 17 to 25
// come from the table. Index 5 gives F1, 16 gives F12 and 17 the first table entry.
std::string classic_shortcut_name(std::uint8_t index) {
  // The table lookup at the end has no check of its own and relies on this one.
  ZK_CHECK(index < kClassicShortcuts, "classic shortcut index out of range");
  if (index <= 4) return fmt::format("Number {}: fuse / animal count", index + 1);
  if (index <= 16) return fmt::format("Next weapon in F{} category", index - 4);
  constexpr std::array<std::string_view, 9> kNames = {"Select next tumbet",
                                                      "Jump / use attached secondary weapon",
                                                      "Girder rotation / strike direction left",
                                                      "Girder rotation / strike direction right",
                                                      "Open / close weapon panel",
                                                      "Center active tumbet",
                                                      "Cycle tumbet labels",
                                                      "Open / close chat",
                                                      "Cycle visual detail"};
  return std::string(kNames[index - 17]);
}

// Draws the page for one pass and handles its clicks. It returns true only on the pass in which
// Apply succeeded. The presets come before the rows, so the rows already show a preset chosen in
// this pass.
bool game_controls_page(GameplayControlsPage& page, ui::Ui& ui) {
  gcp_label(ui, "Game controls", 22.0F);
  gcp_label(
      ui, "Select a binding, then press one input. Escape / controller Select cancels. Stick: walk and aim.");
  gcp_label(ui, "Double-tap vertical jump for a backflip.", 11.0F);

  {
    ui::Ui row = gcp_row(ui);
    for (const auto& [text, preset] :
         {std::pair{kGcpModernText, &modern_preset}, std::pair{kGcpClassicText, &classic_preset}}) {
      if (!gcp_button(row, text).clicked) continue;
      // Only the working record takes the preset; the bindings in use change when Apply succeeds.
      page.working = preset();
      gcp_clear_captures(page);
      page.status = fmt::format("{} selected. Apply controls to use them.", text);
    }
    gcp_end_region(ui, row);
  }

  for (std::size_t i = 0; i < kGcpMousePlayTexts.size(); ++i) {
    bool on = page.working.mouse_play[i] != 0;
    if (ui::toggle_button(ui, ui::widget_text_from_str(kGcpMousePlayTexts[i]), on).changed)
      page.working.mouse_play[i] = on ? 1 : 0;
  }

  for (std::uint8_t control = 0; control < kGameplayControls; ++control) gcp_control_row(page, ui, control);

  gcp_classic_shortcuts(page, ui);

  bool applied = false;
  {
    ui::Ui row = gcp_row(ui);
    if (gcp_button(row, "Apply game controls").clicked) {
      // The whole record is checked, not just the last edit. On a conflict the working record and
      // any armed capture stay as they are, so the user can go on editing from there.
      if (const std::optional<std::string_view> conflict = check_binding_conflicts(page.working)) {
        page.status = std::string(*conflict);
      } else {
        page.applied = page.working;
        gcp_clear_captures(page);
        // Unlike the returned value, which speaks for this pass alone, the flag stays set in the
        // page; nothing here clears it.
        page.applied_flag = true;
        applied = true;
      }
    }
    if (gcp_button(row, "Cancel control edits").clicked) {
      // Goes back to the last applied record, which need not be one of the presets.
      page.working = page.applied;
      gcp_clear_captures(page);
      page.status = "Control edits canceled.";
    }
    if (gcp_button(row, "Default game controls").clicked) {
      // Loads the same record as the modern preset button, and likewise needs Apply to take
      // effect.
      page.working = modern_preset();
      gcp_clear_captures(page);
    }
    gcp_end_region(ui, row);
  }

  // Drawn last so that a message set by a click in this pass is shown in the same pass.
  if (!page.status.empty()) gcp_label(ui, page.status);
  return applied;
}

}  // namespace zk::controller_input
