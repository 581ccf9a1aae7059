// The rows of the six tabs. Each row follows the page's row convention and changes the program
// only through `SettingsDesktop`; every save or store writes its outcome into the footer.
#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zk/base/ascii.h"
#include "zk/controller_input/game_controls_page.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_scroll.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_values.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_settings_pages/reset.h"
#include "zk/menu_settings_pages/settings_rows.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_memory.h"

namespace zk::menu_settings_pages {
namespace {

using menu::MenuFrame;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

using menu::kInk;
// Secondary ink: status lines and explanatory paragraphs use it, while headings and fitted labels
// use `kInk`.
constexpr Color32 kBody = menu::kLabelBrown;
constexpr Color32 kRed = menu::kDarkRed;
using menu::kCrimson;
constexpr Color32 kGreen = Color32::rgba(31, 111, 50, 255);
constexpr Color32 kWhite = Color32::rgba(255, 255, 255, 255);
using menu::kCream;
using menu::kGold;
constexpr float kEmphasisSpeed = 3.5714285F;
// Mask for one button in the input state's bit sets. The same mask is tested against
// `buttons_down` for a held button and against `buttons_pressed` for a new press.
constexpr unsigned kPrimaryBit = 1U << static_cast<unsigned>(ui::PointerButton::Primary);

// Compared with the text that `save_audio_preferences` returns, so the two must match letter for
// letter. On a mismatch an ordinary successful save would show this sentence in the footer instead
// of leaving it empty.
constexpr std::string_view kAudioSavedText = "Audio settings saved.";
// Indexed by audio channel, in the order of `kAudioChannelLabels`. The last sentence describes the
// special case for channel 2 in `level_slider`.
constexpr std::array<std::string_view, kAudioChannels> kAudioExplanations{
    "Battle music and the Music page's previews.",
    "Explosions, menu clicks, sheep. Menu sounds play at this level.",
    "Tumbet voices. Changing it plays a line."};

// Multiplies the alpha held in the top byte and leaves the three colour bytes as they are. The
// product is clamped before it is narrowed, so a factor above 1 cannot wrap around: alpha 255 with
// factor 0.35 gives 89.25, stored as 89, and with factor 2 it stays 255.
Color32 scaled_alpha(Color32 c, float a) {
  const auto alpha =
      static_cast<std::uint8_t>(std::clamp(static_cast<float>(c.packed >> 24U) * a, 0.0F, 255.0F));
  return Color32{(c.packed & 0x00FFFFFFU) | static_cast<std::uint32_t>(alpha) << 24U};
}

// Turns the animated focus progress of a widget into a drawing emphasis. The progress is kept in
// `frame.motion` under the widget's id plus "focus", so each widget needs an id of its own to
// animate independently.
float emphasis_for(MenuFrame& frame, ui::WidgetId id, bool focused) {
  const float v = std::clamp(menu::animate_menu_value(frame.motion, ui::widget_id_with_key(id, "focus"),
                                                      focused ? 1.0F : 0.0F, kEmphasisSpeed),
                             0.0F, 1.0F);
  // The rising curve starts at 0, ends at 1 and overshoots on the way: progress 0.5 gives 1 -
  // 0.316 + 0.383, about 1.07, and the peak is about 1.08. Code that uses the result must
  // therefore accept values a little above 1.
  if (focused) return 1.0F + 2.531422F * std::pow(v - 1.0F, 3.0F) + 1.531422F * std::pow(v - 1.0F, 2.0F);
  // The falling curve has no overshoot: progress 0.5 gives 1 - 0.0625 = 0.9375, and it reaches
  // exactly 0 at the end, where the widget is drawn plain.
  return 1.0F - std::pow(1.0F - v, 4.0F);
}

void fill_round(const ui::Painter& painter, const Rect& rect, float radius, const menu::MenuFill& fill) {
  menu::fill_convex_polygon(painter, menu::rounded_rect_points(rect, radius), fill);
}

// Reports the button's present state, not the moment of the press, so it stays true through a
// whole drag. The sliders use it to follow the pointer and the audio page uses it to delay saving.
bool primary_held(const ui::UiContext& context) {
  return ui::with_input(context,
                        [](ui::InputState& input) { return (input.buttons_down & kPrimaryBit) != 0; });
}

// Gives no value when the input state has no pointer position. Callers must test for that before
// they compare coordinates.
std::optional<float> pointer_x(const ui::UiContext& context) {
  return ui::with_input(context, [](ui::InputState& input) -> std::optional<float> {
    if (!input.pointer) return std::nullopt;
    return input.pointer->x;
  });
}

// The stored value is a frame number, and the scrollbar counts as held when it was stamped in this
// frame or the one before. The allowance of one frame makes the answer independent of whether the
// stamp is written before or after the rows run: in frame 120 both 119 and 120 count, and 118 does
// not.
bool scrollbar_held(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  const auto held = guard.memory().get<std::uint64_t>(ui::widget_id_from_key(menu::kMenuScrollHeldKey));
  const std::uint64_t now = ui::frame_number(context);
  return held && (*held == now || *held + 1 == now);
}

// The menu preferences in force with one change made; the caller saves them.
template <class Change>
void change_preferences(SettingsDesktop& desktop, Change change) {
  // The change is made on a copy of the preferences in force, so fields that the caller does not
  // touch keep their present values. Taking the copy here, and not earlier in the row, also keeps
  // changes made by rows drawn before it.
  preferences::MenuPreferences changed = desktop.menu_preferences();
  change(changed);
  desktop.change_menu_preferences(changed);
}

// The footer is replaced by whatever the save returns, which also clears a message left by an
// earlier action when that text is empty.
void save_menu(SettingsDesktop& desktop, SettingsFields& fields) {
  fields.footer = desktop.save_menu_preferences();
}

// ---- Audio ----

void level_slider(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame, MenuRowRecord& record,
                  std::size_t channel) {
  // Draws one channel and collects at most one new level from two sources, a focus step or the
  // pointer. `level` stays empty when nothing changed; the new value is painted first and written
  // back at the end.
  const float u = frame.unit;
  // These are references into the desktop's own levels, so the assignment near the end of this
  // function changes them directly, and `apply_audio_levels` is called afterwards to put them into
  // effect.
  AudioLevels& levels = desktop.audio_levels();
  AudioChannel& ch = levels[channel];
  const ui::WidgetId id = ui::widget_id_from_key_index("menu-settings-volume", channel);
  const Rect rect = next_row_rect(record, u);
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, rect, menu::MenuItemKind::Value, true);
  // A stored level can exceed 100, so the spoken text is capped here just as the painted bar is
  // capped below.
  menu::describe_menu_widget(
      frame.ui, id, rect, ui::kKindValue,
      fmt::format("{}: {}%", kAudioChannelLabels[channel], std::min<int>(ch.level, 100)), true);
  const float emphasis = emphasis_for(frame, id, response.focused);
  const Rect content = menu::paint_menu_row(frame.ui, u, rect, kAudioChannelLabels[channel], emphasis);
  const float track_left = content.max.x - 0.45F * content.width();
  const float track_width = content.max.x - track_left;
  const float cy = content.center().y;
  std::optional<std::uint8_t> level;
  // An empty result from `stepped_audio_level` means that the step leads nowhere. The refused cue
  // then sounds and the level stays as it is.
  if (response.step != 0) {
    level = stepped_audio_level(ch.level, response.step);
    frame.cues.push_back(level ? menu::kCueValueStepped : menu::kCueRefused);
  }
  const ui::UiContext& context = frame.ui.context();
  // The row must be hovered while the button is down, so a drag stops having effect when it leaves
  // the row. The scrollbar test keeps a scrollbar drag that passes over a slider from changing its
  // volume.
  if (response.hovered && primary_held(context) && !scrollbar_held(context)) {
    // Presses on the label to the left of the track are ignored. One unit of slack before the
    // track's start makes the lowest level easy to reach.
    if (const auto x = pointer_x(context); x && *x >= track_left - u) {
      const std::uint8_t under = pointer_audio_level(*x, track_left, track_width);
      // Comparing first means that a button held still does not cue, reapply and replay a voice on
      // each frame. When a step and a drag arrive together, the pointer's level replaces the
      // stepped one.
      if (under != ch.level) {
        level = under;
        frame.cues.push_back(menu::kCueValueStepped);
      }
    }
  }
  // Uses the new level when there is one, so that the bar and knob move in the same frame as the
  // input. A level of 130 is drawn as 1.0, which keeps the knob on the track.
  const float shown = static_cast<float>(std::min<std::uint8_t>(level.value_or(ch.level), 100)) / 100.0F;
  const ui::Painter& painter = frame.ui.painter();
  const Rect track{{track_left, cy - 0.4F * u}, {content.max.x, cy + 0.4F * u}};
  fill_round(painter, track, 0.4F * u, menu::SolidFill{Color32::rgba(58, 26, 8, 51)});
  // A filled part of one pixel or less is not drawn, so at level 0 just the knob marks the
  // position.
  if (track_width * shown > 1.0F)
    fill_round(painter, Rect{track.min, {track_left + track_width * shown, track.max.y}}, 0.4F * u,
               menu::HorizontalGradientFill{kRed, kCrimson});
  // The knob grows with focus from 0.75 units to 0.9375 at emphasis 1. The clamp bounds the
  // overshoot of `emphasis_for`: even at 1.2 the radius is 1.3 * 0.75 = 0.975 units.
  const float r = (std::min(std::max(emphasis, 0.0F), 1.2F) * 0.25F + 1.0F) * 0.75F * u;
  const Vec2 knob{track_left + track_width * shown, cy};
  ui::painter_circle_filled(painter, {knob.x, knob.y + 0.1F * u}, r, Color32::rgba(58, 26, 8, 77));
  ui::painter_circle_filled(painter, knob, r, kCrimson);
  ui::painter_circle_filled(painter, knob, r - 0.25F * u, kWhite);
  // The level is applied at once so that it can be heard during a drag, but not saved here.
  // `audio_changed` tells `audio_settings_rows` to save after the button is released.
  if (level) {
    ch.level = *level;
    desktop.apply_audio_levels();
    fields.audio_changed = true;
    // Channel 2 plays a sample voice whenever its level changes. The line is chosen from the menu
    // clock: at time 2.0, floor(14.0) % 4 is 2, which picks sound 5. Changes close together can
    // repeat a line.
    if (channel == 2) {
      constexpr std::array<std::uint8_t, 4> kLines{0, 9, 5, 10};
      const auto pick = static_cast<std::size_t>(std::floor(frame.motion.time * 7.0)) % kLines.size();
      desktop.play_cached_sound(kLines[pick]);
    }
  }
  track_menu_row_focus(record, frame.focus, id, rect, kAudioExplanations[channel]);
}

// ---- Music ----

enum class SmallIcon : std::uint8_t { Play, Stop, Up, Down };

// Draws and handles one round icon button and returns true only for an activation while it is
// enabled. Callers rely on this for their bounds: the move buttons compute `i - 1` or `i + 1`
// without a further check.
bool small_button(MenuFrame& frame, MenuRowRecord& record, ui::WidgetId id, const Rect& square,
                  SmallIcon icon, std::string_view label, std::string_view explanation, bool enabled) {
  const float u = frame.unit;
  const menu::MenuItemResponse response =
      menu::menu_focus_item(frame, id, square, menu::MenuItemKind::Plain, enabled);
  menu::describe_menu_widget(frame.ui, id, square, ui::kKindButton, label, enabled);
  const float emphasis = emphasis_for(frame, id, response.focused);
  const float a = enabled ? 1.0F : 0.35F;
  // A disabled button's disc fades to 0.35 while its icon stays at 0.6, so the symbol can still be
  // recognised.
  const float b = std::min(1.0F, std::max(a, 0.6F));
  const Vec2 c = square.center();
  // Only the drawn disc grows with focus, by 12 percent at emphasis 1. The area handed to the
  // focus system stays the fixed square, so neighbouring buttons keep their places.
  const float radius = square.width() * (1.0F + 0.12F * emphasis) / 2.0F;
  const ui::Painter& painter = frame.ui.painter();
  ui::painter_circle_filled(painter, {c.x, c.y + 0.15F * u}, radius,
                            scaled_alpha(Color32::rgba(74, 6, 18, 255), a));
  ui::painter_circle_filled(painter, c, radius, scaled_alpha(response.focused ? kCrimson : kRed, a));
  if (response.focused) {
    ui::Shape ring;
    ring.value = ui::CircleShape{c, ui::Stroke{2.0F, kGold}, radius + 2.0F, ui::kTransparent};
    (void)ui::painter_add(painter, std::move(ring));
  }
  // Glyph sizes are fractions of the current radius, so the icon grows together with its disc.
  const float z = 0.45F * radius;
  const menu::MenuFill fill = menu::SolidFill{scaled_alpha(kCream, b)};
  std::vector<Vec2> points;
  // Each glyph is a convex outline with its corners listed clockwise on the screen, where y points
  // down. A new icon must keep to that form, since a single convex fill paints them all.
  switch (icon) {
    case SmallIcon::Play:
      points = {{c.x - 0.7F * z, c.y - z}, {c.x + z, c.y}, {c.x - 0.7F * z, c.y + z}};
      break;
    case SmallIcon::Stop:
      points = {{c.x - 0.75F * z, c.y - 0.75F * z},
                {c.x + 0.75F * z, c.y - 0.75F * z},
                {c.x + 0.75F * z, c.y + 0.75F * z},
                {c.x - 0.75F * z, c.y + 0.75F * z}};
      break;
    case SmallIcon::Up:
      points = {{c.x, c.y - 0.9F * z}, {c.x + 0.95F * z, c.y + 0.6F * z}, {c.x - 0.95F * z, c.y + 0.6F * z}};
      break;
    case SmallIcon::Down:
      points = {{c.x - 0.95F * z, c.y - 0.6F * z}, {c.x + 0.95F * z, c.y - 0.6F * z}, {c.x, c.y + 0.9F * z}};
      break;
  }
  menu::fill_convex_polygon(painter, points, fill);
  // An activation can be reported for a disabled button too. It is answered with a sound, and the
  // caller learns nothing of it.
  if (response.activated && !enabled) frame.cues.push_back(menu::kCueRefused);
  track_menu_row_focus(record, frame.focus, id, square, explanation);
  return response.activated && enabled;
}

// Has three states: no tracks at all shows the music status, tracks without a stored order offers
// a button that creates one, and otherwise there is one row per entry. The first two return early,
// so the loop can rely on an order being there.
void music_rows(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame, MenuRowRecord& record) {
  const float u = frame.unit;
  paint_row_paragraph(record, frame.ui, u, "Music for battles, in this order.", 0.95F, kInk);
  const std::vector<std::string> tracks = desktop.music_tracks();
  if (tracks.empty()) {
    paint_row_paragraph(record, frame.ui, u, desktop.music_status(), 0.85F, kBody);
    return;
  }
  const auto order = desktop.music_order();
  if (!order) {
    paint_row_paragraph(record, frame.ui, u, "No battle music is chosen yet, so battles play none.", 0.85F,
                        kBody);
    const ui::WidgetId id = ui::widget_id_from_key("menu-settings-music-default");
    const Rect rect{{record.left, record.cursor}, {record.left + 16.0F * u, record.cursor + kRowHeight * u}};
    // This button is narrower than a row and so gets its own rectangle. The cursor has to be
    // advanced by hand, or the next row would be drawn over it.
    record.cursor += (kRowHeight + kRowGap) * u;
    if (menu::menu_button(frame, id, rect, "Choose battle music", menu::MenuButtonStyle::Primary, true)
            .activated)
      desktop.edit_music_order(4, 0);
    track_menu_row_focus(record, frame.focus, id, rect, "Every track, in the disc's order.");
    return;
  }
  // At most one edit per frame, as an action code and a row index: 0 switches a track on or off, 1
  // moves it up, 2 moves it down and 3 shuffles. The empty-order button above sends 4. The edit
  // waits until all rows are drawn, so the list does not change under the loop.
  std::optional<std::pair<std::uint8_t, std::size_t>> edit;
  // The button that should hold the focus after a move. Ids are built from the row's position, so
  // they stay behind when a track changes rows.
  std::optional<ui::WidgetId> follow;
  const std::size_t count = order->size();
  for (std::size_t i = 0; i < count; ++i) {
    const MusicOrderEntry& entry = (*order)[i];
    const std::uint8_t number = music_track_number(entry.track);
    // A stored entry may name a track that this music source lacks: it is shown by its number and
    // is never previewed.
    const bool playable = music_entry_playable(entry.track, tracks.size());
    const std::string name = playable ? tracks[entry.track] : fmt::format("Track {:02}", number);
    const Rect rect = next_row_rect(record, u);
    // The toggle leaves 3 * 2.85 = 8.55 units free at the right for the three round buttons.
    const Rect toggle_rect{rect.min, {rect.max.x - 3.0F * (2.4F + 0.45F) * u, rect.max.y}};
    const ui::WidgetId toggle_id = ui::widget_id_from_key_index("menu-settings-track", i);
    // The toggle flips this local copy. The stored entry changes through `edit_music_order`, and
    // the next frame reads it back.
    bool enabled = entry.enabled;
    if (menu::menu_toggle(frame, toggle_id, toggle_rect, name, enabled, true))
      edit = std::pair{std::uint8_t{0}, i};
    track_menu_row_focus(record, frame.focus, toggle_id, toggle_rect, music_entry_explanation(entry.track));
    // The preview is matched by track number and not by row, so the Stop icon moves along with the
    // track when the order changes.
    const bool previewing = fields.preview_playing && fields.previewed_track == number;
    // Places button `j` with a gap of 0.45 units before each. The last one ends at 0.45 + 2 * 2.85
    // + 2.4 = 8.55 units, exactly the row's right edge, so these numbers must change together with
    // the width of `toggle_rect`.
    const auto square = [&](std::size_t j) {
      const float left = toggle_rect.max.x + 0.45F * u + static_cast<float>(j) * 2.85F * u;
      const float cy = rect.center().y;
      return Rect{{left, cy - 1.2F * u}, {left + 2.4F * u, cy + 1.2F * u}};
    };
    const ui::WidgetId preview_id = ui::widget_id_from_key_pair_index("menu-settings-track", "preview", i);
    const ui::WidgetId up_id = ui::widget_id_from_key_pair_index("menu-settings-track", "up", i);
    const ui::WidgetId down_id = ui::widget_id_from_key_pair_index("menu-settings-track", "down", i);
    // The button stays enabled while its preview plays even if the track is no longer playable, so
    // that a running preview can be stopped from its own row.
    if (small_button(frame, record, preview_id, square(0), previewing ? SmallIcon::Stop : SmallIcon::Play,
                     previewing ? "Stop preview" : "Preview",
                     previewing ? "Stop the preview." : "Preview this track.", previewing || playable)) {
      if (previewing) {
        desktop.stop_track_preview();
        fields.preview_playing = false;
      } else {
        // An empty text means that the preview started. Only then are the playing flag and the
        // track number set, and an error text stays visible in the footer.
        fields.footer = desktop.start_track_preview(number);
        if (fields.footer.empty()) {
          fields.preview_playing = true;
          fields.previewed_track = number;
        }
      }
    }
    if (small_button(frame, record, up_id, square(1), SmallIcon::Up, "Move up", "Play this track earlier.",
                     i > 0)) {
      edit = std::pair{std::uint8_t{1}, i};
      // The first row's button is disabled, so `i` is at least 1 here. Moving row 3 up makes it
      // row 2, and the focus goes to the "up" button with index 2.
      follow = ui::widget_id_from_key_pair_index("menu-settings-track", "up", i - 1);
    }
    if (small_button(frame, record, down_id, square(2), SmallIcon::Down, "Move down",
                     "Play this track later.", i + 1 < count)) {
      edit = std::pair{std::uint8_t{2}, i};
      follow = ui::widget_id_from_key_pair_index("menu-settings-track", "down", i + 1);
    }
  }
  const ui::WidgetId shuffle_id = ui::widget_id_from_key("menu-settings-shuffle");
  const Rect shuffle{{record.left, record.cursor + 0.2F * u},
                     {record.left + 12.0F * u, record.cursor + kRowHeight * u}};
  record.cursor += (kRowHeight + kRowGap) * u;
  if (menu::menu_button(frame, shuffle_id, shuffle, "Shuffle order", menu::MenuButtonStyle::Outline, true)
          .activated) {
    edit = std::pair{std::uint8_t{3}, std::size_t{0}};
    // The shuffle button runs after the rows and overrides an edit from the same frame. A
    // remembered move target is dropped because no single track is being followed.
    follow.reset();
  }
  track_menu_row_focus(record, frame.focus, shuffle_id, shuffle, "Deal the tracks into a new order.");
  // Without the focus change, a second press of "Move up" would act on the track that had just
  // slid into the old row and swap the two back. `focus_changed_to` is set only when the focus
  // really moves, so an unchanged focus is not reported as a change.
  if (edit) {
    desktop.edit_music_order(edit->first, edit->second);
    if (follow && (edit->first == 1 || edit->first == 2)) {
      if (frame.focus.focused != *follow) frame.focus.focus_changed_to = *follow;
      frame.focus.focused = *follow;
    }
  }
}

// ---- Display ----

void display_rows(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame, MenuRowRecord& record) {
  const float u = frame.unit;
  fullscreen_row(desktop, fields, frame, record);
  // Taken after `fullscreen_row`, which may have changed the preferences. An earlier copy would
  // differ from those in force at the comparison below and would undo the fullscreen choice.
  preferences::MenuPreferences copy = desktop.menu_preferences();

  const ui::WidgetId size_id = ui::widget_id_from_key("menu-settings-menu-size");
  const Rect size_rect = next_row_rect(record, u);
  const std::uint16_t shown_size = kMenuSizes[choice_index(kMenuSizes, copy.size)];
  if (const std::int32_t step =
          menu::menu_value_row(frame, size_id, size_rect, "Menu size", fmt::format("{}%", shown_size), true);
      step != 0) {
    // The step starts from the stored size, and an empty result marks the end of the list. The
    // size factor is a fraction, so a size of 125 would be passed as 1.25. The preference itself
    // is saved further down.
    if (const auto next = stepped_choice(kMenuSizes, copy.size, step)) {
      copy.size = *next;
      desktop.set_menu_size_factor(static_cast<float>(*next) / 100.0F);
    } else {
      frame.cues.push_back(menu::kCueRefused);
    }
  }
  track_menu_row_focus(record, frame.focus, size_id, size_rect,
                       "Menu size, separate from the battlefield zoom.");

  const ui::WidgetId live_id = ui::widget_id_from_key("menu-settings-live");
  const Rect live_rect = next_row_rect(record, u);
  if (menu::menu_toggle(frame, live_id, live_rect, "Live background", copy.live, true))
    desktop.set_live_background(copy.live);
  track_menu_row_focus(record, frame.focus, live_id, live_rect, "The live battlefield behind the menus.");

  const bool face = desktop.title_face_loaded();
  const ui::WidgetId titles_id = ui::widget_id_from_key("menu-settings-title-font");
  const Rect titles_rect = next_row_rect(record, u);
  // Without the game's lettering the row is disabled and reads "System font", but `copy.titles` is
  // left alone. A stored choice of the game font therefore returns once the lettering is there.
  const bool game = face && copy.titles == preferences::TitleFont::Game;
  if (const std::int32_t step = menu::menu_value_row(frame, titles_id, titles_rect, "Menu titles",
                                                     game ? "Game font" : "System font", face);
      step != 0) {
    // The two choices sit at positions 0 and 1 and do not wrap. From the system font, a step of +1
    // gives 2 and is refused; a step of -1 gives 0 and selects the game font.
    const std::int32_t next = (game ? 0 : 1) + step;
    if (next == 0)
      copy.titles = preferences::TitleFont::Game;
    else if (next == 1)
      copy.titles = preferences::TitleFont::System;
    else
      frame.cues.push_back(menu::kCueRefused);
  }
  track_menu_row_focus(
      record, frame.focus, titles_id, titles_rect,
      face ? "Titles and buttons in the game's own lettering, or in a font on this computer."
           : "The game's lettering needs Data/Gfx/Gfx.dir; titles use a font on this computer.");
  // One comparison covers the size, background and title rows, so a frame without a change writes
  // nothing. It must come before the rows below, which change the preferences themselves and would
  // otherwise be overwritten by this copy.
  if (copy != desktop.menu_preferences()) {
    desktop.change_menu_preferences(copy);
    save_menu(desktop, fields);
  }

  censor_chat_row(desktop, fields, frame, record);
  battle_framing_row(desktop, fields, frame, record);
  full_window_battles_row(desktop, fields, frame, record);

  const ui::WidgetId pages_id = ui::widget_id_from_key("menu-settings-ui-size");
  const Rect pages_rect = next_row_rect(record, u);
  const PagesSize stored = desktop.pages_size();
  const Vec2 drawable = desktop.drawable_size();
  const std::vector<PagesSize> choices = pages_size_choices(stored, drawable.x, drawable.y);
  // A size that is not fixed uses the first entry, and so does a fixed one that is absent from the
  // list. `choices` must have at least one entry, since `choices[current]` is read without a
  // check.
  std::size_t current = 0;
  if (stored.fixed) {
    for (std::size_t i = 0; i < choices.size(); ++i)
      if (choices[i] == stored) current = i;
  }
  if (const std::int32_t step = menu::menu_value_row(frame, pages_id, pages_rect, "Original pages size",
                                                     pages_size_text(choices[current]), true);
      step != 0) {
    // Signed arithmetic is needed here: a step of -1 from entry 0 must give -1 and be refused,
    // where an unsigned index would wrap to a huge number. The framing is passed back unchanged
    // because both display choices are stored in one call.
    const auto next = static_cast<std::int64_t>(current) + step;
    if (next < 0 || next >= static_cast<std::int64_t>(choices.size()))
      frame.cues.push_back(menu::kCueRefused);
    else
      apply_display_choices(desktop, fields, choices[static_cast<std::size_t>(next)], desktop.framing());
  }
  track_menu_row_focus(
      record, frame.focus, pages_id, pages_rect,
      "Whole-pixel size of the original game pages and editors. Auto picks the largest that fits.");

  const ui::WidgetId classic_id = ui::widget_id_from_key("menu-settings-classic");
  const Rect classic_rect = next_row_rect(record, u);
  // Starts as false on each frame, because this page belongs to the modern menus. A change can
  // thus only mean a switch to the classic ones, and the constant `false` and `true` below need no
  // test.
  bool off = false;
  if (menu::menu_toggle(frame, classic_id, classic_rect, "Classic menus", off, true)) {
    desktop.set_modern_menu(false);
    change_preferences(desktop, [](preferences::MenuPreferences& changed) { changed.classic = true; });
    save_menu(desktop, fields);
  }
  track_menu_row_focus(
      record, frame.focus, classic_id, classic_rect,
      "Use the original game's menu pages. Turn \"Modern menus\" on in their Settings, Data and "
      "controls, to come back.");
}

// ---- Accessibility ----

presentation::ComfortChoice comfort_copy(const SettingsDesktop& desktop) {
  // Brings the stored choice into the form that the page edits: a text size of 0 becomes 100, one
  // of 250 becomes 200, and high contrast is 0 when nothing has been stored.
  // `apply_comfort_choices` compares against the same form, so this tidying alone is not taken for
  // a change by the player.
  presentation::ComfortChoice copy = desktop.comfort();
  copy.text_percent = std::clamp<std::uint16_t>(copy.text_percent, 100, 200);
  if (!copy.stored()) copy.high_contrast = 0;
  return copy;
}

void accessibility_rows(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame,
                        MenuRowRecord& record) {
  const float u = frame.unit;
  presentation::ComfortChoice copy = comfort_copy(desktop);
  // The row indexes to show. If `kComfortRows` grew without new numbers here, the language would
  // fill the rest with 0 and the first row would appear again.
  constexpr std::array<std::uint8_t, kComfortRows> kAll{0, 1, 2, 3, 4, 5};
  comfort_toggle_rows(frame, record, copy, kAll);

  const ui::WidgetId text_id = ui::widget_id_from_key("menu-settings-text-size");
  const Rect text_rect = next_row_rect(record, u);
  const std::uint16_t shown = kTextSizes[choice_index(kTextSizes, copy.text_percent)];
  if (const std::int32_t step =
          menu::menu_value_row(frame, text_id, text_rect, "Text size", fmt::format("{}%", shown), true);
      step != 0) {
    if (const auto next = stepped_choice(kTextSizes, copy.text_percent, step))
      copy.text_percent = *next;
    else
      frame.cues.push_back(menu::kCueRefused);
  }
  track_menu_row_focus(record, frame.focus, text_id, text_rect,
                       "Enlarges the plain text of the editors and diagnostics.");

  const ui::WidgetId rumble_id = ui::widget_id_from_key("menu-settings-rumble");
  const Rect rumble_rect = next_row_rect(record, u);
  const bool can_rumble = desktop.rumble_pad_connected();
  bool rumble = desktop.menu_preferences().rumble;
  // The confirm action and the click are read before the toggle runs, so the notice below does not
  // depend on what the toggle does with the input.
  const bool confirm_seen = frame.focus.actions.confirm && frame.focus.focused == rumble_id;
  // Tests for a new press and not a held button, so holding the button down on the disabled row
  // does not raise the notice again on each frame.
  const bool clicked = ui::with_input(frame.ui.context(), [&](ui::InputState& input) {
    return (input.buttons_pressed & kPrimaryBit) != 0 && input.pointer &&
           rumble_rect.contains(*input.pointer);
  });
  // An accepted change goes to the preferences, then to the running rumble, then to storage. If no
  // pad can rumble, an attempt shows a notice instead. The layer test is needed there because
  // `clicked` comes from raw input, which takes no account of a focus floor above this page.
  if (menu::menu_toggle(frame, rumble_id, rumble_rect, "Rumble", rumble, can_rumble)) {
    change_preferences(desktop, [&](preferences::MenuPreferences& changed) { changed.rumble = rumble; });
    desktop.set_rumble(rumble);
    save_menu(desktop, fields);
  } else if (!can_rumble && (confirm_seen || clicked) && frame.focus.layer >= frame.focus.floor) {
    menu::show_menu_notice(frame.motion, frame.notice, "Rumble", "No connected controller supports rumble.");
  }
  track_menu_row_focus(record, frame.focus, rumble_id, rumble_rect,
                       can_rumble ? "Gamepad rumble for menu feedback and battle impacts."
                                  : "Gamepad rumble needs a connected controller that supports it.");
  // Runs on each frame after all rows have edited `copy`, so several changes are stored together.
  // It does nothing when the copy still equals the choice in force.
  apply_comfort_choices(desktop, fields, copy);
}

// ---- Game data ----

void status_text(MenuFrame& frame, const Rect& area, std::string_view text) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // A text that fits on one line is centred in the row; a longer one wraps from the row's top.
  const ui::Vec2 line =
      menu::measure_menu_text(painter, text, 0.85F * u, menu::menu_style(kBody, menu::kMenuBodyStyle));
  const float top = line.x <= area.width() ? area.center().y - line.y / 2.0F : area.min.y;
  (void)menu::paint_menu_body_text(painter, area.min.x, top, area.width(), text, 0.85F * u, kBody);
}

