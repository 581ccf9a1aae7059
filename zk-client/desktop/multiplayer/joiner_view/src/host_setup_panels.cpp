// The joiner's host setup tabs: the rows of each panel with their change marks, the received
// landscape preview's box and the per-frame drawing of the chosen tab.
#include "zk/joiner_view/host_setup_panels.h"

#include <algorithm>
#include <array>
#include <memory>
#include <utility>

#include <fmt/format.h>

#include "zk/dialog_geometry/dialog_geometry.h"
#include "zk/formats/game_config.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/hints/accessible_text.h"
#include "zk/joiner_view/host_setup_list.h"
#include "zk/joiner_view/option_summary.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/multiplayer/page_transitions.h"
#include "zk/multiplayer_pages/row_list.h"
#include "zk/net/digest_record.h"
#include "zk/network_lobby/setup_summary.h"
#include "zk/scheme_editor/weapon_editor.h"
#include "zk/terrain/selected_terrain.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::joiner_view {
namespace {

using dialog_geometry::DialogUnitsRect;

// The panels' controls on the lobby page's template, with the rectangles of a template that lacks
// them.
constexpr std::uint32_t kOptionsControl = 1210;
// The Network tab's list takes this rectangle, and so do the message shown for missing weapons and
// the waiting message of the tabs other than Options.
constexpr std::uint32_t kPanelControl = 1201;
constexpr std::uint32_t kWeaponListControl = 1208;
constexpr std::uint32_t kWeaponSettingsControl = 1209;
constexpr std::uint32_t kLandscapeTextControl = 1121;
constexpr std::uint32_t kPreviewControl = 1207;
constexpr DialogUnitsRect kOptionsRect{10, 148, 276, 55};
constexpr DialogUnitsRect kPanelRect{10, 148, 276, 55};
constexpr DialogUnitsRect kWeaponListRect{10, 148, 182, 55};
constexpr DialogUnitsRect kWeaponSettingsRect{195, 148, 212, 55};
constexpr DialogUnitsRect kLandscapeTextRect{62, 148, 345, 55};
constexpr DialogUnitsRect kPreviewRect{291, 148, 116, 55};

// Weapon row r takes its name from string 4900 + r, so row 3 looks up string 4903.
constexpr std::uint16_t kFirstWeaponString = 4900;
// Highest row that can index the weapon list; draw_weapons clamps the stored selection to it.
constexpr std::uint8_t kLastWeaponRow = kWeaponRows - 1;
constexpr float kLandscapeInset = 2.0F;
constexpr ui::Color32 kLandscapeFace = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kBlackFace = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kBackdropTint = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kChangedDescription = ui::Color32::rgba(192, 0, 0, 255);
// Accessible description of a changed landscape text, so that the change is not told by the red
// colour alone.
constexpr std::string_view kChangedProperty = "changed";
constexpr float kPreviewInset = 3.0F;

// Gives nullopt when there are no string tables, which lets each caller supply its own fallback
// text.
[[nodiscard]] std::optional<std::string> front_end_string(const frontend_menu::FrontendStringTables* strings,
                                                          std::uint16_t id) {
  if (strings == nullptr) return std::nullopt;
  return hints::original_string(*strings, id);
}

// The weapon scheme the Weapons tab reads: exactly 5,344 bytes with its signature.
[[nodiscard]] std::optional<base::Bytes> readable_weapon_image(const network_lobby::NetworkSetup& setup) {
  if (!setup.weapons_file) return std::nullopt;
  const auto view = formats::check_weapon_scheme_image(base::Bytes(*setup.weapons_file));
  // A setup without a weapons file and one whose file fails the check both end as nullopt, so
  // callers treat them alike.
  if (!view) return std::nullopt;
  return view->bytes();
}

// The controls of weapon r in ascending word order: those its dialog template holds, all of them
// without the template.
[[nodiscard]] std::vector<formats::WeaponInput> weapon_controls(
    const std::map<std::uint16_t, frontend_menu::DialogTemplate>* dialogs, std::size_t row) {
  if (dialogs == nullptr) {
    const auto all = formats::weapon_input_table();
    return {all.begin(), all.end()};
  }
  return scheme_editor::weapon_dialog_controls(*dialogs, row);
}

// The label comes from the string table under the control's id when it has one. Otherwise a slider
// takes the label of its word, and any other control is shown as unidentified with its word
// number, which keeps such rows distinguishable.
[[nodiscard]] std::string control_label(const frontend_menu::FrontendStringTables* strings,
                                        const formats::WeaponInput& input) {
  if (std::optional<std::string> text = front_end_string(strings, input.control)) return std::move(*text);
  if (!input.slider) return fmt::format("{} (word {})", scheme_editor::kUnidentifiedControl, input.word);
  return std::string(formats::weapon_word_label(input.word));
}

[[nodiscard]] std::string setting_value(const formats::WeaponInput& input, std::int32_t value) {
  if (input.slider) return fmt::format("{}", value);
  if (value == 0) return "Off";
  if (value == 1) return "On";
  // A non-slider value other than 0 or 1 is shown as its raw 32 bits in eight hex digits: 2 reads
  // 0x00000002 and -1 reads 0xffffffff. The cast to unsigned is what gives negative values that
  // form instead of a minus sign.
  return fmt::format("0x{:08x}", static_cast<std::uint32_t>(value));
}

// The part after the last "/" or "\"; the whole text without either.
[[nodiscard]] std::string_view last_component(std::string_view path) {
  // Both separators count, so "a/b\c" gives "c". A path that ends in a separator gives an empty
  // text.
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// All three parts must match. Editor landscapes share the path kSelectedUserTerrain, so the path
// alone would not show that the host switched from one of them to another.
[[nodiscard]] bool same_landscape(const network_lobby::NetworkSetup& a,
                                  const network_lobby::NetworkSetup& b) {
  return a.landscape_path == b.landscape_path && a.landscape_digest == b.landscape_digest &&
         a.terrain_record == b.terrain_record;
}

// Looks the control up in the current template and hands over the fixed rectangle for the case
// where the template lacks it.
[[nodiscard]] ui::Rect control_rect(const dialog_geometry::DialogGeometry& geometry, std::uint32_t id,
                                    const DialogUnitsRect& fallback) {
  return dialog_geometry::template_control_rect(geometry, id, fallback);
}

// Draws `draw` and registers the focusable widgets it added under the panel's control.
template <class F>
auto registered(ui::Ui& ui, dialog_geometry::DialogGeometry& geometry, std::uint32_t control, F&& draw) {
  // The list of ids must be copied before draw runs, since the widgets that belong to this control
  // are found by comparing the frame's ids with this earlier list. The result of draw is stored
  // and returned, so draw has to return a value.
  const std::vector<ui::WidgetId> earlier = ui::copy_frame_id_list(ui.context());
  auto result = draw();
  dialog_geometry::register_added_tab_stops(geometry, ui.context(), control, earlier);
  return result;
}

void queue_sound(const HostSetupDesk& desktop, const HostSetupListResponse& response) {
  // The sound callback is optional; without one the cue is dropped.
  if (response.sound_due && desktop.request_sound)
    desktop.request_sound(static_cast<std::uint8_t>(response.sound_cue));
}

void draw_options(const HostSetupDesk& desktop, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry) {
  const ui::Rect rect = control_rect(geometry, kOptionsControl, kOptionsRect);
  const std::vector<HostSetupRow> rows = host_option_rows(desktop.state.host_setup_view);
  // No rows come back when the shown setup has no readable option scheme, because each word then
  // lacks a value. The box says so with the default text instead of showing an empty list.
  if (rows.empty()) {
    host_setup_message_box(ui, rect, kHostOptionsKey, kDefaultOptionsText);
    return;
  }
  const HostSetupListResponse response = registered(ui, geometry, kOptionsControl, [&] {
    return host_setup_list_box(ui, desktop.icons, rect, kHostOptionsKey, "Host options", rows, false, 0);
  });
  queue_sound(desktop, response);
}

void draw_weapons(const HostSetupDesk& desktop, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                  HostSetupViewActions& actions) {
  const multiplayer::HostSetupViewState& view = desktop.state.host_setup_view;
  const std::optional<std::vector<HostSetupRow>> weapons =
      host_weapon_rows(view, desktop.strings, desktop.dialogs);
  // Without a readable weapon scheme there is neither a list nor settings, so a single message
  // takes the panel's rectangle in place of the two list boxes.
  if (!weapons) {
    host_setup_message_box(ui, control_rect(geometry, kPanelControl, kPanelRect), kHostWeaponsKey,
                           kDefaultWeaponsText);
    return;
  }
  // The stored selection is clamped because it indexes the weapon rows for the title below; a
  // value past the last row would read outside the vector.
  const std::size_t selected = std::min<std::size_t>(desktop.state.selected_host_weapon, kLastWeaponRow);
  // These rows follow the selection held in the state. A weapon clicked in this frame is only
  // recorded in actions, so its settings appear once apply_host_setup_view_actions has stored the
  // choice and the tab is drawn again.
  const std::vector<HostSetupRow> settings =
      host_weapon_setting_rows(view, selected, desktop.strings, desktop.dialogs);
  // The weapon list and its settings are registered in two separate calls, so the tab stops of
  // each box belong to its own control.
  const HostSetupListResponse list = registered(ui, geometry, kWeaponListControl, [&] {
    return host_setup_list_box(ui, desktop.icons, control_rect(geometry, kWeaponListControl, kWeaponListRect),
                               kHostWeaponsKey, "Host weapons", *weapons, true, selected);
  });
  const std::string title = fmt::format("{} settings", (*weapons)[selected].label);
  const HostSetupListResponse details = registered(ui, geometry, kWeaponSettingsControl, [&] {
    return host_setup_list_box(ui, desktop.icons,
                               control_rect(geometry, kWeaponSettingsControl, kWeaponSettingsRect),
                               kHostWeaponSettingsKey, title, settings, false, 0);
  });
  // The range check comes before the narrowing cast, so a row outside the weapon list is never
  // stored as a choice.
  if (list.activated && list.row < kWeaponRows) actions.chosen_weapon = static_cast<std::uint8_t>(list.row);
  // At most one sound is requested per frame; when both boxes have one due, the settings box wins.
  queue_sound(desktop, details.sound_due ? details : list);
}

void draw_landscape(const HostSetupDesk& desktop, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                    HostSetupViewActions& actions) {
  const multiplayer::HostSetupViewState& view = desktop.state.host_setup_view;
  const std::optional<HostLandscapeText> text = host_landscape_text(view);
  const ui::Rect area = control_rect(geometry, kLandscapeTextControl, kLandscapeTextRect);
  const ui::Rect preview = control_rect(geometry, kPreviewControl, kPreviewRect);
  // The text box is cut off where the preview begins. With the fallback rectangles the text would
  // span 62 to 407 dialog units and the preview starts at 291, so the text keeps 62 to 291. The
  // max stops the box from inverting if a template puts the preview to the left of the text.
  const ui::Rect rect{area.min, {std::max(area.min.x, preview.min.x), area.max.y}};
  // Stays null when there are no bitmaps or the map lacks the backdrop; a plain white bevel is
  // then painted instead.
  const ui::TextureHandle* backdrop = nullptr;
  if (desktop.bitmaps != nullptr) {
    if (const auto found = desktop.bitmaps->find(kLandscapeBackdropBitmap); found != desktop.bitmaps->end())
      backdrop = &found->second;
  }
  if (backdrop != nullptr) {
    (void)ui::painter_image(ui.painter(), backdrop->id(), rect, ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}},
                            kBackdropTint);
  } else {
    frontend_controls::paint_bevel(ui.painter(), rect, true, kLandscapeFace);
  }
  // The backdrop is painted before this call so that it lies beneath the text. The child is built
  // by hand rather than with the list box because the description wraps over several lines.
  registered(ui, geometry, kLandscapeTextControl, [&] {
    // A box narrower or lower than twice the inset would turn inside out here, which
    // rect_never_inverted prevents.
    const ui::Rect inner =
        ui::rect_never_inverted(ui::Rect{{rect.min.x + kLandscapeInset, rect.min.y + kLandscapeInset},
                                         {rect.max.x - kLandscapeInset, rect.max.y - kLandscapeInset}});
    ui::UiBuilder builder;
    builder.id = ui::widget_id_from_key(kHostLandscapeKey);
    builder.max_rect = inner;
    ui::Ui child = ui::ui_new_child(ui, builder);
    // Clipping to the inner box keeps a long description from running over the preview or the
    // border. It is intersected with the parent's clip so that the child cannot draw where the
    // parent may not, and two areas that do not overlap would otherwise give an inverted
    // rectangle.
    ui::ui_set_clip_rect(child, ui::rect_never_inverted(inner.intersect(ui.clip_rect())));
    frontend_controls::apply_original_visuals(child);
    const HostLandscapeText shown = text.value_or(HostLandscapeText{});
    (void)host_setup_list_row(child, HostSetupRow{"Landscape", shown.name, shown.changed}, false,
                              std::nullopt);
    // Only landscapes from the terrain editor have a description; one named by its file shows the
    // name row alone.
    if (shown.description) {
      ui::ui_style_mut(child).override_text_color =
          shown.changed ? kChangedDescription : frontend_controls::kTextBlack;
      const ui::Response label =
          ui::ui_label(child, ui::widget_text_from_string(*shown.description), ui::kWrapAtWidth);
      const bool changed = shown.changed;
      ui::update_widget_node(ui.context(), label.id, [&](ui::AccessNode& node) {
        node.label = "Landscape description";
        node.value = *shown.description;
        // Both branches write the description, so a node that carried the change mark loses it
        // once the landscape counts as unchanged.
        if (changed) {
          node.description = std::string(kChangedProperty);
        } else {
          node.description.reset();
        }
      });
    }
    // The value is unused; it is there because registered stores what the callable returns, and a
    // void result could not be stored.
    return 0;
  });
  // The preview function takes a pointer, where null stands for no setup received yet.
  const network_lobby::NetworkSetup* setup = view.shown_host_setup ? &*view.shown_host_setup : nullptr;
  draw_received_landscape_preview(desktop, ui, preview, setup, view.shown_setup_digest, actions);
}

