// The rename, connecting and waiting modals and the join password prompt. Names, addresses and the
// typed password are drawn as the player or the lobby traffic left them, each clipped to its
// control; the password never reaches the status line.
#include "zk/multiplayer_screen/multiplayer_modals.h"

#include <algorithm>
#include <array>
#include <utility>
#include <variant>

#include <fmt/format.h>

#include "screen_tabs.h"
#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/dialog_geometry/template_queries.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/classic_modal.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/hints/accessible_text.h"
#include "zk/menu_hub/hub.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/net/network_error.h"
#include "zk/network_host/join_request.h"
#include "zk/network_session/network_session.h"
#include "zk/platform/clock.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::multiplayer_screen {

namespace {

using dialog_geometry::DialogUnitsRect;
using multiplayer::MultiplayerState;

// Keys into the desk's dialog templates. Each dialog also has fallback sizes and rectangles in the
// code, so a template that is not there changes the layout but does not prevent the dialog from
// being drawn.
constexpr std::uint16_t kRenameTemplate = 221;
constexpr std::uint16_t kConnectTemplate = 243;
constexpr std::uint16_t kHostWaitingTemplate = 297;
constexpr std::uint16_t kMemberWaitingTemplate = 4938;
constexpr std::uint16_t kPasswordTemplate = 206;

// Keys into the string table, a different number space from the templates: 206 here is a string,
// while kPasswordTemplate with the same value is a dialog.
constexpr std::uint16_t kNameString = 206;
constexpr std::uint16_t kWaitingString = 386;
constexpr std::uint16_t kPasswordTitleString = 123;
constexpr std::uint16_t kPasswordMessageString = 121;
constexpr std::uint16_t kOkString = 743;
constexpr std::uint16_t kPasswordBitmap = 260;
constexpr std::uint8_t kSubmitSound = 0;
constexpr std::string_view kPasswordInkKey = "password-ink";
// The limit given to the name field of the rename dialog.
constexpr std::uint64_t kNameCharacters = 16;

constexpr ui::Color32 kCueBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kPromptFace = ui::Color32::rgba(192, 192, 192, 255);
constexpr ui::Color32 kBitmapTint = ui::Color32::rgba(255, 255, 255, 255);

// Gives nothing when the desk has no string table, so each caller must cope without the text. The
// headings and the password prompt fall back to English wording, and the rename field simply goes
// without its extra accessible text.
[[nodiscard]] std::optional<std::string> frontend_string(const MultiplayerScreenDesk& desk,
                                                         std::uint16_t id) {
  if (desk.strings == nullptr) return std::nullopt;
  return hints::original_string(*desk.strings, id);
}

// The pointer refers into the desk's own map and is null when the map or the entry is absent.
// Callers clone what it points to into their own geometry rather than keep it.
[[nodiscard]] const frontend_menu::DialogTemplate* find_template(const MultiplayerScreenDesk& desk,
                                                                 std::uint16_t id) {
  if (desk.dialog_templates == nullptr) return nullptr;
  const auto found = desk.dialog_templates->find(id);
  return found == desk.dialog_templates->end() ? nullptr : &found->second;
}

// Enter submits a dialog's field unless its template names another default push button than OK.
[[nodiscard]] bool enter_submits(const dialog_geometry::DialogGeometry& geometry) {
  // Without a template there is no other default button, so Enter means OK.
  if (!geometry.dialog_template) return true;
  // Button id 1 is the id under which these dialogs place OK, and 2 is Cancel. A template whose
  // default is 2, for example, keeps Enter in the field from submitting.
  const std::optional<std::uint32_t> button = dialog_geometry::default_button_id(*geometry.dialog_template);
  return !button || *button == 1;
}

// The dialog area of a template (or of the default size) in the modal's content, in its fonts and
// the classic look.
dialog_geometry::DialogGeometry dialog_area(const MultiplayerScreenDesk& desk, ui::Ui& content,
                                            std::uint16_t id, ui::Vec2 default_units) {
  // The geometry owns a clone of the template. The size, the fonts and the control rectangles all
  // depend on it, so it is filled in first.
  dialog_geometry::DialogGeometry geometry;
  if (const frontend_menu::DialogTemplate* found = find_template(desk, id))
    geometry.dialog_template = dialog_geometry::clone_dialog_template(*found);
  // The template's own size is used if there is one; otherwise the caller's default dialog units
  // are converted separately for each axis, as horizontal and vertical units differ.
  const ui::Vec2 size =
      geometry.dialog_template
          ? dialog_geometry::dialog_size_points(geometry)
          : ui::Vec2{
                static_cast<float>(dialog_geometry::dialog_units_to_points(
                    static_cast<std::int64_t>(default_units.x), dialog_geometry::DialogAxis::Horizontal)),
                static_cast<float>(dialog_geometry::dialog_units_to_points(
                    static_cast<std::int64_t>(default_units.y), dialog_geometry::DialogAxis::Vertical))};
  // Reserving the space gives the dialog its place in the modal and moves later flowing widgets
  // below it, such as the extra names and the button of the waiting modal. Control rectangles can
  // be asked for only once this origin is set.
  geometry.origin = ui::ui_allocate_space(content, size.x, size.y).min;
  // A null font is passed when there is no template or it names no font; testing the template
  // first keeps the optional from being read while empty.
  font_roles::apply_template_fonts(content, geometry.dialog_template && geometry.dialog_template->font
                                                ? &*geometry.dialog_template->font
                                                : nullptr);
  frontend_controls::apply_original_visuals(content);
  return geometry;
}

// Returns exactly one action each frame: submit, drop or keep. The state is const here, so text
// typed in this frame survives only through KeepRename. The caller must have made sure that
// rename_retry is set, as multiplayer_modal does before it answers Rename.
[[nodiscard]] ScreenActions rename_modal(const MultiplayerScreenDesk& desk, ui::Ui& ui) {
  const MultiplayerState& state = desk.state;
  std::string draft = state.rename_retry->player_name;
  // The address of the refused join, if there was one, travels through each submit and keep, so
  // that the new name can be used to join the same host again.
  const std::optional<std::string> rejoin = state.rename_retry->join_address;
  // Whether there is a name is decided on the text as the frame began, so OK becomes available in
  // the frame after the first usable character is typed.
  const std::string canonical = menu_hub::canonical_player_name(draft);
  const bool named = !canonical.empty();
  // Carries the presses out of the drawing callback, so that the decision between submit, cancel
  // and keep is made once, after the modal is drawn.
  struct Pressed {
    bool ok = false;
    bool cancel = false;
    bool enter = false;
  };
  const auto shown =
      frontend_controls::original_modal_frame(ui.context(), kRenameModalKey, [&](ui::Ui& content) {
        (void)ui::ui_label(content, "Enter New Name");
        dialog_geometry::DialogGeometry geometry =
            dialog_area(desk, content, kRenameTemplate, {253.0F, 71.0F});
        // The refusal is mentioned only when a join address is present, since only then was it a
        // host that turned the name down.
        const std::string explanation =
            rejoin ? "The host refused this player name.\nPlease enter a new player name."
                   : "Please enter a new player name.";
        (void)frontend_controls::original_styled_text(
            content, dialog_geometry::template_control_rect(geometry, 1219, DialogUnitsRect{9, 6, 138, 26}),
            explanation);
        const ui::Response field = multiplayer_pages::multiplayer_text_field(
            content, dialog_geometry::template_control_rect(geometry, 1109, DialogUnitsRect{9, 37, 236, 27}),
            "multiplayer-name-draft", "New player name", draft, true, kNameCharacters);
        // The string becomes accessible text of the field; if the table does not have it, the
        // field keeps its own label.
        if (std::optional<std::string> text = frontend_string(desk, kNameString))
          hints::accessible_text_node(content, field, text);
        // Asks for the keyboard focus on behalf of the field, so the player can type without first
        // clicking into it.
        frontend_controls::claim_dialog_focus(content, field);
        dialog_geometry::register_tab_stop(geometry, 1109, field);
        // A space becomes a full stop in the frame it is typed.
        if (field.changed) draft = menu_hub::canonical_player_name(draft);
        Pressed pressed;
        // All three must hold: the field has the focus, Enter was pressed in this frame, and the
        // template leaves OK as the default button.
        pressed.enter = ui::focused_widget(content.context()) == field.id &&
                        enter_pressed(content.context()) && enter_submits(geometry);
        const ui::Response ok = frontend_controls::original_push_button(
            content, dialog_geometry::template_control_rect(geometry, 1, DialogUnitsRect{156, 4, 89, 14}),
            "multiplayer-name-ok", "OK", named, false);
        const ui::Response cancel = frontend_controls::original_push_button(
            content, dialog_geometry::template_control_rect(geometry, 2, DialogUnitsRect{156, 20, 89, 14}),
            "multiplayer-name-cancel", "Cancel", true, false);
        // Each stop needs the response of a control already drawn, and the tab order is applied
        // only after the last stop is registered; a control added later than that call would be
        // left out of the order.
        dialog_geometry::register_tab_stop(geometry, 1, ok);
        dialog_geometry::register_tab_stop(geometry, 2, cancel);
        dialog_geometry::apply_dialog_tab_order(geometry, content);
        pressed.ok = frontend_controls::is_activated(content, ok);
        pressed.cancel = frontend_controls::is_activated(content, cancel);
        return pressed;
      });
  // Enter bypasses the disabled state of OK, so the name is tested again here. With an empty name
  // Enter does nothing and the draft is kept.
  const bool submit = named && (shown.result.ok || shown.result.enter);
  if (submit) {
    if (desk.request_sound) desk.request_sound(kSubmitSound);
    // The draft may have changed since the canonical form was computed at the top, so it is made
    // canonical once more from the current text.
    return {SubmitRename{menu_hub::canonical_player_name(draft), rejoin}};
  }
  // Reached only without a submit, so OK wins if it and Cancel arrive in one frame. Escape counts
  // as Cancel.
  if (shown.result.cancel || shown.outcome.dismissal == frontend_controls::ModalDismissal::Escape)
    return {DropRename{}};
  // Neither button was used: the edited text goes back into the record from which the next frame
  // starts.
  return {KeepRename{multiplayer::RenameRetry{std::move(draft), rejoin}}};
}

// Shows the address and the running time of a join. It only reports a cancel and returns no action
// otherwise; the modal goes away when multiplayer_modal stops choosing it.
[[nodiscard]] ScreenActions connecting_modal(const MultiplayerScreenDesk& desk, ui::Ui& ui) {
  const MultiplayerState& state = desk.state;
  const platform::SteadyMonotonicClock clock;
  // The time is measured afresh each frame from the stored start, so no counter has to be kept.
  // Without a start it reads as zero.
  const std::uint64_t seconds =
      state.join_started_at ? platform::elapsed_since(clock, *state.join_started_at).seconds : 0;
  // The address actually joined (a listed row, a code or a relay join is not the typed field).
  const std::string address =
      state.join_target_text.empty() ? state.drafts.join_address_text : state.join_target_text;
  const auto shown =
      frontend_controls::original_modal_frame(ui.context(), kConnectModalKey, [&](ui::Ui& content) {
        dialog_geometry::DialogGeometry geometry =
            dialog_area(desk, content, kConnectTemplate, {173.0F, 71.0F});
        (void)frontend_controls::original_styled_text(
            content, dialog_geometry::template_control_rect(geometry, 1244, DialogUnitsRect{8, 3, 158, 23}),
            std::string(kConnectingText));
        (void)frontend_controls::original_styled_text(
            content, dialog_geometry::template_control_rect(geometry, 1246, DialogUnitsRect{8, 33, 158, 11}),
            address);
        const ui::Response elapsed = frontend_controls::original_styled_text(
            content, dialog_geometry::template_control_rect(geometry, 1245, DialogUnitsRect{8, 53, 83, 11}),
            connection_elapsed_text(seconds));
        // The accessible label is fixed while the visible text changes every second, so the
        // control keeps a steady name that says what the digits mean.
        ui::update_widget_node(content.context(), elapsed.id,
                               [](ui::AccessNode& node) { node.label = "Connection elapsed time"; });
        const ui::Response cancel = frontend_controls::original_push_button(
            content, dialog_geometry::template_control_rect(geometry, 2, DialogUnitsRect{96, 51, 70, 14}),
            "multiplayer-connect-cancel", "Cancel connection", true, false);
        // Cancel is the dialog's only control and takes the focus, so the keyboard can reach it at
        // once.
        frontend_controls::claim_dialog_focus(content, cancel);
        dialog_geometry::register_tab_stop(geometry, 2, cancel);
        dialog_geometry::apply_dialog_tab_order(geometry, content);
        return frontend_controls::is_activated(content, cancel);
      });
  // The button and Escape end the attempt in the same way and with the same status text.
  if (shown.result || shown.outcome.dismissal == frontend_controls::ModalDismissal::Escape)
    return {CancelSession{kConnectionCancelledText}};
  return {};
}

}  // namespace