// Draws a status on the left and a button on the right, and returns whether the button was
// activated. The text area ends 12 units before the right edge and the button takes the last 11,
// which leaves a gap of 1 unit. `fitted_label` selects one fitted line in place of wrapped text.
bool action_row(MenuFrame& frame, MenuRowRecord& record, ui::WidgetId id, std::string_view status,
                bool fitted_label, std::string_view label, std::string_view explanation,
                menu::MenuButtonStyle style, bool enabled) {
  const float u = frame.unit;
  const Rect rect = next_row_rect(record, u);
  const Rect area{rect.min, {rect.max.x - 12.0F * u, rect.max.y}};
  if (fitted_label)
    paint_fitted_label(frame.ui, area, status, 0.95F * u, menu::menu_style(kInk, menu::kMenuBodyStyle), 0.0F);
  else
    status_text(frame, area, status);
  const Rect button{{rect.max.x - 11.0F * u, rect.min.y}, rect.max};
  const bool activated = menu::menu_button(frame, id, button, label, style, enabled).activated;
  track_menu_row_focus(record, frame.focus, id, button, explanation);
  return activated;
}

void game_data_rows(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame,
                    MenuRowRecord& record) {
  const float u = frame.unit;
  // While a data job runs, locating a folder, importing artwork and resetting are all disabled, so
  // none of them can be started from this page over the running job.
  const bool job = desktop.data_job_running();
  const auto folder = desktop.game_folder();
  paint_section_heading(record, frame.ui, u, "Game data folder");
  if (action_row(
          frame, record, ui::widget_id_from_key("menu-settings-locate"),
          game_folder_line(folder, desktop.game_folder_files()), true, "Locate game\u2026",
          "Choose your Tumbets 2 folder to supply the game data. No original executable is required or run.",
          menu::MenuButtonStyle::Primary, !job && !desktop.folder_picker_open()))
    desktop.open_game_folder_picker();
  paint_row_paragraph(record, frame.ui, u, desktop.data_status(), 0.85F, kBody);
  // Present only when an inspection has been made. It lists problems, so a key file that is not
  // found in the list is shown as OK in green, and one that is found gets the text for its problem
  // in red.
  if (const auto inspection = desktop.inspection()) {
    for (const std::string_view file : kKeyFiles) {
      const auto problem = std::ranges::find(*inspection, file, &DataProblem::path);
      const bool ok = problem == inspection->end();
      paint_row_paragraph(
          record, frame.ui, u,
          fmt::format("{} \u2014 {}", file, ok ? std::string_view("OK") : data_problem_text(problem->kind)),
          0.85F, ok ? kGreen : kRed);
    }
  }
  paint_section_heading(record, frame.ui, u, "Original menu artwork");
  std::string artwork = desktop.artwork_status();
  if (artwork.empty()) artwork = "Choose your original game-data folder to import its menu artwork.";
  if (action_row(frame, record, ui::widget_id_from_key("menu-settings-artwork"), artwork, false,
                 "Import again",
                 "Imports stay in your user settings folder and work without the original program.",
                 menu::MenuButtonStyle::Primary, folder.has_value() && !job))
    desktop.import_artwork_again();
  paint_section_heading(record, frame.ui, u, "Controller");
  if (action_row(frame, record, ui::widget_id_from_key("menu-settings-controller"),
                 desktop.controller_status(), false, "Look again",
                 "Reconnects controller input, for a pad plugged in after launch.",
                 menu::MenuButtonStyle::Primary, true))
    desktop.look_for_controllers();
  paint_section_heading(record, frame.ui, u, "Updates");
  const ui::WidgetId updates_id = ui::widget_id_from_key("menu-settings-updates");
  const Rect updates_rect = next_row_rect(record, u);
  bool updates = desktop.menu_preferences().updates;
  if (menu::menu_toggle(frame, updates_id, updates_rect, "Check for updates", updates, true)) {
    change_preferences(desktop, [&](preferences::MenuPreferences& changed) { changed.updates = updates; });
    save_menu(desktop, fields);
  }
  track_menu_row_focus(record, frame.focus, updates_id, updates_rect,
                       "Looks for a newer Pelmora on the release host each time the game starts.");
  // When there is a reason why updates are never looked for, it takes the place of the status and
  // the "Check now" button. The toggle above stays in either case.
  if (const std::optional<std::string> never = desktop.never_updates_reason()) {
    // Saved before the paragraph moves the cursor, so that the accessible label covers exactly the
    // height of the painted text.
    const float top = record.cursor;
    paint_row_paragraph(record, frame.ui, u, *never, 0.85F, kBody);
    menu::describe_menu_widget(frame.ui, ui::widget_id_from_key("menu-settings-update-never"),
                               Rect{{record.left, top}, {record.right, record.cursor}}, ui::kKindLabel,
                               *never, true);
  } else if (action_row(frame, record, ui::widget_id_from_key("menu-settings-update-check"),
                        desktop.update_status_line(), false, "Check now",
                        "Looks for a newer release now. Home shows an Update button when one is out.",
                        menu::MenuButtonStyle::Primary, desktop.update_check_allowed())) {
    desktop.start_update_check();
  }
  paint_section_heading(record, frame.ui, u, "Reset");
  // The order must match `ResetKind`, since the loop casts the row index to that type. The titles
  // are also part of the widget ids, so they must differ from one another.
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kResetRows{{
      {"Mission progress", "Forgets every mission win; each tier starts again from its first mission."},
      {"Settings",
       "Returns audio, music, display, controls, accessibility and menu choices to their defaults."},
      {"All saved data",
       "Erases settings, mission progress and your saved teams, schemes, terrain and sound banks."},
  }};
  const bool reset_enabled = !desktop.match_running() && !job;
  for (std::size_t k = 0; k < kResetRows.size(); ++k) {
    const auto kind = static_cast<ResetKind>(k);
    if (action_row(frame, record, ui::widget_id_from_key_pair("menu-settings-reset", kResetRows[k].first),
                   kResetRows[k].first, true, reset_texts(kind).confirm, kResetRows[k].second,
                   menu::MenuButtonStyle::Text, reset_enabled)) {
      // Nothing is erased here. The row only records which reset awaits confirmation and when the
      // question was opened.
      frame.cues.push_back(menu::kCueModalOpened);
      fields.pending_confirmation = static_cast<std::uint8_t>(k);
      fields.confirmation_opened_at = frame.motion.time;
    }
  }
}