void draw_network(const HostSetupDesk& desktop, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry) {
  const multiplayer::HostSetupViewState& view = desktop.state.host_setup_view;
  // Until room settings arrive this tab stays blank, without even a message, although
  // draw_host_setup_view still reports the tab as drawn.
  if (!view.shown_room_settings) return;
  const std::vector<HostSetupRow> rows = host_network_rows(view, desktop.strings);
  const HostSetupListResponse response = registered(ui, geometry, kPanelControl, [&] {
    return host_setup_list_box(ui, desktop.icons, control_rect(geometry, kPanelControl, kPanelRect),
                               kHostNetworkKey, "Host network settings", rows, false, 0);
  });
  queue_sound(desktop, response);
}

}  // namespace

// Fixes the number of team positions, so that the shown text and the one it is compared with in
// host_network_rows are made the same way.
std::string tumbets_per_team_text(const network_lobby::NetworkSetup& setup) {
  return network_lobby::tumbets_per_team_text(setup, network_lobby::kSetupTeamPositions);
}

std::vector<HostSetupRow> host_option_rows(const multiplayer::HostSetupViewState& view) {
  if (!view.shown_host_setup) return {};
  PreviousOptionScheme previous;
  // Three cases are kept apart. Without a previous setup nothing is compared; a readable previous
  // scheme is compared word by word; a previous setup whose scheme cannot be read becomes Default,
  // for which next_option_summary_row marks each row as changed.
  if (view.previous_host_setup) {
    if (const std::optional<base::Bytes> image = readable_option_image(*view.previous_host_setup)) {
      previous = {PreviousOptionScheme::Kind::Image, *image};
    } else {
      previous.kind = PreviousOptionScheme::Kind::Default;
    }
  }
  OptionSummaryRows sequence{option_summary_words(), readable_option_image(*view.shown_host_setup), previous};
  std::vector<HostSetupRow> rows;
  while (std::optional<HostSetupRow> row = next_option_summary_row(sequence)) rows.push_back(std::move(*row));
  return rows;
}

