// The row convention (with the focused row kept in view and the footer's text) and the value rules
// of the settings rows: the level grid of the sliders, the
// fixed choice lists, the original pages sizes that fit the window, the music entries' numbers and
// the game-data folder line.
#include "zk/menu_settings_pages/settings_rows.h"

#include <algorithm>
#include <cmath>

#include <fmt/format.h>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/ui/ui.h"

namespace zk::menu_settings_pages {

constexpr ui::Color32 kHeadingColor = menu::kDarkRed;

// The order matches the cases of comfort_flag, so the entry at index 2 describes the flag that
// index 2 returns. Reorder both together.
const std::array<ComfortRowSpec, kComfortRows> kComfortRowSpecs{{
    {"Reduce motion", "Calms the menus and battles: no tilting cards, bouncing art, camera shake or glide."},
    {"High contrast", "White-on-black plain controls with a thick yellow focus ring."},
    {"Reduce flashing", "Steady clock, banners and mines; no whiteouts."},
    {"Battle captions", "Show sound and match captions during play."},
    {"Smooth motion", "Draw battles between ticks for smoother movement."},
    {"Follow action", "The battle camera follows the action."},
}};

// The cursor starts above the viewport by the scroll offset: with the top at 100 and an offset of
// 30 the first row begins at 70.
MenuRowRecord menu_row_record(const ui::Rect& viewport, float offset, bool focus_once) {
  MenuRowRecord record;
  record.left = viewport.min.x;
  record.top = viewport.min.y;
  record.right = viewport.max.x;
  record.bottom = viewport.max.y;
  record.start = viewport.min.y - offset;
  record.cursor = record.start;
  record.register_default_once = true;
  record.focus_once = focus_once;
  return record;
}

// The margin leaves room for painting slightly outside a row, wider at the sides than above and
// below. Intersecting with the previous clip keeps it from reaching past what the caller allowed.
ui::Rect menu_rows_clip(const ui::Rect& viewport, const ui::Rect& previous_clip, float u) {
  return previous_clip.intersect(ui::Rect{{viewport.min.x - 0.9F * u, viewport.min.y - 0.12F * u},
                                          {viewport.max.x + 0.9F * u, viewport.max.y + 0.12F * u}});
}

// Pair with end_menu_rows, which puts back the clip saved here.
MenuRowRecord begin_menu_rows(ui::Ui& ui, const ui::Rect& viewport, float offset, bool opened, float u) {
  MenuRowRecord record = menu_row_record(viewport, offset, opened);
  record.outer_clip = ui.clip_rect();
  ui::ui_set_clip_rect(ui, menu_rows_clip(viewport, record.outer_clip, u));
  return record;
}

float end_menu_rows(ui::Ui& ui, const MenuRowRecord& record, bool& opened) {
  ui::ui_set_clip_rect(ui, record.outer_clip);
  // The flag stays true until a row has taken the focus, so a pass that tracked no row leaves the
  // request for the next one.
  opened = record.focus_once;
  // Both ends carry the same offset, so the difference is the content height however far the page
  // is scrolled.
  return record.cursor - record.start;
}

void keep_focused_row_in_view(const MenuRowRecord& record, const menu::MenuFocus& focus,
                              std::optional<ui::WidgetId>& last_focus, const ui::Rect& viewport, float offset,
                              menu::MenuScroll& scroll, float u) {
  // Scrolling only on a change of focus lets the user scroll the focused row out of view without
  // being pulled back.
  const bool moved = focus.focused && (!last_focus || *last_focus != *focus.focused);
  if (moved && record.focused_rect) {
    const float t = record.focused_rect->min.y;
    const float b = record.focused_rect->max.y;
    // The row's top in content coordinates. With the viewport at 100, height 200 and offset 50, a
    // row from 320 to 340 gives c = 270; its end at 290 lies past 250, so the offset becomes 90
    // plus the 0.4 u margin, capped at the end of the content.
    const float c = t - viewport.min.y + offset;
    if (c < offset)
      offset = std::max(c - 0.4F * u, 0.0F);
    else if (offset + viewport.height() < c + (b - t))
      offset = std::min(c + (b - t) - viewport.height() + 0.4F * u,
                        std::max(scroll.content_height - viewport.height(), 0.0F));
  }
  last_focus = focus.focused;
  scroll.offset = offset;
}

// The result is a view into the message or the record, so both must outlive its use. A message
// hides the focused row's explanation.
std::string_view menu_rows_footer(const std::string& message, const MenuRowRecord& record) {
  if (!message.empty()) return message;
  if (record.focused_text) return *record.focused_text;
  return {};
}

ui::Rect next_row_rect(MenuRowRecord& record, float u) {
  const ui::Rect rect{{record.left, record.cursor}, {record.right, record.cursor + kRowHeight * u}};
  // The gap is added after the last row too, so it counts in the height end_menu_rows returns.
  record.cursor += (kRowHeight + kRowGap) * u;
  return rect;
}

void track_menu_row_focus(MenuRowRecord& record, menu::MenuFocus& focus, ui::WidgetId id,
                          const ui::Rect& rect, std::string_view explanation) {
  if (record.register_default_once) menu::register_focus_order(focus, id);
  // The first row tracked takes the requested focus and clears the request. This comes before the
  // check below so that the same call also records that row's text and rectangle.
  if (record.focus_once) {
    if (focus.focused != id) focus.focus_changed_to = id;
    focus.focused = id;
    record.focus_once = false;
  }
  if (focus.focused == id) {
    record.focused_text = std::string(explanation);
    record.focused_rect = rect;
  }
}

void paint_section_heading(MenuRowRecord& record, ui::Ui& ui, float u, std::string_view text) {
  record.cursor += 0.6F * u;
  menu::paint_spaced_caps(ui.painter(), u, record.left, record.cursor, text, kHeadingColor);
  record.cursor += 1.3F * u;
}

void paint_row_paragraph(MenuRowRecord& record, ui::Ui& ui, float u, std::string_view text, float size_factor,
                         ui::Color32 color) {
  // The height is known only once the text has been wrapped to the column, so painting comes
  // before the cursor moves.
  const float height = menu::paint_menu_body_text(ui.painter(), record.left, record.cursor,
                                                  record.right - record.left, text, size_factor * u, color);
  record.cursor += height + kRowGap * u;
}

void paint_fitted_label(ui::Ui& ui, const ui::Rect& rect, std::string_view text, float size,
                        std::uint64_t style, float alignment) {
  (void)menu::paint_fitted_menu_text(ui.painter(), rect, text, size, style, alignment);
}

std::optional<std::uint8_t> stepped_audio_level(std::uint8_t level, std::int32_t step) {
  const float current = static_cast<float>(std::min<std::uint8_t>(level, 100)) / 100.0F;
  // Rounding to twentieths brings an off-grid level back to multiples of 5: level 47 with step 1
  // gives 0.52, then 10.4 rounded to 10, so 50.
  const float next =
      std::clamp(std::round((static_cast<float>(step) * 0.05F + current) * 20.0F) / 20.0F, 0.0F, 1.0F);
  const auto percent = static_cast<std::uint8_t>(std::lround(next * 100.0F));
  // The comparison uses the stored level, not the capped one, so a stored 120 stepped up still
  // yields 100, while 100 stepped up yields nothing.
  if (percent == level) return std::nullopt;
  return percent;
}

std::uint8_t pointer_audio_level(float x, float track_left, float track_width) {
  // A track without width gives 0 instead of dividing by zero. Otherwise a pointer at 37 percent
  // of the track snaps to 35.
  const float fraction = track_width > 0.0F ? std::clamp((x - track_left) / track_width, 0.0F, 1.0F) : 0.0F;
  return static_cast<std::uint8_t>(std::lround(std::round(fraction * 20.0F) / 20.0F * 100.0F));
}

float voice_volume(const AudioChannel& channel, float gain) {
  if (channel.muted != 0) return 0.0F;
  return static_cast<float>(std::min<std::uint8_t>(channel.level, 100)) / 100.0F * gain;
}

std::size_t choice_index(std::span<const std::uint16_t> choices, std::uint16_t value) {
  if (const auto it = std::ranges::find(choices, value); it != choices.end())
    return static_cast<std::size_t>(it - choices.begin());
  // A value outside the list is treated as 100, or as the first entry where the list has no 100.
  const auto hundred = std::ranges::find(choices, std::uint16_t{100});
  return hundred != choices.end() ? static_cast<std::size_t>(hundred - choices.begin()) : 0;
}

std::optional<std::uint16_t> stepped_choice(std::span<const std::uint16_t> choices, std::uint16_t value,
                                            std::int32_t step) {
  // Signed 64-bit arithmetic lets a step below the first entry go negative instead of wrapping. An
  // empty list also ends in nullopt here, before any element is read.
  const auto next = static_cast<std::int64_t>(choice_index(choices, value)) + step;
  if (next < 0 || next >= static_cast<std::int64_t>(choices.size())) return std::nullopt;
  return choices[static_cast<std::size_t>(next)];
}

std::vector<PagesSize> pages_size_choices(PagesSize stored, float drawable_width, float drawable_height) {
  // The tighter side decides: 1920 by 1080 gives 3 and 2, so the list is the default entry, 1x and
  // 2x.
  const auto fits = std::min(std::floor(drawable_width / 640.0F), std::floor(drawable_height / 480.0F));
  // Far more than any display offers; keeps the list bounded for any drawable size.
  constexpr float kLargestFactor = 32.0F;
  // The lower bound keeps 1x on offer even when the drawable is smaller than 640 by 480.
  const auto largest = static_cast<std::uint8_t>(std::clamp(fits, 1.0F, kLargestFactor));
  std::vector<PagesSize> choices{PagesSize{}};
  for (std::uint8_t factor = 1; factor <= largest; ++factor) choices.push_back(PagesSize{true, factor});
  // A stored factor too large for the present window stays in the list, so the current choice can
  // still be shown.
  if (stored.fixed && stored.factor > largest) choices.push_back(stored);
  return choices;
}

std::string pages_size_text(PagesSize size) {
  return size.fixed ? fmt::format("{}x", size.factor) : std::string("Auto");
}

std::uint8_t framing_index(std::uint8_t stored) {
  return stored == 1 || stored == 2 ? stored : 0;
}

std::uint8_t music_track_number(std::uint32_t track_index) {
  // Index 0 becomes track 3. The cap at 252 makes 255 the highest result, so the byte cannot wrap.
  return static_cast<std::uint8_t>(std::min<std::uint32_t>(track_index, 252) + 3);
}

bool music_entry_playable(std::uint32_t track_index, std::size_t available_tracks) {
  return track_index < available_tracks;
}

std::string music_entry_explanation(std::uint32_t track_index) {
  return fmt::format("Play this in battles (Track {:02})", music_track_number(track_index)) + ".";
}

// Returns a reference into the caller's record, so assigning to it changes the setting. Index 5
// and anything above it reach follow_action.
std::uint8_t& comfort_flag(presentation::ComfortChoice& comfort, std::size_t index) {
  switch (index) {
    case 0:
      return comfort.reduced_motion;
    case 1:
      return comfort.high_contrast;
    case 2:
      return comfort.reduce_flashing;
    case 3:
      return comfort.captions;
    case 4:
      return comfort.smooth_motion;
    default:
      return comfort.follow_action;
  }
}

std::string_view data_problem_text(std::uint8_t kind) {
  switch (kind) {
    case 0:
      return "Missing";
    case 1:
      return "Unreadable";
    default:
      return "Damaged";
  }
}

std::string game_folder_line(const std::optional<std::string>& folder, std::uint64_t files) {
  if (!folder) return "No folder chosen";
  return fmt::format("{} \u00B7 {} files", *folder, files);
}

}  // namespace zk::menu_settings_pages