// ---- Controls ----

void controls_rows(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame,
                   MenuRowRecord& record) {
  namespace ci = controller_input;
  const float u = frame.unit;
  // A reference to the desktop's own page state. The rows edit `working`, and `applied` is what it
  // is compared with to see whether anything changed.
  ci::GameplayControlsPage& page = desktop.gameplay_controls();
  // A capture that ended in an earlier frame: save what it changed, or report why nothing was.
  if (fields.binding.capture_pending && !binding_capture_active(page)) {
    // The flag is cleared before the outcome is handled, so a finished capture is reported once. A
    // changed binding set is committed with a toggle sound; an unchanged one just gives the sound
    // for going back.
    fields.binding.capture_pending = false;
    fields.capture_started = false;
    if (page.working != page.applied) {
      frame.cues.push_back(menu::kCueToggled);
      ci::commit_menu_controls(page, fields.binding, frame.cues);
    } else {
      frame.cues.push_back(menu::kCueBack);
    }
    fields.footer = fields.binding.status;
  }
  // False while the page waits for a key or button. The presets and pointer toggles are then
  // disabled, so they cannot change the bindings during the capture.
  const bool free = !binding_capture_active(page);
  // Copied on each frame before the binding rows run, so a request to clear lasts for one frame
  // and cannot linger to hit a row focused later.
  fields.binding.clear_requested = frame.focus.actions.extra;
  const auto commit = [&] {
    ci::commit_menu_controls(page, fields.binding, frame.cues);
    fields.footer = fields.binding.status;
  };
  const Rect row = next_row_rect(record, u);
  // Two equal halves with a gap of 0.8 units. In a row 40.8 units wide each button gets 20, and
  // the second starts at 20.8.
  const float w = (row.width() - 0.8F * u) / 2.0F;
  const Rect modern{row.min, {row.min.x + w, row.max.y}};
  const Rect classic{{row.min.x + w + 0.8F * u, row.min.y}, row.max};
  const ui::WidgetId modern_id = ui::widget_id_from_key_byte("menu-settings-preset", 0);
  const ui::WidgetId classic_id = ui::widget_id_from_key_byte("menu-settings-preset", 1);
  // The preset in force is filled and reads as pressed, and the tab's first focus goes to it, so
  // that the row shows which controls are in use; bindings of the player's own mark neither.
  const bool modern_in_force = page.working == ci::modern_preset();
  const bool classic_in_force = page.working == ci::classic_preset();
  const auto preset_style = [](bool in_force) {
    return in_force ? menu::MenuButtonStyle::Primary : menu::MenuButtonStyle::Outline;
  };
  const bool pick_modern =
      menu::menu_button(frame, modern_id, modern, "Modern controls", preset_style(modern_in_force), free)
          .activated;
  const bool pick_classic =
      menu::menu_button(frame, classic_id, classic, "Classic controls", preset_style(classic_in_force), free)
          .activated;
  // The filled style is visible to the eye alone, so the pressed state is added to the
  // accessibility node as well. This follows the `menu_button` calls for the same ids.
  ui::update_widget_node(frame.ui.context(), modern_id,
                         [&](ui::AccessNode& node) { node.toggled = modern_in_force; });
  ui::update_widget_node(frame.ui.context(), classic_id,
                         [&](ui::AccessNode& node) { node.toggled = classic_in_force; });
  const auto track_modern = [&] {
    track_menu_row_focus(
        record, frame.focus, modern_id, modern,
        "The classic keys plus WASD; the mouse aims, fires, picks tumbets and moves the camera.");
  };
  const auto track_classic = [&] {
    track_menu_row_focus(record, frame.focus, classic_id, classic,
                         "Exactly the original game's keys, shortcuts and mouse.");
  };
  // Both buttons are tracked on each frame and only the order differs. With the player's own
  // bindings neither preset matches and the modern one comes first.
  if (classic_in_force) {
    track_classic();
    track_modern();
  } else {
    track_modern();
    track_classic();
  }
  // Open captures are dropped first, so a later key press cannot write into the new preset. The
  // whole working set is replaced, including the three pointer options. If both buttons were
  // activated in one frame, the classic preset would win.
  if (pick_modern || pick_classic) {
    page.control_capture.reset();
    page.shortcut_capture.reset();
    page.working = pick_classic ? ci::classic_preset() : ci::modern_preset();
    commit();
  }
  constexpr std::array<std::pair<std::string_view, std::string_view>, 3> kPointer{{
      {"Mouse aims", "The crosshair follows the pointer. The arrow keys still aim."},
      {"Wheel selects tumbet",
       "Each wheel notch over the battlefield selects the next tumbet, when the rules allow it."},
      {"Edge scrolling", "Rest the pointer at a screen edge to move the camera. Dragging no longer pans."},
  }};
  // Runs parallel to `kPointer` and to the slots of `working.mouse_play`. All three share the
  // index, so an entry must be added or moved in each of them.
  constexpr std::array<std::string_view, 3> kPointerKeys{
      "menu-settings-mouse-aim", "menu-settings-wheel-tumbet", "menu-settings-edge-pan"};
  for (std::size_t i = 0; i < kPointer.size(); ++i) {
    const ui::WidgetId id = ui::widget_id_from_key(kPointerKeys[i]);
    const Rect rect = next_row_rect(record, u);
    bool on = page.working.mouse_play[i] != 0;
    if (menu::menu_toggle(frame, id, rect, kPointer[i].first, on, free)) {
      page.working.mouse_play[i] = on ? 1 : 0;
      commit();
    }
    track_menu_row_focus(record, frame.focus, id, rect, kPointer[i].second);
  }
  // Column headings over the four binding columns, which end at the content's right edge.
  const ui::Painter& painter = frame.ui.painter();
  menu::paint_spaced_caps(painter, u, record.left, record.cursor, "Action", kRed);
  constexpr std::array<std::string_view, 4> kColumns{"Keyboard", "Second key", "Mouse", "Controller"};
  for (std::size_t c = 0; c < kColumns.size(); ++c) {
    // Columns are 7.4 units wide with gaps of 0.5, counted back from the right edge. The first
    // starts 4 * 7.4 + 3 * 0.5 = 31.1 units before that edge and the last 7.4 units before it. The
    // headings line up only while the binding rows use the same measures.
    const float left = record.right - static_cast<float>(kColumns.size() - c) * 7.4F * u -
                       static_cast<float>(kColumns.size() - 1 - c) * 0.5F * u;
    menu::paint_spaced_caps(painter, u, left + 0.4F * u, record.cursor, kColumns[c], kRed);
  }
  record.cursor += (kRowGap + 1.2F) * u;
  KitBindingFrame binding_frame(frame, record);
  // The binding rows advance this cursor and not the page's. The position is therefore copied back
  // after each group and out again after the heading between them; otherwise the heading would be
  // painted over the rows.
  ci::MenuCursor cursor{record.left, record.cursor, record.right - record.left};
  for (std::uint8_t i = 0; i < ci::kGameplayControls; ++i)
    ci::menu_binding_row(page, fields.binding, binding_frame, cursor, false, i,
                         ci::control_label(static_cast<ci::GameplayControl>(i)));
  record.cursor = cursor.y;
  paint_section_heading(record, frame.ui, u, "Classic shortcuts");
  cursor.y = record.cursor;
  // Slot 25 exists in the record but has no row.
  for (std::uint8_t i = 0; i + 1 < ci::kClassicShortcuts; ++i)
    ci::menu_binding_row(page, fields.binding, binding_frame, cursor, true, i, ci::classic_shortcut_name(i));
  record.cursor = cursor.y;
  // The binding rows collect their cues in `binding_frame`, and these would not be heard unless
  // they were passed on to the page's frame.
  for (const std::uint8_t cue : binding_frame.cues) frame.cues.push_back(cue);
  // Set once a row has begun a capture, and cleared above when that capture ends.
  if (fields.binding.capture_pending) fields.capture_started = true;
  paint_row_paragraph(
      record, frame.ui, u,
      "The stick also walks and aims. Double-tap vertical jump for a backflip. Escape and Tab stay "
      "with the menus.",
      0.8F, kBody);
}

}  // namespace

