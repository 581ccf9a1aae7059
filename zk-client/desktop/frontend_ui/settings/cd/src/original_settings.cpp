// The original-style settings page: the centred page over the backdrop, the tabs with Back and the
// status line, the strip of additional settings pages, and the three template tabs.
#include "zk/frontend_settings/comfort_display.h"
#include "zk/preferences/menu_record.h"
#include "zk/settings_cd/original_settings.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <string_view>
#include <utility>
#include <vector>

#include <fmt/format.h>

#include "zk/audio/audio_host.h"
#include "zk/dialog_geometry/text_paint.h"
#include "zk/font_roles/font_roles.h"
#include "zk/frontend_cd/cd_order.h"
#include "zk/frontend_controls/classic_controls.h"
#include "zk/frontend_controls/focus_cue.h"
#include "zk/frontend_controls/original_buttons.h"
#include "zk/frontend_controls/original_text.h"
#include "zk/frontend_controls/visuals.h"
#include "zk/hints/accessible_text.h"
#include "zk/hints/hint_footer.h"
#include "zk/lists/list_navigation.h"
#include "zk/lists/tab_list.h"
#include "zk/shell/audio_records.h"
#include "zk/shell/desktop_state.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/popup_rows.h"
#include "zk/ui/scroll_area.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_text.h"
#include "zk/ui/widgets.h"

namespace zk::settings_cd {
namespace {

using dialog_geometry::DialogGeometry;
using dialog_geometry::DialogUnitsRect;

// These colours also carry state: focus cues on the tab bodies are black, except on a selected CD
// row, where the cue turns white.
constexpr ui::Color32 kBlack = ui::Color32::rgba(0, 0, 0, 255);
constexpr ui::Color32 kWhite = ui::Color32::rgba(255, 255, 255, 255);
constexpr ui::Color32 kPanelFill = ui::Color32::rgba(245, 245, 245, 255);
constexpr ui::Rect kWholeUv{{0.0F, 0.0F}, {1.0F, 1.0F}};
// Named so that the paint_focus_cue calls read as a choice of outline rather than a bare true.
constexpr bool kDottedOutline = true;
constexpr std::uint16_t kBackdropBitmap = 227;
constexpr std::uint16_t kOverlayBitmap = 249;
// Three 16-bit bitmap ids packed into one word, lowest field first: 451 in bits 0 to 15, 452 in
// bits 16 to 31, and 451 again in bits 32 to 47. The ULL suffix is needed because shifting a plain
// int by 32 would be undefined.
constexpr std::uint64_t kBackBitmaps = 451ULL | (452ULL << 16) | (451ULL << 32);
// The three template ids are looked up through kTemplates in original_settings_tabs, which is
// indexed by the page choice.
constexpr std::uint16_t kVideoTemplate = 195;
constexpr std::uint16_t kAudioTemplate = 207;
constexpr std::uint16_t kMusicTemplate = 208;
constexpr std::uint16_t kVideoPreviewPicture = 284;
constexpr std::string_view kAdditionalDescription = "Additional setting, not part of the original game.";

// A rectangle relative to the page origin.
[[nodiscard]] ui::Rect at(ui::Vec2 origin, float left, float top, float right, float bottom) {
  // Takes edges, not a width and height: at(origin, 4, 3, 278, 24) is 274 wide and 21 high.
  return {{origin.x + left, origin.y + top}, {origin.x + right, origin.y + bottom}};
}

// One tab button of the top strip. The builtin text stands in when the string table has nothing
// for string_id, and left and right are offsets from the page origin.
struct TemplateTab {
  std::uint16_t string_id;
  std::string_view builtin;
  std::uint16_t hint_string;
  float left;
  float right;
};
// The position in this array is the page choice itself: a click on entry k stores k, and the same
// value then indexes kTemplates. Reordering the rows means reordering the tab constants and the
// templates with them.
constexpr std::array<TemplateTab, 3> kTabs = {{{2129, "Video options", 280, 4.0F, 93.0F},
                                               {2130, "Audio options", 281, 96.0F, 185.0F},
                                               {2131, "Music options", 282, 188.0F, 278.0F}}};

// One button of the strip under the page, together with the page choice it selects. The name is
// also the heading and part of the widget id of the page it opens.
struct AdditionalPage {
  std::string_view name;
  std::uint8_t page;
  float left;
};
// Neighbouring buttons start 160 apart and are 154 wide, which leaves a gap of 6; the last one
// runs from 480 to 634. The last row also serves as the fallback heading in additional_page, so
// its place matters.
constexpr std::array<AdditionalPage, 4> kAdditionalPages = {
    {{"Audio levels and device", kAudioLevelsPage, 0.0F},
     {"Display size and framing", kDisplayPage, 160.0F},
     {"Music order tools", kMusicOrderPage, 320.0F},
     {"Data and controls", kDataControlsPage, 480.0F}}};
constexpr float kAdditionalButtonWidth = 154.0F;
// The vertical bar of an additional page's scroll area and a gap beside it.
constexpr float kScrollBarRoom = 12.0F;

// The text of an original string id, with the control's built-in English text for a missing or
// empty string.
[[nodiscard]] std::string original_text(const OriginalSettingsServices& services, std::uint16_t id,
                                        std::string_view builtin) {
  // An empty string is treated like an absent one, since a control drawn with it would have no
  // visible caption.
  std::optional<std::string> text = hints::original_string(services.string_tables(), id);
  if (!text || text->empty()) return std::string(builtin);
  return std::move(*text);
}

// The child region of one template control, filled by its control.
[[nodiscard]] ui::Ui control_region(ui::Ui& page, std::uint32_t control, const ui::Rect& rect) {
  ui::UiBuilder builder;
  // The control number goes into the id, so the regions of one page stay distinct and keep the
  // same id from frame to frame.
  builder.id = ui::widget_id_with_key_index(page.id(), "dialog-template-control", control);
  builder.max_rect = rect;
  ui::Ui region = ui::ui_new_child(page, builder);
  ui::ui_set_clip_rect(region, rect);
  frontend_controls::apply_original_visuals(region);
  ui::Style& style = ui::ui_style_mut(region);
  // Written after the visuals are applied, so that the height of the template's rectangle is the
  // value left in force for the widgets inside.
  style.interact_size.y = rect.height();
  return region;
}

// Reads the frame's raw events and tests the position stored in the event, so a press counts even
// if the pointer has moved out of the rectangle by the end of the frame.
[[nodiscard]] bool primary_pressed_in(const ui::UiContext& context, const ui::Rect& rect) {
  return ui::with_input(context, [&](ui::InputState& input) {
    return std::ranges::any_of(input.events, [&](const ui::InputEvent& event) {
      return event.kind == ui::EventKind::PointerButton && event.pressed &&
             event.button == ui::PointerButton::Primary && rect.contains(event.pos);
    });
  });
}

// Accepts a release anywhere. The music list uses it to tell a click finished with the pointer
// from an activation without one, such as from the keyboard.
[[nodiscard]] bool primary_released(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) {
    return std::ranges::any_of(input.events, [](const ui::InputEvent& event) {
      return event.kind == ui::EventKind::PointerButton && !event.pressed &&
             event.button == ui::PointerButton::Primary;
    });
  });
}

