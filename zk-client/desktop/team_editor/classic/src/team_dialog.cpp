// The original-style team editor over dialog 131.
#include "zk/team_frontend/team_dialog.h"

#include <fmt/format.h>

#include <algorithm>
#include <cmath>
#include <cstddef>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/base/ascii.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/lists/numeric_slider.h"
#include "zk/team_editor_storage/team_editor_state.h"
#include "zk/team_frontend/dialog131_layout.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::team_frontend {
namespace {

namespace controls = frontend_controls;
using dialog_geometry::DialogGeometry;

constexpr ui::Color32 kInk = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kPlainTint = ui::Color32::rgba(255, 255, 255, 255);
constexpr float kGroupCaptionDrop = 6.0F;
// The speech bank field and its chooser button share one control rectangle; these two sizes split
// it.
constexpr float kBankFieldHeight = 21.0F;
constexpr float kChooserWidth = 20.0F;
// The range starts at 1 because a controller value of 0 stands for a human team.
constexpr std::int32_t kMinDifficulty = 1;
constexpr std::int32_t kMaxDifficulty = 100;

constexpr std::uint32_t kTeamNameField = 1006;
constexpr std::uint32_t kRandomTeamNames = 1222;
// The member fields and their random buttons use consecutive ids, so member index 2 has field 1009
// and button 1225. New ids must not fall inside these runs.
constexpr std::uint32_t kFirstTumbetField = 1007;
constexpr std::uint32_t kFirstRandomTumbet = 1223;
constexpr std::uint32_t kHumanOption = 1015;
constexpr std::uint32_t kComputerOption = 1016;
constexpr std::uint32_t kDifficultySlider = 1127;
constexpr std::uint32_t kSpeechBank = 1027;
constexpr std::uint32_t kCancelButton = 2;
constexpr std::uint32_t kDeleteButton = 3;
constexpr std::uint32_t kApplyButton = 1023;
// Passed through the same rectangle lookup as the real ids, where the cast to unsigned turns it
// into 4294967295.
constexpr std::int32_t kStaticFrame = -1;

// Context help strings.
constexpr std::uint16_t kListedTeamNameHelp = 5;
constexpr std::uint16_t kNewTeamNameHelp = 12;
constexpr std::uint16_t kRandomTeamHelp = 137;
constexpr std::uint16_t kTumbetNameHelp = 4;
constexpr std::uint16_t kRandomTumbetHelp = 136;
constexpr std::uint16_t kHumanHelp = 6;
constexpr std::uint16_t kComputerHelp = 7;
constexpr std::uint16_t kDifficultyHelp = 10;
constexpr std::uint16_t kSpeechBankHelp = 32;
constexpr std::uint16_t kCancelHelp = 11;
constexpr std::uint16_t kDeleteHelp = 47;

// Ties the control whose rectangle places the icon to the texture id and to the label used when
// that texture is absent.
struct Icon {
  std::uint32_t control;
  std::uint16_t id;
  std::string_view label;
};
constexpr std::array<Icon, 3> kIcons{{
    {1064, kHumanControllerIcon, "Human controller icon"},
    {1063, kComputerControllerIcon, "Computer controller icon"},
    {1061, kDifficultyIcon, "Computer difficulty icon"},
}};

// Gives null both without any templates and when this dialog is not among them; callers then use
// built-in values. The pointer refers into the map, so it must not outlive it.
const frontend_menu::DialogTemplate* team_template(const frontend_menu::DialogTemplates* templates) {
  if (templates == nullptr) return nullptr;
  const auto found = templates->find(kTeamDialogId);
  return found == templates->end() ? nullptr : &found->second;
}

// Takes the control's rectangle in dialog units from the built-in layout and has it placed through
// the geometry, so every control shares the same origin and template.
ui::Rect control_rect(const DialogGeometry& geometry, std::int32_t id) {
  const Dialog131Rect units = dialog131_control_rect(id);
  return dialog_geometry::template_control_rect(geometry, static_cast<std::uint32_t>(id),
                                                {units.x, units.y, units.width, units.height});
}

// A missing map and a missing id look the same to callers, which draw a substitute in either case.
const ui::TextureHandle* texture_of(const dialog_geometry::FrontendBitmaps* map, std::uint16_t id) {
  if (map == nullptr) return nullptr;
  const auto found = map->find(id);
  return found == map->end() ? nullptr : &found->second;
}

// The context help of a front-end string: the control's description and hovered help; without the
// string the built-in description stays.
void context_help(ui::Ui& ui, const TeamDialogContext& context, const ui::Response& response,
                  std::uint16_t string_id, std::optional<std::string_view> built_in = std::nullopt) {
  std::optional<std::string> text;
  if (context.backdrop.strings != nullptr)
    text = hints::original_string(*context.backdrop.strings, string_id);
  // An empty string counts as missing, so it never replaces the built-in description with nothing.
  if (text && !text->empty()) {
    ui::update_widget_node(ui.context(), response.id,
                           [&](ui::AccessNode& node) { node.description = *text; });
    hints::accessible_text_node(ui, response, text);
  } else if (built_in) {
    const std::string description(*built_in);
    ui::update_widget_node(ui.context(), response.id,
                           [&](ui::AccessNode& node) { node.description = description; });
  }
}

// Buttons that show only "?" or an ellipsis get a spoken label here; the painted caption is
// unchanged.
void name_button(const ui::Ui& ui, const ui::Response& response, const std::string& label) {
  ui::update_widget_node(ui.context(), response.id, [&](ui::AccessNode& node) {
    node.role = ui::Role::Button;
    node.label = label;
  });
}

// Stretches the face bitmap over the dialog, or fills the dialog with a plain face colour when the
// bitmap is not loaded.
void paint_face(ui::Ui& ui, const TeamDialogContext& context, const ui::Rect& dialog) {
  if (const ui::TextureHandle* face = texture_of(context.backdrop.bitmaps, kTeamDialogFaceBitmap)) {
    const auto size = ui::texture_meta(ui.context(), face->id());
    // The lower bound of 1 keeps the divisions below from dividing by zero for an empty texture.
    // They turn the margin into texture coordinates: a margin of 4 on a texture 400 wide starts
    // sampling at 0.01, which cuts the margin off the left and top edges.
    const float width = std::max(static_cast<float>(size[0]), 1.0F);
    const float height = std::max(static_cast<float>(size[1]), 1.0F);
    (void)ui::painter_image(
        ui.painter(), face->id(), dialog,
        ui::Rect{{kTeamDialogFaceMargin.x / width, kTeamDialogFaceMargin.y / height}, {1.0F, 1.0F}},
        kPlainTint);
    controls::paint_bevel(ui.painter(), dialog, false, std::nullopt);
  } else {
    controls::paint_bevel(ui.painter(), dialog, false, controls::kLightFace);
  }
}

// A radio option at the rectangle: the circle, the caption, a radio node.
ui::Response radio_option(ui::Ui& ui, const ui::Rect& rect, std::string_view key, const std::string& text,
                          const std::string& name, bool selected, bool enabled) {
  // The id comes from the key alone, not from the region, so each key may be used for only one
  // option at a time.
  const ui::WidgetId id = ui::widget_id_from_key(key);
  const bool was_enabled = ui.enabled();
  // The disabled state covers only the interaction. It is restored at once, and the painting below
  // goes by the response instead.
  ui.set_enabled(was_enabled && enabled);
  ui::Response response = ui::ui_interact(ui, rect, id, ui::kSenseClickFocusable);
  ui.set_enabled(was_enabled);
  // With a radius of 5 the circle spans 1 to 11 points from the left edge, which leaves a gap
  // before the caption at 16.
  const ui::Vec2 centre{rect.min.x + 6.0F, rect.center().y};
  const ui::Color32 ink = response.interactive ? kInk : controls::kShadow;
  (void)ui::painter_circle_filled(ui.painter(), centre, 5.0F, controls::kWhite);
  if (selected) (void)ui::painter_circle_filled(ui.painter(), centre, 2.0F, ink);
  auto galley = ui::context_text_layout(ui.context())->layout_no_wrap(text, controls::style_font(ui), ink);
  // Rounded down to a whole point so that the centred caption does not start at a fractional
  // height.
  const float top = std::floor(rect.center().y - galley->rect.height() / 2.0F);
  (void)ui::painter_galley(ui.painter(), {rect.min.x + 16.0F, top}, std::move(galley), ink);
  ui::ControlInfo info;
  info.label = name;
  info.enabled = response.interactive;
  info.selected = selected ? 1 : 0;
  info.kind = ui::kKindRadio;
  ui::describe_widget_node(ui.context(), id, rect, info);
  controls::paint_focus_cue(ui, response, kInk, true);
  return response;
}

// Only looks at this frame's events and leaves them in the queue. It does not know which widget
// has the focus; the caller has to match that itself.
bool enter_pressed(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    return std::any_of(input.events.begin(), input.events.end(), [](const ui::InputEvent& event) {
      return event.kind == ui::EventKind::Key && event.pressed && event.key == ui::Key::Enter;
    });
  });
}

}  // namespace