// Draws the sliders, the mute switches and, when needed, the retry button. The shared save comes
// last, so that it sees changes from any of the rows above.
void audio_settings_rows(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame,
                         MenuRowRecord& record) {
  const float u = frame.unit;
  for (std::size_t channel = 0; channel < kAudioChannels; ++channel)
    level_slider(desktop, fields, frame, record, channel);
  paint_section_heading(record, frame.ui, u, "Mute");
  for (std::size_t channel = 0; channel < kAudioChannels; ++channel) {
    AudioChannel& ch = desktop.audio_levels()[channel];
    const ui::WidgetId id = ui::widget_id_from_key_index("menu-settings-mute", channel);
    const Rect rect = next_row_rect(record, u);
    std::string label = "Mute " + base::ascii_lowered(kAudioChannelLabels[channel]);
    bool muted = ch.muted != 0;
    // The toggle comes first in the condition, so it is drawn in any case. A channel whose level
    // is above 100 keeps its mute flag even when the switch is pressed.
    if (menu::menu_toggle(frame, id, rect, label, muted, true) && ch.level <= 100) {
      ch.muted = muted ? 1 : 0;
      desktop.apply_audio_levels();
      fields.audio_changed = true;
    }
    track_menu_row_focus(record, frame.focus, id, rect, "Silences the channel and keeps its level.");
  }
  if (desktop.sound_output_unavailable()) {
    const ui::WidgetId id = ui::widget_id_from_key("menu-settings-audio-retry");
    const Rect rect{{record.left, record.cursor}, {record.left + 14.0F * u, record.cursor + kRowHeight * u}};
    record.cursor += (kRowHeight + kRowGap) * u;
    if (menu::menu_button(frame, id, rect, "Retry sound output", menu::MenuButtonStyle::Primary, true)
            .activated) {
      desktop.request_sound_output();
      // Asks for another frame, so that the result of the request can show without waiting for new
      // input.
      ui::request_repaint(frame.ui.context());
    }
    track_menu_row_focus(record, frame.focus, id, rect, "Sound output is unavailable. Try opening it again.");
  }
  // Saving waits until the primary button is up, so a drag from 20 to 80 applies many levels but
  // is saved once. A step from a key or pad is saved in the same frame. The usual success text is
  // replaced by an empty footer, while any other text is shown.
  if (fields.audio_changed && !primary_held(frame.ui.context())) {
    fields.audio_changed = false;
    const std::string status = desktop.save_audio_preferences();
    fields.footer = status == kAudioSavedText ? std::string() : status;
  }
}

