// The preference records on arbitrary bytes: the window, menu, display and comfort readers either
// refuse a text or accept exactly the text their writers give for the values they read, and the
// setters keep the published choices in their ranges whatever values a record held.
#include <string>
#include <string_view>

#include "fuzz_seeds.h"
#include "zk/preferences/comfort_record.h"
#include "zk/preferences/display_record.h"
#include "zk/preferences/menu_record.h"
#include "zk/preferences/window_record.h"
#include "zk/presentation/match_frame.h"
#include "zk/presentation/view_controls.h"
#include "zk/settings_file/record_lines.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::preferences;
  const std::string_view text(reinterpret_cast<const char*>(data), size);

  if (const auto window = parse_window_record(text)) {
    require(encode_window_record(*window).value() == text);
  }
  if (const auto menu = parse_menu_record(text)) {
    require(encode_menu_preferences(*menu).value() == text);
  }
  if (const auto display = parse_display_record(text)) {
    require(encode_display_scale(display->ui_integer, display->ui_factor, display->world).value() == text);
    const auto next =
        set_display_scale(default_display_choice(), display->ui_integer, display->ui_factor, display->world);
    require(next.has_value());
    require(next->index <= 2 && next->stored() && next->revision <= 2);
    require(display_values(*next).ui_integer == display->ui_integer);
  }
  if (const auto comfort = parse_comfort_record(text)) {
    // A text size outside the five is read, and refused by the encoder and the setter alike.
    const auto encoded = encode_comfort_preferences(*comfort);
    const auto next = set_comfort_settings(default_comfort_choice(), *comfort);
    require(encoded.has_value() == next.has_value());
    if (encoded) {
      require(*encoded == text);
      require(next->text_percent >= 100 && next->text_percent <= 200 && next->high_contrast <= 1);
    }
  }

  // The field-line rule never reads past the text and consumes whole lines only.
  std::string_view rest = text;
  for (int i = 0; i < 16 && !rest.empty(); ++i) {
    const std::size_t before = rest.size();
    const auto value = zk::settings_file::read_record_line(rest, zk::settings_file::kComfortRecord, "motion");
    if (!value) break;
    require(rest.size() < before);
    static_cast<void>(zk::settings_file::parse_choice_flag(*value, zk::settings_file::kComfortRecord));
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::preferences;
  std::vector<std::string> texts = {
      encode_window_record(WindowGeometry{1280, 800, false}).value(),
      encode_window_record(WindowGeometry{480, 16'384, true}).value(),
      encode_menu_preferences(MenuPreferences{}).value(),
      encode_menu_preferences(
          MenuPreferences{.size = 150, .titles = TitleFont::System, .updates = false, .onboarded = true})
          .value(),
      encode_display_scale(false, 0, WorldZoom::Original).value(),
      encode_display_scale(true, 255, WorldZoom::Wide).value(),
      encode_comfort_preferences(default_comfort_choice()).value(),
      "zk-comfort\nversion=1\nmotion=1\nflashing=1\ncaptions=1\nsmooth=0\nfollow=0\ncontrast=1\ntext=110\n",
      "zk-display\nversion=1\nui=0\nworld=more\n",
      "pelmora-window\nversion=1\nwidth=1280\nheight=800\nmaximized=0\nx=1\n",
  };
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::string& t : texts) seeds.emplace_back(t.begin(), t.end());
  return seeds;
}