// The caller must take the list of focus candidates before it draws the control. Taken afterwards,
// the list would already hold the control's own widgets and they could not be told apart as added.
void add_tab_stops(DialogGeometry& geometry, const ui::UiContext& context, std::uint32_t control,
                   const std::vector<ui::WidgetId>& earlier) {
  dialog_geometry::register_added_tab_stops(geometry, context, control, earlier);
}

// Replaces the node's whole description, so the last call for a widget decides the text. The
// string is moved into the node, which is why it is taken by value.
void describe(ui::Ui& ui, const ui::Response& response, std::string description) {
  ui::update_widget_node(ui.context(), response.id,
                         [&](ui::AccessNode& node) { node.description = std::move(description); });
}

// The Video options tab: six detail choices shown with full detail selected, the preview picture and
// the censor option.
void video_options_tab(shell::DesktopState& desktop, OriginalSettingsState& state,
                       OriginalSettingsServices& services, ui::Ui& page, DialogGeometry& geometry) {
  // The index ties three things together: the fallback text, the control and string id 2002 + i,
  // and the row's position. Index 3, for example, is control 2005 at y = 33 + 78 = 111 dialog
  // units.
  static constexpr std::array<std::string_view, 6> kChoices = {
      "Simple detail.", "Additional water layers.", "Coloured sky.",
      "Gradient sky.",  "Additional animation.",    "Full, including parallax background."};
  const frontend_menu::FrontendStringTables& strings = services.string_tables();
  // The selection lives for one frame and is stored nowhere: each frame starts again at index 5. A
  // click on another row moves it for the rest of that pass, and the next frame shows full detail
  // selected again.
  std::size_t selection = kChoices.size() - 1;
  for (std::size_t i = 0; i < kChoices.size(); ++i) {
    const auto control = static_cast<std::uint32_t>(2002 + i);
    const ui::Rect rect = dialog_geometry::template_control_rect(
        geometry, control, DialogUnitsRect{24, static_cast<std::int32_t>(33 + 26 * i), 158, 10});
    ui::Ui region = control_region(page, control, rect);
    // Taken before the label is created, so that add_tab_stops at the end of the pass can
    // attribute the new focus candidate to this control.
    const std::vector<ui::WidgetId> earlier = ui::focus_candidates(page.context());
    ui::Ui nested = ui::ui_new_child(region);
    ui::Response choice =
        ui::selectable_label(nested,
                             ui::widget_text_from_string(
                                 original_text(services, static_cast<std::uint16_t>(control), kChoices[i])),
                             i == selection);
    if (choice.clicked && i != selection) {
      choice.changed = true;
      selection = i;
    }
    // A one-shot request left by note_entry. The flag is cleared just when the focus is really
    // asked for, so a page that is disabled on entry keeps the request until the row is enabled.
    if (state.page_entered && i == selection && region.enabled()) {
      ui::request_focus(page.context(), choice.id);
      state.page_entered = false;
    }
    frontend_controls::paint_focus_cue(region, choice, kBlack, kDottedOutline);
    if (frontend_controls::is_activated(region, choice))
      services.request_frontend_sound(desktop, kSettingsSound);
    hints::describe_from_source(region, choice, strings, static_cast<std::uint16_t>(control));
    // Set after the hint from the string table, so the node's description ends up stating that the
    // choice does not alter a match.
    describe(region, choice, "Matches always use the full detail level.");
    add_tab_stops(geometry, page.context(), control, earlier);
  }
  const ui::Rect frame =
      dialog_geometry::template_control_rect(geometry, 1259, DialogUnitsRect{187, 27, 210, 149});
  // The bevel is filled black and painted before the picture, which lies inside it: 2 dialog units
  // in from the left and top, 3 from the right and 1 from the bottom.
  frontend_controls::paint_bevel(page.painter(), frame, true, kBlack);
  const ui::Rect picture =
      dialog_geometry::template_control_rect(geometry, 1258, DialogUnitsRect{189, 29, 205, 146});
  // Painting alone creates no widget. This response with an empty Sense reacts to nothing, but
  // gives the accessibility node and the hint an id to attach to.
  const ui::Response preview = ui::ui_interact(
      page, picture, ui::widget_id_with_key(page.id(), "original-video-preview"), ui::Sense{});
  ui::describe_widget_node(
      page.context(), preview.id, picture,
      ui::ControlInfo{.label = std::string("Video detail preview"), .kind = ui::kKindImage});
  hints::describe_from_source(page, preview, strings, 1258);
  // The preview is optional: without the picture the black frame stays and a white note is centred
  // in it.
  if (const auto found = services.video_previews().find(kVideoPreviewPicture);
      found != services.video_previews().end()) {
    (void)ui::painter_image(page.painter(), found->second.id(), picture, kWholeUv, kWhite);
  } else {
    (void)dialog_geometry::paint_text(page.painter(), picture.center(), dialog_geometry::kAlignCentre,
                                      kPreviewUnavailable, ui::FontId{.size = 12.0F}, kWhite);
  }
  const ui::Rect censor_rect =
      dialog_geometry::template_control_rect(geometry, 1122, DialogUnitsRect{187, 181, 231, 10});
  ui::Ui censor_region = control_region(page, 1122, censor_rect);
  const std::vector<ui::WidgetId> earlier = ui::focus_candidates(page.context());
  // The modern menus' "Censor chat" is the same choice: both pages show and change the menu record's
  // flag, which the network session reads.
  bool censor_messages = desktop.menu_preferences().censor;
  // The toggle changes a local copy. The menu record is written through choose_censor_chat, and
  // just on the frame in which the box changed, so drawing the page never rewrites the preference.
  const ui::Response censor = ui::toggle_button(
      censor_region,
      ui::widget_text_from_string(original_text(services, 442, "Censor Messages in multiplayer games.")),
      censor_messages);
  if (censor.changed) desktop.choose_censor_chat(censor_messages);
  if (frontend_controls::is_activated(censor_region, censor))
    services.request_frontend_sound(desktop, kSettingsSound);
  hints::describe_from_source(censor_region, censor, strings, 1122);
  describe(censor_region, censor,
           "Filters other players' multiplayer chat messages with the installation's word list.");
  frontend_controls::paint_focus_cue(censor_region, censor, kBlack, kDottedOutline);
  add_tab_stops(geometry, page.context(), 1122, earlier);
  // Must follow the last add_tab_stops call, because the order can cover no more than the stops
  // registered in the geometry by then.
  dialog_geometry::apply_dialog_tab_order(geometry, page);
}