// The window is changed by a platform command and the preference is stored separately. Both take
// the value that the toggle has just written into `on`.
void fullscreen_row(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame,
                    MenuRowRecord& record) {
  const ui::WidgetId id = ui::widget_id_from_key("menu-settings-fullscreen");
  const Rect rect = next_row_rect(record, frame.unit);
  bool on = desktop.menu_preferences().fullscreen;
  if (menu::menu_toggle(frame, id, rect, "Fullscreen", on, true)) {
    ui::push_platform_command(frame.ui.context(), ui::CommandSetFullscreen{on});
    change_preferences(desktop, [&](preferences::MenuPreferences& changed) { changed.fullscreen = on; });
    save_menu(desktop, fields);
  }
  track_menu_row_focus(record, frame.focus, id, rect, "Fill the screen.");
}

void censor_chat_row(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame,
                     MenuRowRecord& record) {
  const ui::WidgetId id = ui::widget_id_from_key("menu-settings-censor");
  const Rect rect = next_row_rect(record, frame.unit);
  bool on = desktop.menu_preferences().censor;
  if (menu::menu_toggle(frame, id, rect, "Censor chat", on, true)) {
    // The filter is switched in the running program first. The two calls after it record the same
    // value, so it also holds after a restart if the save succeeds.
    desktop.set_censor_chat(on);
    change_preferences(desktop, [&](preferences::MenuPreferences& changed) { changed.censor = on; });
    save_menu(desktop, fields);
  }
  track_menu_row_focus(record, frame.focus, id, rect,
                       "Filters other players' multiplayer chat with the installation's word list.");
}