// Chooses at most one modal, and the order of the tests is the order of precedence: a rename hides
// everything else, then comes an announced start, then the state of an open lobby. It only reads
// the state, so it can be asked repeatedly in a frame.
MultiplayerModal multiplayer_modal(const MultiplayerState& state) {
  if (state.rename_retry) return MultiplayerModal::Rename;
  // A start announced is a session that waits for every player's confirmation before its match runs.
  if (state.game.session && std::holds_alternative<network_session::Starting>(state.game.session->stage))
    return MultiplayerModal::Waiting;
  // From here on only an open lobby can call for a modal. The two tests above stand before this
  // one because they apply whatever the online state is.
  if (state.game.online != network_host::OnlineState::LobbyOpen) return MultiplayerModal::None;
  // A host never sees Connecting: it either waits for its started game or has no modal.
  if (const auto* host = std::get_if<network_host::HostLobby>(&state.game.lobby))
    return host->started ? MultiplayerModal::Waiting : MultiplayerModal::None;
  const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  if (member == nullptr) return MultiplayerModal::None;
  if (member->started) return MultiplayerModal::Waiting;
  // Requirement 0 or 2 means that no password has to be typed here; any other value lets the
  // prompt come first. With requirement 1 and no join sent, the prompt is shown and this modal
  // stays away; once the join is sent, the modal takes over.
  const bool no_password_asked = member->password_requirement == 0 || member->password_requirement == 2;
  // The modal lasts until the lobby's view arrives. Having no view but also no start time gives no
  // modal.
  if (state.join_started_at && !member->view && (member->join_sent || no_password_asked))
    return MultiplayerModal::Connecting;
  return MultiplayerModal::None;
}

