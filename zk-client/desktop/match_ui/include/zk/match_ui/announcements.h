// The earlier game's one-line announcements over the battlefield (the queued game announcements and
// the countdown banner before a tumbet acts), painted as the earlier game did: the text in one of the
// match's palette fonts inside a black text-cache box with a grey border, placed on the earlier
// game's 640 x 480 screen, which lies over the top centre of the match surface. Box and text fade
// with the presentation's fade level; each announcement is also an accessibility label.
//
// Beside it lives the announcement diagnostic: one short text in the UI memory where the match
// presentation and the HUD note the first problem of a frame.
#pragma once

#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/base/text_error.h"
#include "zk/ui/geometry.h"

namespace zk::formats {
struct FontStyle;
}  // namespace zk::formats

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::match_ui {

inline constexpr std::string_view kAnnouncementDiagnosticKey = "original-announcement-diagnostic";
inline constexpr std::size_t kAnnouncementDiagnosticChars = 320;
// The earlier game's screen the announcements are placed on.
inline constexpr std::int32_t kAnnouncementScreenWidth = 640;
inline constexpr std::int32_t kAnnouncementScreenHeight = 480;
// The font whose line height sets the height of every announcement box.
inline constexpr std::uint8_t kAnnouncementMeasureSelector = 23;

// One announcement. The offsets are 16.16 from the centre of the 640 x 480 screen to the centre of
// the box; only their whole parts count.
struct AnnouncementSpec {
  std::optional<std::string> accessible_label{};
  std::string text;  // the earlier game's bytes
  std::string widget_key;
  std::string fallback_accessible_text;  // used when the bytes are not plain ASCII
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t cache_width = 0;  // 1..4096 font pixels
  std::uint32_t id_number = 0;
  std::uint8_t selector = 0;
};

// The match's palette fonts by font selector (1 to 8 and 16 to 27); null for a font that is absent.
class AnnouncementFonts {
 public:
  AnnouncementFonts() = default;
  AnnouncementFonts(const AnnouncementFonts&) = delete;
  AnnouncementFonts& operator=(const AnnouncementFonts&) = delete;
  virtual ~AnnouncementFonts() = default;
  [[nodiscard]] virtual const formats::FontStyle* palette_font(std::uint8_t selector) const = 0;
};

// Paints the announcement on the surface (its whole width in points is `surface_width`) with the fade
// level (clamped to 0..65536); gives the crop rectangle of its box.
[[nodiscard]] std::expected<ui::Rect, base::TextError> paint_announcement(ui::Ui& ui, const ui::Rect& surface,
                                                                          std::int32_t surface_width,
                                                                          AnnouncementSpec spec,
                                                                          const AnnouncementFonts& fonts,
                                                                          const std::int32_t& fade);

// Stores an empty diagnostic; called once at the start of each match frame.
void clear_announcement_diagnostic(const ui::UiContext& context);
// Keeps the first note of a frame (its first 320 characters); a later note leaves it in place.
void note_announcement_diagnostic(const ui::UiContext& context, std::string_view text);
// The stored diagnostic; none when it is absent or empty.
[[nodiscard]] std::optional<std::string> announcement_diagnostic(const ui::UiContext& context);

}  // namespace zk::match_ui