// Gives nullopt, not an empty list, when there is no readable weapon scheme; draw_weapons relies
// on that to choose its message. A returned vector holds exactly kWeaponRows rows, in row order.
std::optional<std::vector<HostSetupRow>> host_weapon_rows(
    const multiplayer::HostSetupViewState& view, const frontend_menu::FrontendStringTables* strings,
    const std::map<std::uint16_t, frontend_menu::DialogTemplate>* dialogs) {
  if (!view.shown_host_setup) return std::nullopt;
  const std::optional<base::Bytes> shown = readable_weapon_image(*view.shown_host_setup);
  if (!shown) return std::nullopt;
  // Kept apart from previous because an empty previous has two meanings: no earlier setup, where
  // nothing is marked, or an earlier setup without a readable scheme, where the rows count as
  // changed.
  const bool has_previous = view.previous_host_setup.has_value();
  const std::optional<base::Bytes> previous =
      has_previous ? readable_weapon_image(*view.previous_host_setup) : std::nullopt;
  std::vector<HostSetupRow> rows;
  rows.reserve(kWeaponRows);
  for (std::size_t r = 0; r < kWeaponRows; ++r) {
    HostSetupRow row;
    row.label = front_end_string(strings, static_cast<std::uint16_t>(kFirstWeaponString + r))
                    .value_or(std::string(formats::game_weapon_name_for_frontend_slot(r)));
    const std::vector<formats::WeaponInput> controls = weapon_controls(dialogs, r);
    // Only words that have a control are compared, so a weapon row is marked exactly when at least
    // one row of host_weapon_setting_rows would be. A difference in a word without a control stays
    // unmarked, since the settings box could not show it.
    if (has_previous && !controls.empty()) {
      row.changed =
          !previous || std::any_of(controls.begin(), controls.end(), [&](const formats::WeaponInput& input) {
            return formats::weapon_word(*previous, r, input.word) !=
                   formats::weapon_word(*shown, r, input.word);
          });
    }
    rows.push_back(std::move(row));
  }
  return rows;
}