void battle_framing_row(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame,
                        MenuRowRecord& record) {
  const ui::WidgetId id = ui::widget_id_from_key("menu-settings-world-zoom");
  const Rect rect = next_row_rect(record, frame.unit);
  const std::uint8_t current = framing_index(desktop.framing());
  if (const std::int32_t step =
          menu::menu_value_row(frame, id, rect, "Battle framing", kFramingTexts[current], true);
      step != 0) {
    // The three framings do not wrap around: index 2 with a step of +1 gives 3 and is refused. The
    // sum is signed, so a step below 0 is caught as well.
    const std::int32_t next = current + step;
    if (next < 0 || next > 2)
      frame.cues.push_back(menu::kCueRefused);
    else
      apply_display_choices(desktop, fields, desktop.pages_size(), static_cast<std::uint8_t>(next));
  }
  track_menu_row_focus(record, frame.focus, id, rect,
                       "How much landscape a battle shows. It never changes the battle itself.");
}

void full_window_battles_row(SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame,
                             MenuRowRecord& record) {
  const ui::WidgetId id = ui::widget_id_from_key("menu-settings-match-view");
  const Rect rect = next_row_rect(record, frame.unit);
  // The preference records the opposite of what the row shows, so it is negated here.
  // `set_full_window_battles` receives the value as shown, and no `change_preferences` call is
  // made in this row.
  bool on = !desktop.menu_preferences().panels;
  if (menu::menu_toggle(frame, id, rect, "Full-window battles", on, true)) {
    desktop.set_full_window_battles(on);
    save_menu(desktop, fields);
  }
  track_menu_row_focus(record, frame.focus, id, rect,
                       "The battle fills the window and your keys play at once. Off shows it framed by "
                       "its status panels.");
}