// The template's size, converted from dialog units, takes precedence over the default size. The
// corner is the inset origin in both cases.
ui::Rect team_dialog_rect(ui::Vec2 origin, const frontend_menu::DialogTemplates* templates) {
  const ui::Vec2 corner{origin.x + kTeamDialogInset.x, origin.y + kTeamDialogInset.y};
  ui::Vec2 size = kDefaultTeamDialogSize;
  if (const frontend_menu::DialogTemplate* found = team_template(templates)) {
    size = {static_cast<float>(dialog_geometry::dialog_units_to_points(
                found->rect.cx, dialog_geometry::DialogAxis::Horizontal)),
            static_cast<float>(dialog_geometry::dialog_units_to_points(
                found->rect.cy, dialog_geometry::DialogAxis::Vertical))};
  }
  return ui::Rect::from_min_size(corner, size);
}

// Case does not matter, so "Alpha" matches "ALPHA". With an empty list every bank is unknown.
bool speech_bank_known(std::string_view bank, const std::vector<std::string>& choices) {
  return std::any_of(choices.begin(), choices.end(), [&](const std::string& choice) {
    return base::ascii_equal_ignoring_case(choice, bank);
  });
}

// Brings any remembered number into 1 to 100: 0 becomes 1 and 150 becomes 100. The result is
// therefore never 0, which would turn the team back into a human one.
std::int32_t computer_switch_difficulty(std::int32_t remembered) noexcept {
  return std::clamp(remembered, kMinDifficulty, kMaxDifficulty);
}