// The Audio options tab: the caption, Play or Stop and Loop samples.
void audio_options_tab(shell::DesktopState& desktop, OriginalSettingsState& state,
                       OriginalSettingsServices& services, ui::Ui& page, DialogGeometry& geometry) {
  const frontend_menu::FrontendStringTables& strings = services.string_tables();
  // Read once so that the Play button and the Loop samples box agree within the frame.
  const bool ready = services.frontend_samples_ready(desktop);
  const ui::Rect caption_rect =
      dialog_geometry::template_control_rect(geometry, 2026, DialogUnitsRect{103, 59, 207, 8});
  const std::string caption = original_text(services, 2026, "Sound effects and speech volume");
  // The caption is painted text, so it needs a node of its own to be readable through
  // accessibility; the empty Sense keeps it from taking clicks.
  const ui::Response caption_node = ui::ui_interact(
      page, caption_rect, ui::widget_id_with_key(page.id(), "original-audio-caption"), ui::Sense{});
  (void)dialog_geometry::paint_text(page.painter(), caption_rect.center(), dialog_geometry::kAlignCentre,
                                    caption, frontend_controls::style_font(page), kBlack);
  ui::describe_widget_node(page.context(), caption_node.id, caption_rect,
                           ui::ControlInfo{.label = caption, .kind = ui::kKindLabel});
  hints::describe_from_source(page, caption_node, strings, 2026);

  // sample_playback has three states: empty when no sample is held, false for a sample played
  // once, true for a repeating one. Just the last turns the button into Stop; during a single
  // sample the button still says Play, and pressing it starts the next sample.
  const bool repeating = state.sample_playback.value_or(false);
  // A repeating sample keeps the button enabled even if the samples stop being ready or a sound
  // bank preview is pending. Otherwise the button could not be used to stop it.
  const bool enabled = repeating || (ready && !services.sound_bank_preview_pending(desktop));
  const std::string text = repeating ? original_text(services, 2133, "Stop samples")
                                     : original_text(services, 2028, "Play sound effect");
  const ui::Rect play_rect =
      dialog_geometry::template_control_rect(geometry, 2028, DialogUnitsRect{102, 77, 207, 14});
  // A confirmed retry of the audio device makes the button the default one.
  const bool default_button = services.take_audio_retry_confirmation(desktop, page.context(), enabled);
  const ui::Response play = frontend_controls::original_push_button(page, play_rect, "original-play-audio",
                                                                    text, enabled, default_button);
  dialog_geometry::register_tab_stop(geometry, 2028, play);
  hints::describe_from_source(page, play, strings, 2028);
  if (frontend_controls::is_activated(page, play)) services.request_frontend_sound(desktop, kSettingsSound);
  // The repeating case has to be tested first, because enabled is also true while a sample
  // repeats. In the other order a press on Stop would start the next sample instead.
  if (play.clicked && repeating) {
    state.sample_playback.reset();
    services.stop_frontend_samples(desktop);
    desktop.show_audio_status(std::string(kFrontendSamplesStopped));
  } else if (play.clicked && enabled) {
    // The index moves on before playback is tried, so a sample that fails is passed over on the
    // next press instead of blocking the rest. The remainder wraps from the last id back to the
    // first.
    const std::uint16_t id = kFrontendSampleIds[state.next_sample_index];
    state.next_sample_index = (state.next_sample_index + 1) % std::size(kFrontendSampleIds);
    // The loop flag in force at the start is remembered with the playback. On failure
    // sample_playback is left alone, so the button keeps matching whatever was held before.
    if (auto played = services.play_frontend_sample(desktop, id, state.loop_samples); played) {
      state.sample_playback = state.loop_samples;
      desktop.show_audio_status(std::string(state.loop_samples ? kPlayingSamplesRepeatedly : kPlayingSample));
    } else {
      desktop.show_audio_status(
          fmt::format("Frontend sample could not play: {}. Previous playback retained.", played.error()));
    }
  }
  describe(
      page, play,
      "Samples follow Effects volume. Choose Apply audio settings in Audio levels and device to use pending "
      "volume changes.");

  const ui::Rect loop_rect =
      dialog_geometry::template_control_rect(geometry, 2001, DialogUnitsRect{118, 102, 166, 10});
  ui::Ui loop_region = control_region(page, 2001, loop_rect);
  const std::vector<ui::WidgetId> earlier = ui::focus_candidates(page.context());
  // The extra child exists to carry the disabled state: the box is greyed out with the page or
  // while the samples are not ready, and the outer region still supplies the clip and the id.
  ui::Ui loop_cell = ui::ui_new_child(loop_region, ui::UiBuilder{.disabled = !ready || !page.enabled()});
  const ui::Response loop =
      ui::toggle_button(loop_cell, ui::widget_text_from_string(original_text(services, 2001, "Loop samples")),
                        state.loop_samples);
  hints::describe_from_source(loop_cell, loop, strings, 2001);
  frontend_controls::paint_focus_cue(loop_cell, loop, kBlack, kDottedOutline);
  // Tests whether a sample is held, not whether it repeats, so a single sample is stopped too.
  // What is playing was started with the old flag; stopping it keeps the box and the playback from
  // disagreeing.
  if (loop.changed && state.sample_playback) {
    state.sample_playback.reset();
    services.stop_frontend_samples(desktop);
    desktop.show_audio_status(std::string(kFrontendSamplesStopped));
  }
  add_tab_stops(geometry, page.context(), 2001, earlier);
  dialog_geometry::apply_dialog_tab_order(geometry, page);
}