// Hours are neither padded nor limited, while minutes and seconds have two digits. For 3725
// seconds: 3725 / 3600 = 1, 3725 / 60 % 60 = 62 % 60 = 2 and 3725 % 60 = 5, giving 1:02:05.
std::string connection_elapsed_text(std::uint64_t seconds) {
  return fmt::format("{}:{:02}:{:02}", seconds / 3600, seconds / 60 % 60, seconds % 60);
}

// Shortens UTF-8 text to at most limit bytes without splitting a character, so the result can be a
// few bytes shorter than the limit. Text that already fits comes back unchanged.
std::string cut_to_bytes(std::string text, std::size_t limit) {
  if (text.size() <= limit) return text;
  // The text is longer than limit here, so text[limit] exists. Example: with limit 64 and a
  // two-byte character in bytes 63 and 64, text[64] is a continuation byte, end steps back to 63
  // and the whole character is dropped.
  std::size_t end = limit;
  // Back to the first byte of the character that would not fit.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
  // The byte at end begins the first dropped character. If a character starts exactly at the
  // limit, the loop does not run and all limit bytes are kept.
  text.resize(end);
  return text;
}

// True while a member in an open lobby still owes a password. The tests on join_sent and the
// requirement are the exact opposite of those for the Connecting modal, so the two are not called
// for at the same time.
bool join_password_prompt_shown(const MultiplayerState& state) {
  if (state.game.online != network_host::OnlineState::LobbyOpen) return false;
  const auto* member = std::get_if<network_host::MemberLobby>(&state.game.lobby);
  return member != nullptr && !member->join_sent && member->password_requirement != 0 &&
         member->password_requirement != 2;
}

