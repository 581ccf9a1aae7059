// Keys from SDL's key codes, text filtering and bounds, and the input method's cursor range.
#include "input_translation.h"

#include <gtest/gtest.h>

#include "gl_fixture.h"
#include "native_app_handler.h"
#include "zk/render/gl_window.h"
#include "zk/ui/input.h"

namespace zk::render {
namespace {

using ui::Key;

TEST(KeyFromSdl, NamedAndCharacterKeys) {
  const std::pair<SDL_Keycode, std::uint8_t> cases[] = {
      {SDLK_RETURN, static_cast<std::uint8_t>(Key::Enter)},
      {SDLK_SPACE, static_cast<std::uint8_t>(Key::Space)},
      {SDLK_UP, static_cast<std::uint8_t>(Key::ArrowUp)},
      {SDLK_F1, static_cast<std::uint8_t>(Key::F1)},
      {SDLK_F12, static_cast<std::uint8_t>(Key::F12)},
      {SDLK_F13, static_cast<std::uint8_t>(Key::F13)},
      {SDLK_F20, static_cast<std::uint8_t>(Key::F20)},
      {SDLK_a, static_cast<std::uint8_t>(Key::A)},
      {SDLK_v, static_cast<std::uint8_t>(Key::V)},
      {SDLK_0, static_cast<std::uint8_t>(Key::Num0)},
      {SDLK_COMMA, static_cast<std::uint8_t>(Key::Comma)},
      {SDLK_ESCAPE, static_cast<std::uint8_t>(Key::Escape)},
      {SDLK_LSHIFT, ui::kNoKey},
      {SDLK_CAPSLOCK, ui::kNoKey},
      {SDLK_COPY, ui::kNoKey},
  };
  for (const auto& [sdl, key] : cases) EXPECT_EQ(key_from_sdl(sdl), key) << sdl;
}

TEST(EventText, ControlCharactersAreFound) {
  EXPECT_TRUE(has_control_character("\t"));
  EXPECT_TRUE(has_control_character("\r"));
  EXPECT_TRUE(has_control_character("\x7f"));
  EXPECT_TRUE(has_control_character("\xc2\x85"));   // U+0085
  EXPECT_FALSE(has_control_character("\xc3\xa9"));  // é
  EXPECT_FALSE(has_control_character("a"));
}

TEST(EventText, LongTextIsCutAtACharacterBoundary) {
  std::string text(kMaxEventTextBytes - 1, 'a');
  text += "\xc3\xa9\xc3\xa9";
  const std::string bounded = bounded_event_text(text);
  EXPECT_EQ(bounded.size(), kMaxEventTextBytes - 1);
  EXPECT_EQ(bounded_event_text("short"), "short");
}

TEST(ImePreedit, CursorSurvivesOnlyOnCharacterBoundaries) {
  const std::string text = "a\xc3\xa9z";  // a é z: bytes 0, 1-2, 3
  EXPECT_EQ(ime_preedit_char_range(text, 1, 3), (std::pair<std::size_t, std::size_t>{1, 2}));
  EXPECT_EQ(ime_preedit_char_range(text, 4, 4), (std::pair<std::size_t, std::size_t>{3, 3}));
  EXPECT_FALSE(ime_preedit_char_range(text, 2, 3).has_value());
  EXPECT_FALSE(ime_preedit_char_range(text, 3, 1).has_value());
  EXPECT_FALSE(ime_preedit_char_range(text, 0, 9).has_value());
}

TEST(ImePreedit, SdlCharacterPositionsBecomeByteRanges) {
  using Range = std::optional<std::pair<std::size_t, std::size_t>>;
  const std::string text = "k\xc3\xa4z";  // k ä z: bytes 0, 1-2, 3
  struct Case {
    std::int32_t start;
    std::int32_t length;
    Range expected;
  };
  const Case cases[] = {
      {0, 2, Range{{0, 3}}},   // "kä" marked
      {1, 1, Range{{1, 3}}},   // "ä" marked
      {3, 0, Range{{4, 4}}},   // the cursor at the end, nothing marked
      {2, -1, Range{{3, 3}}},  // a cursor without a marked part
      {-1, -1, Range{}},       // no cursor at all
      {4, 0, Range{}},         // past the text
      {2, 5, Range{}},         // a marked part running past the text
  };
  for (const Case& c : cases) {
    EXPECT_EQ(sdl_preedit_byte_range(text, c.start, c.length), c.expected) << c.start << ", " << c.length;
  }
  EXPECT_EQ(sdl_preedit_byte_range("", 0, 0), Range({0, 0}));
}

TEST(ImePreedit, EventsCarryTheCursorAsCharacterIndicesOrNone) {
  const std::string text = "k\xc3\xa4z";
  const auto marked = ime_preedit_event(text, std::pair<std::size_t, std::size_t>{1, 3});
  EXPECT_EQ(marked.kind, ui::EventKind::Ime);
  EXPECT_EQ(marked.ime, ui::ImeKind::Preedit);
  EXPECT_EQ(marked.text, text);
  EXPECT_EQ(marked.ime_cursor_range, (std::pair<std::uint64_t, std::uint64_t>{1, 2}));
  // A range that starts inside the two-byte character gives a preedit without a cursor.
  const auto inside = ime_preedit_event(text, std::pair<std::size_t, std::size_t>{2, 3});
  EXPECT_EQ(inside.kind, ui::EventKind::Ime);
  EXPECT_EQ(inside.text, text);
  EXPECT_FALSE(inside.ime_cursor_range.has_value());
  EXPECT_FALSE(ime_preedit_event(text, std::nullopt).ime_cursor_range.has_value());
  // An empty text (the composition was cancelled) is still a preedit: the field drops its own.
  const auto ended = ime_preedit_event("", std::pair<std::size_t, std::size_t>{0, 0});
  EXPECT_EQ(ended.ime, ui::ImeKind::Preedit);
  EXPECT_TRUE(ended.text.empty());
}

TEST(CompositionFlag, OnlyAFocusedWindowWithATextFieldAllowsIt) {
  EXPECT_TRUE(composition_allowed(true, true));
  EXPECT_FALSE(composition_allowed(true, false));
  EXPECT_FALSE(composition_allowed(false, true));
  EXPECT_FALSE(composition_allowed(false, false));
}

TEST(RepaintWait, TheDelayIsCappedAtOneSecond) {
  using std::chrono::milliseconds;
  using std::chrono::seconds;
  EXPECT_EQ(repaint_wait({0, 500'000'000}), milliseconds(500));
  EXPECT_EQ(repaint_wait({1, 1}), seconds(1));
  EXPECT_EQ(repaint_wait({60, 0}), seconds(1));
  EXPECT_EQ(repaint_wait({0, 0}), seconds(0));
}

}  // namespace
}  // namespace zk::render

namespace zk::render {
namespace {

TEST(WindowIcon, RoundedSquareWithTheCreature) {
  const auto icon = window_icon_rgba();
  ASSERT_EQ(icon.size(), static_cast<std::size_t>(kWindowIconSide * kWindowIconSide * 4));
  const auto at = [&](int x, int y) {
    const auto i = static_cast<std::size_t>((y * kWindowIconSide + x) * 4);
    return std::array<std::uint8_t, 4>{icon[i], icon[i + 1], icon[i + 2], icon[i + 3]};
  };
  using P = std::array<std::uint8_t, 4>;
  EXPECT_EQ(at(0, 0), (P{0, 0, 0, 0}));            // outside the rounded corner
  EXPECT_EQ(at(32, 1), (P{108, 92, 231, 255}));    // the square's edge, outside the inner disc
  EXPECT_EQ(at(32, 12), (P{127, 112, 240, 255}));  // inner disc
  EXPECT_EQ(at(54, 25), (P{29, 20, 70, 255}));     // the eye at (436, 200)
  testing::write_png(testing::picture_path("window_icon.png"), kWindowIconSide, kWindowIconSide, icon);
}

}  // namespace
}  // namespace zk::render