// The Music options tab: the CD order's rows with their check boxes, Select all and Deselect all.
void music_options_tab(shell::DesktopState& desktop, OriginalSettingsServices& services,
                       OriginalSettingsState& state, ui::Ui& page, DialogGeometry& geometry) {
  const frontend_menu::FrontendStringTables& strings = services.string_tables();
  const frontend_cd::CdOrderDesk& cd = desktop.audio_records().cd;
  const ui::Rect list =
      dialog_geometry::template_control_rect(geometry, 2092, DialogUnitsRect{42, 28, 178, 148});
  // The bevel is drawn 1 point outside the template's rectangle and the rows are clipped 2 points
  // inside it, so scrolled rows cannot paint over the border.
  frontend_controls::paint_bevel(
      page.painter(), {{list.min.x - 1.0F, list.min.y - 1.0F}, {list.max.x + 1.0F, list.max.y + 1.0F}}, true,
      kWhite);
  // With the pointer, the sound belongs to the press, anywhere in the list. The click that follows
  // arrives on the release frame and adds none. Activating a row from the keyboard brings no
  // release, so the branches below set the flag then. One flag for the whole list means one
  // request per frame at most.
  bool sound = page.enabled() && cd.order && primary_pressed_in(page.context(), list);
  // One hint text is shared by the check boxes and the row entries. If the string table has none,
  // the rows are drawn without it.
  const std::optional<std::string> list_text = hints::original_string(strings, 2511);
  // Taken before the list is drawn, so the boxes and entries of all rows are registered together
  // under control 2092.
  const std::vector<ui::WidgetId> earlier = ui::focus_candidates(page.context());
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(page.id(), "original-cd-settings");
    const ui::Rect inner{{list.min.x + 2.0F, list.min.y + 2.0F}, {list.max.x - 2.0F, list.max.y - 2.0F}};
    builder.max_rect = inner;
    ui::Ui region = ui::ui_new_child(page, builder);
    ui::ui_set_clip_rect(region, inner);
    frontend_controls::apply_original_visuals(region);
    if (!cd.order) {
      (void)ui::ui_label(region, ui::widget_text_from_str(kMusicTracksNote), ui::kWrapAtWidth);
    } else {
      // Computed once before the rows, so that each row judges this frame's clicks by the same
      // answer.
      const bool released = primary_released(page.context());
      const auto [time, pointer] = ui::with_input(page.context(), [](ui::InputState& input) {
        return std::pair{input.time, input.pointer};
      });
      const frontend_cd::CdOrder& order = *cd.order;
      (void)ui::scroll_area_show(
          region, ui::ScrollArea{.id_salt = ui::widget_id_from_key("original-cd-rows").value},
          [&](ui::Ui& rows) {
            // The cap keeps the list to the fixed number of words of a CD order even if more rows
            // are held.
            const std::size_t count = std::min(order.rows.size(), frontend_cd::kCdOrderWords);
            for (std::size_t i = 0; i < count; ++i) {
              const frontend_cd::CdOrderRow& row = order.rows[i];
              // The word holds more than the track number, so it is masked before the lookup. A
              // track without a name gets a numbered one: 7 becomes "Track 7".
              const auto track = row.word & frontend_cd::kTitleMask;
              const std::string name = services.cd_track_name(track).value_or(fmt::format("Track {}", track));
              // The line is a child that does not advance its parent. The space it used is
              // allocated at the end of the pass; without that the next row would be laid over
              // this one and the scroll area would not know the height.
              ui::Ui line = ui::ui_new_child(rows, ui::UiBuilder{.id_salt = i, .layout = 0});
              bool checked = row.checked;
              // The box has no visible text because the name stands beside it as the row entry.
              // Its accessibility label is therefore set by hand, for example "Include Track 7".
              const ui::Response box = ui::toggle_button(line, ui::widget_text_from_str(""), checked);
              if (box.changed) desktop.check_cd_row(i, checked);
              ui::update_widget_node(line.context(), box.id,
                                     [&](ui::AccessNode& node) { node.label = "Include " + name; });
              if (list_text) hints::accessible_text_node(line, box, list_text);
              frontend_controls::paint_focus_cue(line, box, kBlack, kDottedOutline);
              if (box.changed && !released) sound = true;
              const bool selected = order.selected == i;
              const ui::Response entry = ui::popup_row(line, selected, std::string_view(name));
              // Rows are counted from 0 in the code and from 1 in the label, so index 0 is
              // announced as "CD row 1".
              ui::update_widget_node(line.context(), entry.id, [&](ui::AccessNode& node) {
                node.label = fmt::format("CD row {}: {}", i + 1, name);
              });
              if (list_text) hints::accessible_text_node(line, entry, list_text);
              frontend_controls::paint_focus_cue(line, entry, selected ? kWhite : kBlack, kDottedOutline);
              if (entry.clicked) {
                desktop.select_cd_row(i);
                if (!released) sound = true;
                // Double clicks are a matter for the pointer. An activation without a release, or
                // without a known pointer position, selects the row but neither starts nor
                // completes a pair.
                if (released && pointer) {
                  // The second click must hit the same row, soon enough and near enough to the
                  // first. The test for a difference of at least 0 rejects a remembered time that
                  // lies ahead of the current one.
                  const bool second =
                      state.cd_last_click && state.cd_last_click->row == i &&
                      time - state.cd_last_click->time >= 0.0 &&
                      time - state.cd_last_click->time <= kDoubleClickSeconds &&
                      std::hypot(pointer->x - state.cd_last_click->pointer.x,
                                 pointer->y - state.cd_last_click->pointer.y) <= kDoubleClickDistance;
                  if (second) {
                    // The pair is forgotten once used, so a third quick click starts a new one:
                    // three quick clicks switch the check mark once, four switch it twice.
                    desktop.check_cd_row(i, !row.checked);
                    state.cd_last_click.reset();
                  } else {
                    // A click that is too late, too far away or on another row is not lost; it
                    // becomes the first click of the next possible pair.
                    state.cd_last_click = CdRowClick{i, time, *pointer};
                  }
                }
              }
              (void)ui::ui_allocate_space(rows, line.used_rect().width(), line.used_rect().height());
            }
          });
    }
  }
  add_tab_stops(geometry, page.context(), 2092, earlier);
  if (sound) services.request_frontend_sound(desktop, kSettingsSound);

  // A button that acts on the whole order. The command number is passed on unchanged to
  // apply_cd_order_action.
  struct SelectButton {
    std::uint16_t control;
    std::string_view builtin;
    std::uint8_t command;
    DialogUnitsRect rect;
  };
  static constexpr std::array<SelectButton, 2> kButtons = {
      {{2020, "Select all", 2, {235, 32, 129, 14}}, {2021, "Deselect all", 3, {236, 52, 129, 14}}}};
  // The command is held back until both buttons are drawn, so both are drawn from the same order
  // and the change is applied afterwards.
  std::optional<std::uint8_t> command;
  for (const SelectButton& entry : kButtons) {
    const ui::Rect rect = dialog_geometry::template_control_rect(geometry, entry.control, entry.rect);
    // Both buttons share one key and are told apart by the control number. Without an order they
    // are drawn disabled.
    const ui::Response button = frontend_controls::original_plain_button(
        page, rect, "original-cd-select", entry.control,
        original_text(services, entry.control, entry.builtin), cd.order.has_value());
    dialog_geometry::register_tab_stop(geometry, entry.control, button);
    hints::describe_from_source(page, button, strings, entry.control);
    if (button.clicked) command = entry.command;
  }
  if (command) desktop.apply_cd_order_action(*command);
  dialog_geometry::apply_dialog_tab_order(geometry, page);
}