// Lists the players whose confirmation is outstanding and offers to cancel the start. Hosts and
// members get different templates but the same controls and the same cancel action.
ScreenActions draw_waiting_modal(const MultiplayerScreenDesk& desk, ui::Ui& ui) {
  const MultiplayerState& state = desk.state;
  const std::vector<std::string> names = state.waiting_for_names;
  const std::string heading = frontend_string(desk, kWaitingString).value_or("Waiting for players\u2026");
  const bool host = std::holds_alternative<network_host::HostLobby>(state.game.lobby);
  const auto shown =
      frontend_controls::original_modal_frame(ui.context(), kWaitingModalKey, [&](ui::Ui& content) {
        dialog_geometry::DialogGeometry geometry = dialog_area(
            desk, content, host ? kHostWaitingTemplate : kMemberWaitingTemplate, {236.0F, 142.0F});
        const ui::Response title = frontend_controls::original_styled_text(
            content, dialog_geometry::template_control_rect(geometry, 1276, DialogUnitsRect{7, 7, 222, 15}),
            heading);
        // The heading's accessible value holds every pending name in one comma-separated text,
        // including those that have no row of their own.
        std::string all;
        for (const std::string& name : names) all += (all.empty() ? "" : ", ") + name;
        ui::update_widget_node(content.context(), title.id, [&all](ui::AccessNode& node) {
          node.label = "Pending player confirmations";
          node.value = all;
        });
        // The order matters and is not numeric: the second name uses control 1279 and the third
        // 1278. The length comes from kWaitingRows, so raising that constant without adding ids
        // here would leave the new places with id 0.
        constexpr std::array<std::uint32_t, kWaitingRows> kRowControls{
            1277, 1279, 1278, 1280, 1281, 1282, 1283, 1284, 1285, 1286, 1287, 1288, 1289};
        // Both limits are needed: fewer names leave the remaining rows undrawn, and more names
        // must not index past the control table.
        for (std::size_t i = 0; i < names.size() && i < kWaitingRows; ++i) {
          // Fallback places form two columns filled from left to right, 16 units apart in height.
          // For i = 5 the column is x = 121 and the row is y = 27 + 16 * (5 / 2) = 59; the integer
          // division gives both names of a row the same y.
          const DialogUnitsRect fallback{i % 2 == 0 ? 7 : 121, static_cast<std::int32_t>(27 + 16 * (i / 2)),
                                         108, 11};
          const ui::Response row = frontend_controls::original_styled_text(
              content, dialog_geometry::template_control_rect(geometry, kRowControls[i], fallback), names[i]);
          // Rows are numbered from 1 for accessibility, so the label tells the position while the
          // visible text is the name.
          const std::string label = fmt::format("Waiting player {}", i + 1);
          ui::update_widget_node(content.context(), row.id,
                                 [&label](ui::AccessNode& node) { node.label = label; });
        }
        // Names beyond the last row are gathered in one label below the dialog area, so no pending
        // player goes unmentioned.
        if (names.size() > kWaitingRows) {
          std::string rest;
          for (std::size_t i = kWaitingRows; i < names.size(); ++i)
            rest += (rest.empty() ? "" : ", ") + names[i];
          (void)ui::ui_label(content, std::string(kAdditionalWaitingText) + rest);
        }
        // This button is not placed by the template. It follows in the normal flow, after the
        // dialog area and any label of further names, and so moves down when that label is
        // present.
        ui::ButtonParams params;
        params.id = ui::widget_id_from_key("multiplayer-cancel-start");
        params.text = ui::widget_text_from_str("Cancel start");
        const ui::Response cancel = ui::ui_button(content, std::move(params));
        frontend_controls::claim_dialog_focus(content, cancel);
        frontend_controls::paint_focus_cue(content, cancel, kCueBlack, false);
        // A plain button is used here, so its own click is accepted beside the activation test
        // shared with the other dialogs.
        return frontend_controls::is_activated(content, cancel) || cancel.clicked;
      });
  if (shown.result || shown.outcome.dismissal == frontend_controls::ModalDismissal::Escape)
    return {CancelSession{kStartCancelledText}};
  return {};
}