std::vector<HostSetupRow> host_weapon_setting_rows(
    const multiplayer::HostSetupViewState& view, std::size_t weapon,
    const frontend_menu::FrontendStringTables* strings,
    const std::map<std::uint16_t, frontend_menu::DialogTemplate>* dialogs) {
  // A weapon index past the last row gives no rows instead of reading beyond the scheme's weapons.
  if (!view.shown_host_setup || weapon >= kWeaponRows) return {};
  const std::optional<base::Bytes> shown = readable_weapon_image(*view.shown_host_setup);
  if (!shown) return {};
  const bool has_previous = view.previous_host_setup.has_value();
  const std::optional<base::Bytes> previous =
      has_previous ? readable_weapon_image(*view.previous_host_setup) : std::nullopt;
  std::vector<HostSetupRow> rows;
  for (const formats::WeaponInput& input : weapon_controls(dialogs, weapon)) {
    const std::int32_t value = formats::weapon_word(*shown, weapon, input.word);
    HostSetupRow row{control_label(strings, input), setting_value(input, value), false};
    // The raw words are compared, not their texts. With an earlier setup whose scheme is
    // unreadable, the test stops at !previous and never dereferences it.
    if (has_previous) row.changed = !previous || formats::weapon_word(*previous, weapon, input.word) != value;
    rows.push_back(std::move(row));
  }
  return rows;
}