// Picks the line by page choice. It is called after the page's body has run, so a message set by a
// button in this frame is already shown in this frame.
[[nodiscard]] std::string status_text(shell::DesktopState& desktop, const OriginalSettingsState& state,
                                      OriginalSettingsServices& services) {
  const shell::DesktopAudioRecords& records = desktop.audio_records();
  switch (state.page_choice) {
    case kVideoOptionsTab:
    case kDisplayPage:
      return desktop.comfort_display().display_status_line;
    case kAudioOptionsTab: {
      // The order sets the priority: samples that are not ready hide everything else, then comes a
      // message from the last audio action, and the state of the output device counts when there
      // is no such message. A suspended device is treated like a ready one.
      if (!services.frontend_samples_ready(desktop)) return std::string(kImportSamplesFirst);
      if (!desktop.data().audio_status().empty()) return desktop.data().audio_status();
      const audio::AudioOutputState output = desktop.audio_host().output_state();
      if (output == audio::AudioOutputState::Ready || output == audio::AudioOutputState::Suspended) {
        return records.preferences.audio_status;
      }
      return std::string(kAudioOutputUnavailable);
    }
    case kMusicOptionsTab:
    case kMusicOrderPage:
      return records.cd.status;
    case kAudioLevelsPage:
      return desktop.data().audio_status();
    // Covers the Data and controls page, and gives any page choice without a case of its own a
    // line as well.
    default:
      return desktop.data().status_line();
  }
}