// Draws the modal that the state calls for and hands its actions to the caller, which applies
// them. With no modal the list is empty.
ScreenActions draw_multiplayer_modals(const MultiplayerScreenDesk& desk, ui::Ui& ui) {
  switch (multiplayer_modal(desk.state)) {
    case MultiplayerModal::Rename:
      return rename_modal(desk, ui);
    case MultiplayerModal::Waiting:
      return draw_waiting_modal(desk, ui);
    case MultiplayerModal::Connecting:
      return connecting_modal(desk, ui);
    case MultiplayerModal::None:
      break;
  }
  return {};
}

// Unlike the modals, this prompt is a child of the page at a fixed offset from its origin. The
// typed password stays in the drafts; the returned action only says that it was confirmed and
// carries no text.
ScreenActions join_password_prompt(const MultiplayerScreenDesk& desk, multiplayer::TypedDrafts& drafts,
                                   ui::Ui& ui, ui::Vec2 origin) {
  if (!join_password_prompt_shown(desk.state)) return {};
  dialog_geometry::DialogGeometry geometry;
  if (const frontend_menu::DialogTemplate* found = find_template(desk, kPasswordTemplate))
    geometry.dialog_template = dialog_geometry::clone_dialog_template(*found);
  // Without a template the dialog is taken as 175 by 41 dialog units.
  const std::int32_t cx = geometry.dialog_template ? geometry.dialog_template->rect.cx : 175;
  const std::int32_t cy = geometry.dialog_template ? geometry.dialog_template->rect.cy : 41;
  // Dialog units become points at 6/4 across and 13/8 down; adding half the divisor first rounds
  // to the nearest whole number. The default gives (6 * 175 + 2) / 4 = 263 wide and (13 * 41 + 4)
  // / 8 = 67 high.
  const ui::Rect dialog =
      at(origin, 183.0F, 198.0F, static_cast<float>((6 * cx + 2) / 4), static_cast<float>((13 * cy + 4) / 8));
  // Control rectangles are worked out from this origin, so it must be set before the first of them
  // is requested.
  geometry.origin = dialog.min;

  ui::UiBuilder builder;
  builder.id = ui::widget_id_from_key("multiplayer-password-prompt");
  builder.max_rect = dialog;
  ui::Ui prompt = ui::ui_new_child(ui, builder);
  font_roles::apply_template_fonts(prompt, geometry.dialog_template && geometry.dialog_template->font
                                               ? &*geometry.dialog_template->font
                                               : nullptr);
  frontend_controls::apply_original_visuals(prompt);
  // The frame reaches 2 points past the sides and the bottom but 18 above the top, which makes
  // room for the title drawn 14 points above the dialog. It is painted first, as it would
  // otherwise cover the picture and the texts.
  const ui::Rect frame{{dialog.min.x - 2.0F, dialog.min.y - 18.0F},
                       {dialog.max.x + 2.0F, dialog.max.y + 2.0F}};
  frontend_controls::paint_bevel(prompt.painter(), frame, false, kPromptFace);
  if (desk.bitmaps != nullptr)
    if (const auto found = desk.bitmaps->find(kPasswordBitmap); found != desk.bitmaps->end()) {
      const auto pixels = ui::texture_meta(prompt.context(), found->second.id());
      // The picture is cropped, not scaled, when it is larger than the dialog. At 400 pixels wide
      // in a dialog of 263, the width is 263 and the texture is read from 0 to 263 / 400; a
      // smaller picture is drawn whole at its own size.
      const float width = std::min(static_cast<float>(pixels[0]), dialog.width());
      const float height = std::min(static_cast<float>(pixels[1]), dialog.height());
      // An empty texture is skipped, since its size is the divisor of the texture coordinates
      // below.
      if (pixels[0] > 0 && pixels[1] > 0)
        (void)ui::painter_image(
            prompt.painter(), found->second.id(), ui::Rect::from_min_size(dialog.min, {width, height}),
            ui::Rect{{0.0F, 0.0F},
                     {width / static_cast<float>(pixels[0]), height / static_cast<float>(pixels[1])}},
            kBitmapTint);
    }
  (void)frontend_controls::original_label_at(
      prompt, {dialog.min.x + 4.0F, dialog.min.y - 14.0F},
      frontend_string(desk, kPasswordTitleString).value_or("Password required"),
      frontend_controls::style_font(prompt));
  (void)frontend_controls::original_styled_text(
      prompt, dialog_geometry::template_control_rect(geometry, 1212, DialogUnitsRect{0, 3, 172, 18}),
      frontend_string(desk, kPasswordMessageString).value_or("Please type the password..."));
  // A game's password is 1 to 64 bytes: the field takes as many, cut before a character that would
  // not fit whole. Its text cursor pulses red to draw the eye to the field.
  const ui::Color32 ink = prompt.style().override_text_color.value_or(prompt.style().block.text_color);
  // The pulse starts from the text colour in force, which is the style's override if it has one
  // and the normal text colour otherwise.
  const ui::Color32 cursor =
      frontend_controls::attention_phase(prompt, ui::widget_id_from_key(kPasswordInkKey), ink, true);
  const ui::Response field = multiplayer_pages::multiplayer_text_field(
      prompt, dialog_geometry::template_control_rect(geometry, 1109, DialogUnitsRect{2, 23, 89, 14}),
      "multiplayer-password-dialog", "Game password", drafts.join_password_text, true, kJoinPasswordBytes,
      cursor, true);
  // The size is checked in bytes after each edit, and the cut goes through cut_to_bytes so that it
  // falls between characters. The text is moved into the function's parameter before the result is
  // assigned back, so using the same string on both sides is sound.
  if (drafts.join_password_text.size() > kJoinPasswordBytes)
    drafts.join_password_text = cut_to_bytes(std::move(drafts.join_password_text), kJoinPasswordBytes);
  dialog_geometry::register_tab_stop(geometry, 1109, field);
  // The same three conditions as in the rename dialog, so a template that names another default
  // button also stops Enter here.
  const bool enter = ui::focused_widget(prompt.context()) == field.id && enter_pressed(prompt.context()) &&
                     enter_submits(geometry);
  const ui::Response ok = frontend_controls::original_push_button(
      prompt, dialog_geometry::template_control_rect(geometry, 1, DialogUnitsRect{101, 23, 73, 14}),
      "multiplayer-password-ok", frontend_string(desk, kOkString).value_or("OK"), true, false);
  dialog_geometry::register_tab_stop(geometry, 1, ok);
  dialog_geometry::apply_dialog_tab_order(geometry, prompt);
  // Until OK or Enter is used the prompt asks for nothing; edits have already reached the drafts
  // through the field.
  if (!frontend_controls::is_activated(prompt, ok) && !enter) return {};
  if (desk.request_sound) desk.request_sound(kSubmitSound);
  return {AnswerJoinPassword{}};
}

}  // namespace zk::multiplayer_screen