// Page size and framing are stored as a pair, so a row that changes one must pass the other as it
// stands. On failure the footer carries the reason, for instance "Not applied: disk full. Current
// choices retained."
void apply_display_choices(SettingsDesktop& desktop, SettingsFields& fields, PagesSize size,
                           std::uint8_t framing) {
  if (auto stored = desktop.store_display_choice(size, framing); !stored) {
    fields.footer = "Not applied: " + stored.error() + ". Current choices retained.";
    return;
  }
  // Reached after a successful store. Without a known settings folder the choice lasts for this
  // run, and the footer says so; otherwise the footer is cleared.
  fields.footer =
      desktop.settings_folder_known() ? std::string() : std::string("Display choices apply for this run.");
}

// Changes just the caller's copy. The caller has to pass that copy to `apply_comfort_choices`
// afterwards, or the switches would fall back on the next frame. Indexes outside the table are
// skipped, so a list may name a subset of rows in any order.
void comfort_toggle_rows(MenuFrame& frame, MenuRowRecord& record, presentation::ComfortChoice& copy,
                         std::span<const std::uint8_t> rows) {
  for (const std::uint8_t index : rows) {
    if (index >= kComfortRows) continue;
    const ui::WidgetId id = ui::widget_id_from_key_index("menu-settings-comfort", index);
    const Rect rect = next_row_rect(record, frame.unit);
    // A reference into the copy, written only when the switch changes. An untouched flag therefore
    // keeps its exact value and does not look like a change later.
    std::uint8_t& flag = comfort_flag(copy, index);
    bool on = flag != 0;
    if (menu::menu_toggle(frame, id, rect, kComfortRowSpecs[index].label, on, true)) flag = on ? 1 : 0;
    track_menu_row_focus(record, frame.focus, id, rect, kComfortRowSpecs[index].explanation);
  }
}