std::optional<HostLandscapeText> host_landscape_text(const multiplayer::HostSetupViewState& view) {
  if (!view.shown_host_setup) return std::nullopt;
  const network_lobby::NetworkSetup& setup = *view.shown_host_setup;
  HostLandscapeText text;
  // Both conditions are needed: the path must be the one of editor terrains and the record must be
  // there to describe it. Any other setup falls back to the last part of its landscape path.
  if (setup.terrain_record && setup.landscape_path == terrain::kSelectedUserTerrain) {
    const network_lobby::TerrainRecord& terrain = *setup.terrain_record;
    text.name = std::string(kTerrainEditorLandscape);
    // Theme and water names may carry a folder, so only their last part goes into the sentence.
    const std::string_view theme = last_component(terrain.theme_name);
    const std::string_view water = last_component(terrain.water_name);
    if (terrain.drawing) {
      text.description =
          fmt::format("Drawn in the terrain editor with the {} theme and {} water.", theme, water);
    } else {
      // A nonzero seed_flag reads "cavern" and zero reads "open"; for example flag 1 with shape
      // seed 57 gives "cavern landscape, shape 57".
      text.description = fmt::format(
          "Generated in the terrain editor: {} landscape, shape {}, with the {} theme and {} water.",
          terrain.seed_flag != 0 ? "cavern" : "open", terrain.shape_seed, theme, water);
    }
  } else {
    text.name = std::string(last_component(setup.landscape_path));
  }
  // The first setup received is never marked, as there is nothing to compare it with.
  text.changed = view.previous_host_setup && !same_landscape(*view.previous_host_setup, setup);
  return text;
}