void additional_page(shell::DesktopState& desktop, OriginalSettingsState& state,
                     OriginalSettingsServices& services, ui::Ui& page, ui::Vec2 origin) {
  // A choice that matches no entry falls back to the last one for the heading and the id, so the
  // reference is never taken from the end iterator. The body below still receives the page choice
  // as it stands.
  const auto found = std::ranges::find(kAdditionalPages, state.page_choice, &AdditionalPage::page);
  const AdditionalPage& shown = found == kAdditionalPages.end() ? kAdditionalPages.back() : *found;
  frontend_controls::paint_bevel(page.painter(), at(origin, 15, 35, 621, 360), true, kPanelFill);
  (void)frontend_controls::original_text_owned(
      page, at(origin, 21, 39, 615, 57),
      fmt::format("{} \xE2\x80\x94 additional setting, not part of the original game", shown.name));
  // The body stays 6 points inside the panel on the left, right and bottom, and starts at 61,
  // below the heading that ends at 57.
  const ui::Rect body = at(origin, 21, 61, 615, 354);
  ui::UiBuilder builder;
  // The page's name is part of the id, so state kept by widget id, such as a scroll position, is
  // not shared between the additional pages.
  builder.id = ui::widget_id_with_key_pair(page.id(), "original-settings-extension-page", shown.name);
  builder.max_rect = body;
  ui::Ui region = ui::ui_new_child(page, builder);
  ui::ui_set_clip_rect(region, body);
  frontend_controls::apply_original_visuals(region);
  frontend_controls::reset_text_styles(region);
  (void)ui::scroll_area_show(region, ui::ScrollArea{.max_height = body.height()}, [&](ui::Ui& content) {
    // The content is as wide as the body less its bar, so that long notes wrap inside it.
    ui::UiBuilder column_builder;
    const ui::Vec2 top = content.max_rect().min;
    // The right edge comes from the body and not from the scrolled content: 615 less 12 puts it at
    // 603 from the page origin. Taking the larger of the two bottom values keeps the rectangle
    // from turning upside down when the content has no height left.
    column_builder.max_rect =
        ui::Rect{top, {body.max.x - kScrollBarRoom, std::max(content.max_rect().max.y, top.y)}};
    ui::Ui column = ui::ui_new_child(content, column_builder);
    // Drawn into a child column, which does not enlarge the content by itself. The allocation that
    // follows reports the used size, and the scroll area needs it to know how far it can scroll.
    additional_settings_body(state.page_choice, desktop, services, column);
    (void)ui::ui_allocate_space(content, column.used_rect().width(), column.used_rect().height());
  });
}