void apply_comfort_choices(SettingsDesktop& desktop, SettingsFields& fields,
                           const presentation::ComfortChoice& copy) {
  const presentation::ComfortChoice current = comfort_copy(desktop);
  // Compares field by field. A field added to `ComfortChoice` must be added here too, or a change
  // to that field alone would never be stored.
  const auto same = [](const presentation::ComfortChoice& a, const presentation::ComfortChoice& b) {
    return a.revision == b.revision && a.text_percent == b.text_percent &&
           a.reduced_motion == b.reduced_motion && a.reduce_flashing == b.reduce_flashing &&
           a.captions == b.captions && a.smooth_motion == b.smooth_motion &&
           a.follow_action == b.follow_action && a.high_contrast == b.high_contrast;
  };
  // This path is taken on each frame without a change. It leaves the footer alone, so messages
  // from other rows stay visible.
  if (same(copy, current)) return;
  if (auto stored = desktop.store_comfort(copy); !stored) {
    fields.footer = "Not applied: " + stored.error() + ". Current choices retained.";
    return;
  }
  fields.footer =
      desktop.comfort_path_known() ? std::string() : std::string("Comfort choices apply for this run.");
}

// Runs the rows of one tab for one frame. The caller must supply a record whose cursor stands at
// the top of the content, since the rows place themselves from it downwards.
void menu_settings_pages(SettingsTab tab, SettingsDesktop& desktop, SettingsFields& fields, MenuFrame& frame,
                         MenuRowRecord& record) {
  switch (tab) {
    case SettingsTab::Audio:
      audio_settings_rows(desktop, fields, frame, record);
      return;
    case SettingsTab::Display:
      display_rows(desktop, fields, frame, record);
      return;
    case SettingsTab::Music:
      music_rows(desktop, fields, frame, record);
      return;
    case SettingsTab::Controls:
      controls_rows(desktop, fields, frame, record);
      return;
    case SettingsTab::Accessibility:
      accessibility_rows(desktop, fields, frame, record);
      return;
    // The game data tab has no case of its own, so any value not named above also ends up here.
    default:
      game_data_rows(desktop, fields, frame, record);
      return;
  }
}

}  // namespace zk::menu_settings_pages