// Builds the same five rows in a fixed order whenever room settings are present. Four come from
// the room settings or a fixed text; the tumbets row comes from the host setup, which may be
// absent.
std::vector<HostSetupRow> host_network_rows(const multiplayer::HostSetupViewState& view,
                                            const frontend_menu::FrontendStringTables* strings) {
  if (!view.shown_room_settings) return {};
  const multiplayer::RoomSettingsBytes& shown = view.shown_room_settings->settings;
  const std::optional<multiplayer::RoomSettingsBytes>& previous = view.previous_room_settings;
  const auto label = [strings](std::uint16_t id, std::string_view fallback) {
    return front_end_string(strings, id).value_or(std::string(fallback));
  };
  std::vector<HostSetupRow> rows;
  // The value is a fixed text, so this row never carries a change mark.
  rows.push_back({label(126, "Teams Allowed"), "Not shared by this host", false});
  rows.push_back({label(127, "Teams Per Player"), fmt::format("{}", shown.teams_per_player),
                  previous && previous->teams_per_player != shown.teams_per_player});
  // A dash stands in while there is no host setup to work the number out from.
  const std::string tumbets =
      view.shown_host_setup ? tumbets_per_team_text(*view.shown_host_setup) : "\u2014";
  // The mark compares the finished texts, so a setup change that leaves this text as it was does
  // not mark the row. Both setups must be present.
  rows.push_back({label(43, "Tumbets Per Team"), tumbets,
                  view.shown_host_setup && view.previous_host_setup &&
                      tumbets_per_team_text(*view.previous_host_setup) != tumbets});
  rows.push_back({label(44, "Victories Required"), fmt::format("{}", shown.victories_required),
                  previous && previous->victories_required != shown.victories_required});
  // Only whether a password is set is known here, so replacing one password with another shows no
  // change.
  rows.push_back({label(128, "Password"), shown.has_password ? "On" : "Off",
                  previous && previous->has_password != shown.has_password});
  return rows;
}

// Drawing collects its results in actions and this function writes them to the state. It has to
// run after the drawing, or a chosen weapon is lost and the preview texture is made again in the
// next frame.
void apply_host_setup_view_actions(multiplayer::MultiplayerState& state,
                                   const HostSetupViewActions& actions) {
  if (actions.chosen_weapon) multiplayer::choose_host_weapon(state, *actions.chosen_weapon);
  if (actions.preview_texture)
    multiplayer::keep_preview_texture(state, actions.preview_texture->texture,
                                      actions.preview_texture->digest);
}

void follow_host_setup_view_store(multiplayer::MultiplayerState& state,
                                  const std::shared_ptr<const assets::AssetStore>& asset_store) {
  // The asset store matters to the preview only, so it is followed just while the Landscape tab is
  // chosen.
  if (state.joiner_lobby_tab == kLandscapeTab) multiplayer::follow_preview_asset_store(state, asset_store);
}