// The page itself at its origin: the backdrop bitmaps, the tab strip, Back, the body of the chosen
// page and the status line.
void original_settings_tabs(shell::DesktopState& desktop, OriginalSettingsState& state,
                            OriginalSettingsServices& services, ui::Ui& page, ui::Vec2 origin) {
  const dialog_geometry::FrontendBitmaps& bitmaps = services.menu_bitmaps();
  // Painted in this order, so the overlay lies on the backdrop. The backdrop starts 23 points
  // above the page origin. Each is drawn at its texture's own size, and one that is not loaded is
  // skipped.
  for (const auto& [id, top_left] : {std::pair{kBackdropBitmap, ui::Vec2{0.0F, -23.0F}},
                                     std::pair{kOverlayBitmap, ui::Vec2{3.0F, 5.0F}}}) {
    const auto found = bitmaps.find(id);
    if (found == bitmaps.end()) continue;
    const auto pixels = ui::texture_meta(page.context(), found->second.id());
    const ui::Vec2 min{origin.x + top_left.x, origin.y + top_left.y};
    (void)ui::painter_image(
        page.painter(), found->second.id(),
        ui::Rect::from_min_size(min, {static_cast<float>(pixels[0]), static_cast<float>(pixels[1])}),
        kWholeUv, kWhite);
  }

  // Collected in tab order, because the index that keyboard navigation returns is used directly as
  // the page choice.
  std::vector<ui::Response> tabs;
  {
    ui::UiBuilder builder;
    builder.id = ui::widget_id_with_key(page.id(), "original-settings-tabs");
    builder.max_rect = at(origin, 4, 3, 278, 24);
    ui::Ui strip = ui::ui_new_child(page, builder);
    frontend_controls::apply_original_visuals(strip);
    // Read before the buttons are drawn, so that navigation starts from the tab that had the focus
    // when the frame began.
    const std::optional<ui::WidgetId> focused = ui::focused_widget(page.context());
    for (std::size_t k = 0; k < kTabs.size(); ++k) {
      const TemplateTab& tab = kTabs[k];
      const ui::Response response = frontend_controls::original_button_u16(
          strip, at(origin, tab.left, 3, tab.right, 24), "original-settings-page", tab.string_id,
          frontend_controls::ButtonOptions{.font = frontend_controls::style_font(strip),
                                           .rect = at(origin, tab.left, 3, tab.right, 24),
                                           .text = original_text(services, tab.string_id, tab.builtin),
                                           .checked_face = state.page_choice == k});
      hints::original_string_hint(services.string_tables(), strip, response, tab.hint_string);
      if (frontend_controls::is_activated(strip, response))
        services.request_frontend_sound(desktop, kSettingsSound);
      // Takes effect in the middle of the frame: the body further down already shows the new page,
      // while tabs drawn earlier in this loop keep their old face until the next frame.
      if (response.clicked) state.page_choice = static_cast<std::uint8_t>(k);
      tabs.push_back(response);
    }
    // Comes after the clicks, so a move by key wins if both happen in one frame. It requests its
    // own sound, since no button was activated.
    if (const std::optional<std::size_t> moved = lists::list_key_navigation(strip, tabs, true, focused)) {
      state.page_choice = static_cast<std::uint8_t>(*moved);
      services.request_frontend_sound(desktop, kSettingsSound);
    }
    // The additional pages have no tab, so their choices are cut down to 3, one past the last
    // index: a choice of 5 becomes 3, and none of the tabs 0 to 2 is reported as selected.
    lists::accessible_tab_list(strip, "Settings pages", tabs, std::min<std::size_t>(state.page_choice, 3));
  }

  const ui::Rect back_rect = at(origin, 554, 0, 634, 25);
  const ui::Response back = frontend_controls::original_image_button(page, bitmaps, back_rect, back_rect,
                                                                     kBackBitmaps, "Back", true, false);
  if (frontend_controls::is_activated(page, back)) services.request_frontend_sound(desktop, kSettingsSound);
  // This is a request; the rest of the page is still drawn in this frame.
  if (back.clicked) desktop.request_leave_page();

  // Relies on the three template tabs having the lowest page choices, 0 to 2. That bound also
  // keeps the index into kTemplates within range.
  if (state.page_choice <= kMusicOptionsTab) {
    static constexpr std::array<std::uint16_t, 3> kTemplates = {kVideoTemplate, kAudioTemplate,
                                                                kMusicTemplate};
    // Built anew each frame, so the tab stops registered by the body start from an empty list.
    // Without a matching template, dialog_template stays empty and the fonts are applied with a
    // null pointer.
    DialogGeometry geometry;
    if (const frontend_menu::DialogTemplates* templates = services.dialog_templates()) {
      if (const auto found = templates->find(kTemplates[state.page_choice]); found != templates->end()) {
        geometry.dialog_template = dialog_geometry::clone_dialog_template(found->second);
      }
    }
    // Template positions count from just below the tab strip, which ends at 24, and not from the
    // page origin.
    geometry.origin = {origin.x + 3.0F, origin.y + 25.0F};
    // The pointer refers to the font inside the geometry's own copy of the template, so it stays
    // valid while geometry lives.
    font_roles::apply_template_fonts(page, geometry.dialog_template && geometry.dialog_template->font
                                               ? &*geometry.dialog_template->font
                                               : nullptr);
    frontend_controls::apply_original_visuals(page);
    if (state.page_choice == kVideoOptionsTab) video_options_tab(desktop, state, services, page, geometry);
    if (state.page_choice == kAudioOptionsTab) audio_options_tab(desktop, state, services, page, geometry);
    if (state.page_choice == kMusicOptionsTab) music_options_tab(desktop, services, state, page, geometry);
  } else {
    additional_page(desktop, state, services, page, origin);
  }

  // Drawn after the body on purpose, so that the text reflects what its controls did in this
  // frame.
  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(page.id(), "original-setting-status");
  builder.max_rect = at(origin, 119, 384, 609, 423);
  ui::Ui status = ui::ui_new_child(page, builder);
  frontend_controls::apply_original_visuals(status);
  (void)hints::original_status_help(status, status_text(desktop, state, services));
}

// The page counts as entered when it was not drawn in the previous frame or the window came back
// into focus; entering it on the Video options tab lets that tab give the focus to its choice.
void note_entry(OriginalSettingsState& state, const ui::UiContext& context) {
  const std::uint64_t frame = ui::frame_number(context);
  // original_settings_page returns before calling this while another page is shown, so the stored
  // frame falls behind. With 41 stored, frame 42 is a continuation and frame 44 counts as an
  // entry; with nothing stored, the first drawing is one too.
  bool entered = !state.last_frame || *state.last_frame + 1 != frame;
  if (!entered) {
    entered = ui::with_input(context, [](ui::InputState& input) {
      return std::ranges::any_of(input.events, [](const ui::InputEvent& event) {
        return event.kind == ui::EventKind::WindowFocus && event.focused;
      });
    });
  }
  // Set before the tabs are drawn, so the Video options tab can use it in the same frame.
  // Switching to that tab from another one is not an entry and leaves the focus where it is.
  if (entered && state.page_choice == kVideoOptionsTab) state.page_entered = true;
  state.last_frame = frame;
}