// Draws one frame of the dialog and handles its input. Edits go straight into the draft, while
// Cancel and apply are only reported through the two flags in the context, for the caller to act
// on. In the draft, controller 0 means human and any other value is the computer difficulty.
void team_editor_dialog(ui::Ui& ui, TeamDialogContext& context) {
  team_editor_storage::TeamEditorState& state = context.state;
  team_library::TeamFields& draft = context.draft;
  const bool busy = context.busy;
  const ui::Vec2 origin = context.backdrop.origin;
  // Both flags describe this frame alone; clearing them first keeps an earlier press from being
  // reported again.
  context.cancel_pressed = false;
  context.apply_pressed = false;

  ui::UiBuilder builder;
  // An open options window or confirmation disables the whole dialog. A running job is handled per
  // control through `busy` instead, because Cancel has to stay usable then.
  builder.disabled =
      !ui.enabled() || state.options_open || state.open_saved_confirm || state.pending_delete.has_value();
  ui::Ui region = ui::ui_new_child(ui, builder);

  paint_setup_backdrop(region, context.backdrop);

  const frontend_menu::DialogTemplate* found = team_template(context.backdrop.templates);
  // Without a template the geometry keeps its default one. Its origin uses the same inset as
  // `team_dialog_rect`, which keeps the controls aligned with the painted face.
  DialogGeometry geometry;
  if (found != nullptr) geometry.dialog_template = dialog_geometry::clone_dialog_template(*found);
  geometry.origin = {origin.x + kTeamDialogInset.x, origin.y + kTeamDialogInset.y};
  const ui::Rect dialog = team_dialog_rect(origin, context.backdrop.templates);

  // The dialog itself senses no input; it is registered so that its rectangle has a node to carry
  // the label and description.
  const ui::WidgetId bounds_id = ui::widget_id_with_key(region.id(), "dialog131-bounds");
  (void)ui::ui_interact(region, dialog, bounds_id, ui::kSenseNone);
  ui::describe_widget_node(region.context(), bounds_id, dialog,
                           ui::ControlInfo{.label = std::string(kTeamDialogLabel)});
  ui::update_widget_node(region.context(), bounds_id, [](ui::AccessNode& node) {
    node.description = std::string(kTeamDialogDescription);
  });

  paint_face(region, context, dialog);
  // Fonts and visuals are set before any caption or control is drawn in the region, since they
  // apply to what follows. A null font is passed when there is no template or it names none.
  font_roles::apply_template_fonts(region, found != nullptr && found->font ? &*found->font : nullptr);
  controls::apply_original_visuals(region);

  for (const auto& [control, caption] : context.group_captions) {
    ui::Rect rect = control_rect(geometry, static_cast<std::int32_t>(control));
    // Only the top edge moves, so the group frame becomes 6 points shorter and its bottom edge
    // stays in place.
    rect.min.y += kGroupCaptionDrop;
    controls::original_group_frame(region, rect, caption, controls::classic_caption_font());
  }
  {
    ui::Rect frame = control_rect(geometry, kStaticFrame);
    // Drawn one point inside the control rectangle on all four sides.
    frame.min.x += 1.0F;
    frame.min.y += 1.0F;
    frame.max.x -= 1.0F;
    frame.max.y -= 1.0F;
    controls::paint_bevel(region.painter(), frame, true, std::nullopt);
  }

  // Enter and the focused widget are both read before the fields are drawn, so the key is matched
  // to the field that had the focus when the frame began.
  const bool enter = enter_pressed(region.context());
  const std::optional<ui::WidgetId> focused = ui::focused_widget(region.context());
  // Collects the name fields in drawing order, each with whether it holds text. That order is also
  // the order in which Enter moves through them.
  std::vector<std::pair<ui::WidgetId, bool>> name_fields;

  // Team name and its random names.
  const ui::Response team_name = controls::original_named_edit_field(
      region, control_rect(geometry, kTeamNameField), "original-team-name", "Team name (up to 16 bytes)",
      draft.name, kTeamNameCharLimit, !busy);
  context_help(region, context, team_name, context.identity_listed ? kListedTeamNameHelp : kNewTeamNameHelp);
  dialog_geometry::register_tab_stop(geometry, kTeamNameField, team_name);
  // Recorded after the field has run, so the flag takes this frame's typing into account.
  name_fields.emplace_back(team_name.id, !draft.name.empty());

  const ui::Response random_team = controls::original_push_button(
      region, control_rect(geometry, kRandomTeamNames), "random-team-name", "?", !busy, false);
  name_button(region, random_team, "Randomize team and tumbet names");
  context_help(region, context, random_team, kRandomTeamHelp,
               "Choose a random team name and eight tumbet names.");
  dialog_geometry::register_tab_stop(geometry, kRandomTeamNames, random_team);
  // No index asks for the team name and all member names together; the loop below passes an index
  // to change a single one. A failure is shown in the page status, and without a name source the
  // click does nothing.
  if (random_team.clicked && context.random_names) {
    if (auto chosen = context.random_names(draft, std::nullopt); !chosen) state.team_status = chosen.error();
  }

  // Indexes count from 0 while the labels shown to the user count from 1, so index 0 is "Tumbet 1
  // name".
  for (std::size_t i = 0; i < draft.member_names.size(); ++i) {
    const std::uint32_t offset = static_cast<std::uint32_t>(i);
    const ui::Response field = controls::original_named_edit_field(
        region, control_rect(geometry, static_cast<std::int32_t>(kFirstTumbetField + offset)),
        fmt::format("original-tumbet-name-{}", i), fmt::format("Tumbet {} name", i + 1),
        draft.member_names[i], kTumbetNameCharLimit, !busy);
    context_help(region, context, field, kTumbetNameHelp);
    dialog_geometry::register_tab_stop(geometry, kFirstTumbetField + offset, field);
    name_fields.emplace_back(field.id, !draft.member_names[i].empty());

    // All these buttons share one key, and the offset tells them apart.
    const ui::Response random = controls::original_push_button_indexed(
        region, control_rect(geometry, static_cast<std::int32_t>(kFirstRandomTumbet + offset)),
        "random-tumbet-name", offset, "?", !busy, false);
    name_button(region, random, fmt::format("Randomize tumbet {} name", i + 1));
    context_help(region, context, random, kRandomTumbetHelp, "Choose a random name for this tumbet.");
    dialog_geometry::register_tab_stop(geometry, kFirstRandomTumbet + offset, random);
    if (random.clicked && context.random_names) {
      if (auto chosen = context.random_names(draft, i); !chosen) state.team_status = chosen.error();
    }
  }

  // Enter in a non-empty name field moves on to the next one, the last back to the team name.
  if (!busy && enter && focused) {
    for (std::size_t k = 0; k < name_fields.size(); ++k) {
      if (name_fields[k].first != *focused) continue;
      // An empty field keeps the focus. The remainder wraps the end of the list: with eight
      // members there are nine entries, so Enter in entry 8 goes to (8 + 1) % 9 = 0, the team
      // name.
      if (name_fields[k].second)
        ui::request_focus(region.context(), name_fields[(k + 1) % name_fields.size()].first);
      break;
    }
  }

  // Controller.
  const bool human = draft.controller == 0;
  // A listed team may change its controller. For an unlisted one only the option that agrees with
  // the saved word is enabled: human for 0, computer for any other value.
  const ui::Response human_option = radio_option(
      region, control_rect(geometry, kHumanOption), "human-controller", context.human_text,
      context.human_name, human, !busy && (context.identity_listed || context.saved_cpu_word == 0));
  context_help(region, context, human_option, kHumanHelp);
  dialog_geometry::register_tab_stop(geometry, kHumanOption, human_option);
  if (controls::is_activated(region, human_option)) draft.controller = 0;

  const ui::Response computer_option = radio_option(
      region, control_rect(geometry, kComputerOption), "computer-controller", context.computer_text,
      context.computer_name, !human, !busy && (context.identity_listed || context.saved_cpu_word != 0));
  context_help(region, context, computer_option, kComputerHelp);
  dialog_geometry::register_tab_stop(geometry, kComputerOption, computer_option);
  // Activating the option again on a computer team must not overwrite its difficulty, hence the
  // test for 0. A human team gets the remembered difficulty: 40 stays 40, while 0 becomes 1.
  if (controls::is_activated(region, computer_option) && draft.controller == 0) {
    draft.controller = computer_switch_difficulty(state.last_computer_difficulty);
  }

  for (const Icon& icon : kIcons) {
    const ui::Rect rect = control_rect(geometry, static_cast<std::int32_t>(icon.control));
    if (const ui::TextureHandle* texture = texture_of(context.backdrop.icons, icon.id)) {
      const auto size = ui::texture_meta(region.context(), texture->id());
      // Icons keep their own size and are centred in the control. A texture 32 wide in a rectangle
      // from 100 to 140 has its centre at 120 and starts at 104.
      const ui::Vec2 extent{static_cast<float>(size[0]), static_cast<float>(size[1])};
      const ui::Vec2 corner{std::floor(rect.center().x - extent.x / 2.0F),
                            std::floor(rect.center().y - extent.y / 2.0F)};
      (void)ui::painter_image(region.painter(), texture->id(), ui::Rect::from_min_size(corner, extent),
                              ui::Rect{{0.0F, 0.0F}, {1.0F, 1.0F}}, kPlainTint);
      continue;
    }
    // Without the texture nothing is painted, but a node at the same place reports the icon as
    // unavailable. The control number in the key keeps the placeholders apart.
    const ui::WidgetId placeholder =
        ui::widget_id_with_key(region.id(), fmt::format("dialog131-icon-{}", icon.control));
    (void)ui::ui_interact(region, rect, placeholder, ui::kSenseNone);
    ui::describe_widget_node(region.context(), placeholder, rect,
                             ui::ControlInfo{.label = fmt::format("{} unavailable", icon.label)});
    ui::update_widget_node(region.context(), placeholder, [](ui::AccessNode& node) {
      node.description = std::string(kIconUnavailableDescription);
    });
  }

  // Difficulty.
  {
    ui::UiBuilder slider_builder;
    slider_builder.id = ui::widget_id_from_key("original-computer-trackbar");
    slider_builder.max_rect = control_rect(geometry, kDifficultySlider);
    // A human team has no difficulty to set, so the slider is disabled for it as well as during a
    // job.
    slider_builder.disabled = busy || draft.controller == 0;
    ui::Ui slider_region = ui::ui_new_child(region, slider_builder);
    // The slider works on a clamped copy. A human team's 0 is shown as 1, and writing that back
    // unasked would turn it into a computer team.
    std::int32_t value = std::clamp(draft.controller, kMinDifficulty, kMaxDifficulty);
    const ui::Response slider = lists::numeric_slider(
        slider_region, lists::NumericSliderArgs<std::int32_t>{.label = "Computer difficulty slider",
                                                              .value = value,
                                                              .min = kMinDifficulty,
                                                              .max = kMaxDifficulty,
                                                              .show_caption = false});
    // Stored only after a real change and only for a computer team, so merely drawing the slider
    // never alters the draft.
    if (slider.changed && draft.controller != 0) draft.controller = value;
    ui::update_widget_node(region.context(), slider.id, [&](ui::AccessNode& node) {
      node.role = ui::Role::Slider;
      // Reports the stored value rather than the slider's copy, so a human team reads as 0 here.
      node.numeric_value = static_cast<double>(draft.controller);
    });
    context_help(region, context, slider, kDifficultyHelp);
    controls::paint_focus_cue(slider_region, slider, kInk, true);
    dialog_geometry::register_tab_stop(geometry, kDifficultySlider, slider);
  }

  // Speech bank field and its chooser.
  {
    const ui::Rect control = control_rect(geometry, kSpeechBank);
    // Both parts use the top 21 points of the control, whatever its height. For a control from 100
    // to 220 across, the field runs from 100 to 200 and the chooser from 200 to 220.
    const ui::Rect field{control.min, {control.max.x - kChooserWidth, control.min.y + kBankFieldHeight}};
    const ui::Rect chooser{{control.max.x - kChooserWidth, control.min.y},
                           {control.max.x, control.min.y + kBankFieldHeight}};
    // Checked before the field is drawn, so a name typed in this frame affects the colour and the
    // description on the next one.
    const bool known = speech_bank_known(draft.speech_bank, context.speech_bank_choices);
    const ui::Color32 colour =
        controls::attention_phase(region, ui::widget_id_from_key("speech-bank-attention"), kInk, !known);
    // The text colour override is saved and put back right after the field, so the attention
    // colour does not spread to the controls that follow.
    const std::optional<ui::Color32> previous = region.style().override_text_color;
    ui::ui_style_mut(region).override_text_color = colour;
    const ui::Response bank = controls::original_named_edit_field(
        region, field, "original-team-bank", "Speech bank (up to 32 bytes)", draft.speech_bank,
        kSpeechBankCharLimit, !busy);
    ui::ui_style_mut(region).override_text_color = previous;
    context_help(region, context, bank, kSpeechBankHelp);
    // Has to come after the context help, because it replaces the description which that call may
    // have set.
    if (!known) {
      ui::update_widget_node(region.context(), bank.id, [](ui::AccessNode& node) {
        node.description = std::string(kSpeechBankUnavailable);
      });
    }
    dialog_geometry::register_tab_stop(geometry, kSpeechBank, bank);

    const ui::Response choose =
        controls::original_push_button(region, chooser, "choose-team-speech", "\u2026", !busy, false);
    state.highlight_speech_button = false;
    name_button(region, choose, "Choose speech bank");
    context_help(region, context, choose, kSpeechBankHelp);
    // The button registers under the same control id as the field, directly after it.
    dialog_geometry::register_tab_stop(geometry, kSpeechBank, choose);
    // Opens the options window in its speech mode. The open flag also disables this dialog from
    // the next frame on.
    if (choose.clicked) {
      state.options_open = true;
      state.options_speech_mode = true;
    }
  }

  // Cancel, Delete, apply.
  const ui::Response cancel =
      controls::original_push_button(region, control_rect(geometry, kCancelButton), "cancel-original-team",
                                     context.cancel_label, true, false);
  context_help(region, context, cancel, kCancelHelp);
  dialog_geometry::register_tab_stop(geometry, kCancelButton, cancel);
  context.cancel_pressed = cancel.clicked;

  const ui::Response remove =
      controls::original_push_button(region, control_rect(geometry, kDeleteButton), "delete-original-team",
                                     context.delete_label, !busy && state.selected_team.has_value(), false);
  context_help(region, context, remove, kDeleteHelp);
  dialog_geometry::register_tab_stop(geometry, kDeleteButton, remove);
  // Nothing is deleted here. The selected team becomes the pending request, which
  // `draw_team_library_confirmations` asks about and carries out. The button's id is kept so that
  // the focus can come back once the question is answered.
  if (remove.clicked) {
    state.focus_return = remove.id.value;
    state.pending_delete = state.selected_team;
  }
  // Runs only when neither window is open, so it is skipped in the frame of the Delete click and
  // takes effect after the confirmation closes. An id other than the Delete button's leads to the
  // options button being highlighted instead.
  if (!state.options_open && !state.pending_delete && state.focus_return) {
    if (*state.focus_return == remove.id.value) {
      ui::request_focus_and_scroll(remove);
    } else {
      state.highlight_options_button = true;
    }
    // Cleared after one use, otherwise the focus would be pulled back in every frame.
    state.focus_return.reset();
  }

  const ui::Response apply = controls::original_push_button(
      region, control_rect(geometry, kApplyButton), "apply-original-team", context.apply_label, !busy, false);
  dialog_geometry::register_tab_stop(geometry, kApplyButton, apply);
  // The draft is not checked or stored here; the caller sees the press after this function
  // returns.
  context.apply_pressed = apply.clicked;

  // Must stay last: it works from the tab stops registered above, so a control added later has to
  // register before this call.
  dialog_geometry::apply_dialog_tab_order(geometry, region);
}

}  // namespace zk::team_frontend