void draw_received_landscape_preview(const HostSetupDesk& desktop, ui::Ui& ui, const ui::Rect& rect,
                                     const network_lobby::NetworkSetup* setup,
                                     const net::DigestRecord& digest, HostSetupViewActions& actions) {
  const multiplayer::MultiplayerState& state = desktop.state;
  if (setup != nullptr) {
    // Runs on each draw with a setup, before the picture is read, so the check is asked for even
    // while no picture exists.
    if (desktop.check_setup) desktop.check_setup(digest, *setup);
    const multiplayer::ReceivedTerrainPreview& picture = state.received_terrain_preview;
    // The picture must carry the digest of this setup, or the landscape of an earlier setup would
    // appear under the new one. The second condition skips the upload when the state already holds
    // a texture for this digest, so one is made once per setup and not in each frame.
    if (picture.image && picture.digest == digest &&
        (!state.preview_texture || state.preview_texture_key != digest)) {
      actions.preview_texture =
          PreviewTextureMade{ui::load_ui_texture_shared(ui.context(), kReceivedLandscapeTexture,
                                                        picture.image, ui::TextureOptions{}),
                             digest};
    }
  }
  // The texture in force for this Setup: the one made from its picture now, or the record's.
  const ui::TextureHandle* texture = nullptr;
  // A texture made in this frame is not in the state yet, so it is taken from actions first. If
  // neither digest matches, the pointer stays null and only the black box is painted.
  if (actions.preview_texture && actions.preview_texture->digest == digest) {
    texture = &actions.preview_texture->texture;
  } else if (state.preview_texture && state.preview_texture_key == digest) {
    texture = &*state.preview_texture;
  }
  frontend_controls::paint_bevel(ui.painter(), rect, true, kBlackFace);
  if (setup != nullptr && texture != nullptr) {
    const ui::Rect inner{{rect.min.x + kPreviewInset, rect.min.y + kPreviewInset},
                         {rect.max.x - kPreviewInset, rect.max.y - kPreviewInset}};
    // A box no more than 6 wide or high has nothing left after the inset of 3 on each side, so no
    // image is painted.
    if (inner.max.x > inner.min.x && inner.max.y > inner.min.y)
      (void)ui::painter_image(ui.painter(), texture->id(), inner, ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}},
                              ui::Color32::rgba(255, 255, 255, 255));
  }
  // The box senses no input; the interaction supplies the response that the accessibility node and
  // the hint attach to.
  const ui::Response response =
      ui::ui_interact(ui, rect, ui::widget_id_with_key(ui.id(), kPreviewKey), ui::kSenseNone);
  ui::ControlInfo info;
  info.kind = ui::kKindImage;
  info.label = "Host landscape preview";
  ui::describe_widget_node(ui.context(), response.id, rect, std::move(info));
  if (desktop.strings != nullptr) hints::string_371_hint(ui, response, *desktop.strings, setup != nullptr);
}

bool draw_host_setup_view(const HostSetupDesk& desktop, ui::Ui& ui, dialog_geometry::DialogGeometry& geometry,
                          HostSetupViewActions& actions) {
  const std::uint8_t tab = desktop.state.joiner_lobby_tab;
  // False tells the caller that nothing was drawn because the tab is not one of the host setup
  // tabs; every other path returns true.
  if (tab < kOptionsTab || tab > kNetworkTab) return false;
  const multiplayer::HostSetupViewState& view = desktop.state.host_setup_view;
  if (!view.shown_host_setup) {
    // The Landscape tab keeps its preview box while waiting; the null setup leaves it black.
    if (tab == kLandscapeTab)
      draw_received_landscape_preview(desktop, ui, control_rect(geometry, kPreviewControl, kPreviewRect),
                                      nullptr, view.shown_setup_digest, actions);
    // Each waiting tab uses its panel's rectangle; Options has a control of its own.
    const ui::Rect message = tab == kOptionsTab ? control_rect(geometry, kOptionsControl, kOptionsRect)
                                                : control_rect(geometry, kPanelControl, kPanelRect);
    host_setup_message_box(ui, message, kHostSetupKey, kWaitingForSetupText);
    return true;
  }
  switch (tab) {
    case kOptionsTab:
      draw_options(desktop, ui, geometry);
      break;
    case kWeaponsTab:
      draw_weapons(desktop, ui, geometry, actions);
      break;
    case kLandscapeTab:
      draw_landscape(desktop, ui, geometry, actions);
      break;
    // The range check at the top keeps tabs above kNetworkTab from landing here.
    default:
      draw_network(desktop, ui, geometry);
      break;
  }
  return true;
}

}  // namespace zk::joiner_view