// A played sample is let go once the Audio options tab is no longer shown or nothing plays any more.
void sample_housekeeping(shell::DesktopState& desktop, OriginalSettingsState& state,
                         OriginalSettingsServices& services) {
  // Runs after the page has been drawn, so it already sees a tab change or a sample started in the
  // same frame.
  if (!state.sample_playback) return;
  if (state.page_choice != kAudioOptionsTab) {
    state.sample_playback.reset();
    services.stop_frontend_samples(desktop);
    return;
  }
  // Here playback has already ended, so there is nothing to stop; clearing the record is enough.
  if (!services.sample_playback_held(desktop)) state.sample_playback.reset();
}

}  // namespace

// Returns the page's top left corner within the scrolled content. The height used here must match
// the one original_settings_page allocates, the larger of the view and kSettingsContentHeight, or
// the limit on the vertical offset would not hold.
ui::Vec2 settings_page_origin(const ui::Rect& content, ui::Vec2 view) {
  const float content_height = std::max(view.y, kSettingsContentHeight);
  // A view narrower than the page gives 0 instead of a negative offset, which would put the left
  // edge out of reach of scrolling. Rounding down keeps the offset in whole points, so the bitmaps
  // are not shifted by half a point.
  const float centred_x = std::floor(std::max(view.x - kSettingsPageWidth, 0.0F) / 2.0F);
  const float centred_y = std::floor(std::max(view.y - kSettingsPageHeight, 0.0F) / 2.0F);
  // The strip must end inside the content; below 475 points of view the centred page would push it
  // past the content's end, where no scrolling reaches.
  return {content.min.x + centred_x,
          content.min.y + std::min(centred_y, content_height - kSettingsContentHeight)};
}

// Returns true when the page was drawn. It returns false, with the state untouched, when another
// page is active or the backdrop bitmap is not loaded; nothing has been painted in that case.
bool original_settings_page(shell::DesktopState& desktop, OriginalSettingsState& state,
                            OriginalSettingsServices& services, ui::Ui& ui) {
  if (desktop.page() != shell::ShellPage::Settings) return false;
  if (!services.menu_bitmaps().contains(kBackdropBitmap)) return false;
  note_entry(state, ui.context());

  ui::UiBuilder builder;
  builder.id = ui::widget_id_with_key(ui.id(), "central-panel");
  builder.max_rect = ui.max_rect();
  ui::Ui panel = ui::ui_new_child(ui, builder);
  const ui::Vec2 view{ui.max_rect().width(), ui.max_rect().height()};
  // At least the size of the page with its strip, so a smaller view scrolls instead of cutting
  // controls off. A larger view gets content of its own size, in which the page can be centred.
  const ui::Vec2 content_size{std::max(view.x, kSettingsPageWidth), std::max(view.y, kSettingsContentHeight)};
  (void)ui::scroll_area_show(
      panel, ui::ScrollArea{.auto_shrink_x = false, .auto_shrink_y = false, .scroll_x = true},
      [&](ui::Ui& content) {
        // The whole area is claimed first; the page and the strip are then placed inside it by
        // absolute rectangles and do not enlarge the content themselves.
        const ui::Rect area = ui::ui_allocate_space(content, content_size.x, content_size.y);
        const ui::Vec2 origin = settings_page_origin(area, view);
        (void)dialog_geometry::paint_frontend_bitmap227(services.menu_bitmaps(), content.painter(), origin.x,
                                                        origin.y);
        {
          ui::UiBuilder page_builder;
          page_builder.id = ui::widget_id_with_key(content.id(), "original-settings");
          // This child covers the page alone. The strip below has its own, which begins where this
          // one ends, at kSettingsPageHeight.
          page_builder.max_rect = at(origin, 0, 0, kSettingsPageWidth, kSettingsPageHeight);
          ui::Ui page = ui::ui_new_child(content, page_builder);
          frontend_controls::apply_original_visuals(page);
          original_settings_tabs(desktop, state, services, page, origin);
        }
        ui::UiBuilder strip_builder;
        strip_builder.id = ui::widget_id_with_key(content.id(), "original-settings-extensions");
        strip_builder.max_rect =
            at(origin, 0, kSettingsPageHeight, kSettingsPageWidth, kSettingsContentHeight);
        ui::Ui strip = ui::ui_new_child(content, strip_builder);
        frontend_controls::apply_original_visuals(strip);
        frontend_controls::paint_bevel(strip.painter(), *strip_builder.max_rect, false, kPanelFill);
        for (const AdditionalPage& entry : kAdditionalPages) {
          const ui::Rect rect = at(origin, entry.left, kSettingsPageHeight,
                                   entry.left + kAdditionalButtonWidth, kSettingsContentHeight);
          // The widget key is one character picked by the distance from kAudioLevelsPage: that
          // page gets "3" and the page one above it "4". Page values must therefore lie 0 to 3
          // above kAudioLevelsPage. The view points into a string literal, so it does not dangle.
          const ui::Response button = frontend_controls::original_toggle_button_id(
              strip, rect, "original-settings-extension",
              std::string_view(&"3456"[entry.page - kAudioLevelsPage], 1), std::string(entry.name), true,
              state.page_choice == entry.page);
          describe(strip, button, std::string(kAdditionalDescription));
          // The page body has been drawn by now, so the new page appears in the next frame.
          if (button.clicked) state.page_choice = entry.page;
        }
      });
  // Has to come after the strip: if one of its buttons is clicked while a sample repeats, the
  // Audio options tab is no longer the choice here and the sample stops in this same frame.
  sample_housekeeping(desktop, state, services);
  return true;
}

}  // namespace zk::settings_cd
