// The supplied About document ("Data/About.rtf"): the earlier game's notes in a bounded subset of
// rich text (version 1, ANSI, Windows-1252), turned into paragraphs of styled runs with their layout,
// the font table and the document defaults. Anything outside the subset refuses the whole document
// with one sentence; nothing partial is ever returned.
#pragma once

#include <atomic>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <string>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::about_document {

inline constexpr char kAboutDocumentPath[] = "Data/About.rtf";
inline constexpr std::size_t kMaxAboutDocumentBytes = 65'536;
inline constexpr std::size_t kAboutReadChunkBytes = 2'048;
inline constexpr std::size_t kMaxAboutTextBytes = 65'536;
inline constexpr std::size_t kMaxAboutParagraphs = 2'048;
inline constexpr std::size_t kMaxAboutFonts = 256;
inline constexpr std::size_t kMaxAboutFontNameBytes = 256;
inline constexpr std::size_t kMaxAboutColours = 256;
inline constexpr std::size_t kMaxAboutGroupDepth = 64;
inline constexpr std::size_t kMaxAboutTabStops = 32;
inline constexpr std::size_t kMaxAboutControlWordLetters = 32;
inline constexpr std::int32_t kDefaultAboutTabTwips = 720;
inline constexpr std::uint16_t kDefaultAboutTextSize = 24;
inline constexpr std::uint16_t kMaxAboutTextSize = 384;
inline constexpr std::uint8_t kMaxAboutListLevel = 8;
inline constexpr std::uint8_t kMaxAboutUnicodeFallback = 16;

inline constexpr char kAboutLoadCancelled[] = "Loading cancelled. Previous resources retained.";

// A text colour: automatic (the reader's choice) or red, green and blue.
struct AboutColour {
  bool automatic = true;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
  friend bool operator==(const AboutColour&, const AboutColour&) = default;
};

struct AboutTextStyle {
  std::uint16_t font = 0;
  std::uint16_t size = kDefaultAboutTextSize;  // half-points, 1 to 384
  AboutColour colour;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  friend bool operator==(const AboutTextStyle&, const AboutTextStyle&) = default;
};

struct AboutRun {
  std::string text;  // UTF-8
  AboutTextStyle style;
  friend bool operator==(const AboutRun&, const AboutRun&) = default;
};

enum class AboutAlignment : std::uint8_t { Left = 0, Centre = 1, Right = 2 };

// The layout of a paragraph as the document sets it; every length is in twips (1/1440 inch).
struct AboutParagraphFormat {
  AboutAlignment alignment = AboutAlignment::Left;
  std::int32_t space_before = 0;
  std::int32_t space_after = 0;
  std::int32_t left_indent = 0;
  std::int32_t right_indent = 0;
  std::int32_t first_line_indent = 0;
  std::vector<std::int32_t> tab_stops;  // ascending, distinct, not negative; at most 32
  bool in_list = false;
  std::uint16_t list_id = 0;  // 0: not in a list
  std::uint8_t list_level = 0;
  friend bool operator==(const AboutParagraphFormat&, const AboutParagraphFormat&) = default;
};

struct AboutParagraph {
  std::string text;  // without the break
  std::vector<AboutRun> runs;
  std::size_t prefix_bytes = 0;  // the leading bytes of `text` that are the list prefix
  AboutParagraphFormat format;
  AboutTextStyle mark_style;  // the style of the paragraph's end
  friend bool operator==(const AboutParagraph&, const AboutParagraph&) = default;
};

struct AboutFont {
  std::uint16_t index = 0;
  std::string name;         // 1 to 256 bytes, trimmed
  std::uint8_t family = 0;  // 0 nil, 1 roman, 2 swiss, 3 modern, 4 script, 5 decor, 6 tech, 7 bidi
  std::uint8_t charset = 0;
  friend bool operator==(const AboutFont&, const AboutFont&) = default;
};

struct AboutDocument {
  std::vector<AboutFont> fonts;  // in file order
  std::string text;              // all visible text; paragraph breaks are line feeds
  std::vector<AboutParagraph> paragraphs = std::vector<AboutParagraph>(1);
  std::int32_t default_tab_twips = kDefaultAboutTabTwips;
  std::uint16_t default_font = 0;
  friend bool operator==(const AboutDocument&, const AboutDocument&) = default;
};

// One entry of the document's colour table: `defined` is false for an automatic entry.
struct AboutColourEntry {
  bool defined = false;
  std::uint8_t red = 0;
  std::uint8_t green = 0;
  std::uint8_t blue = 0;
};

// The formatting in force where a character is added.
struct AboutFormattingState {
  std::uint16_t font = 0;
  std::uint16_t size = kDefaultAboutTextSize;
  std::uint16_t colour_index = 0;
  bool bold = false;
  bool italic = false;
  bool underline = false;
  AboutParagraphFormat format;
  bool list_prefix = false;  // the characters are list-number text
};

// The character of a code-page byte (Windows-1252); byte 0 and the five undefined bytes are refused.
[[nodiscard]] std::expected<char32_t, base::TextError> decode_about_byte(std::uint8_t byte);

// The style of `state` with its colour index resolved against `colours`.
[[nodiscard]] std::expected<AboutTextStyle, base::TextError> resolve_about_style(
    const AboutFormattingState& state, const std::vector<AboutColourEntry>& colours);

// Adds one visible character to the open (last) paragraph; a line feed closes it and opens the next.
[[nodiscard]] std::expected<void, base::TextError> append_about_character(
    AboutDocument& document, char32_t character, const AboutFormattingState& state,
    const std::vector<AboutColourEntry>& colours);

// The document of `bytes`; a pure function of them apart from reading `cancel` before every token.
[[nodiscard]] std::expected<AboutDocument, base::TextError> build_about_document(
    base::Bytes bytes, const std::atomic<bool>& cancel);

// Reads "Data/About.rtf" of the game-data folder (at most 64 KiB) and builds its document.
[[nodiscard]] std::expected<AboutDocument, base::TextError> read_about_document(
    const assets::AssetStore& store, const std::atomic<bool>& cancel);

// Whether a paragraph's mark style or any run names a font index that `fonts` lacks.
[[nodiscard]] bool any_unlisted_about_font(const std::vector<AboutParagraph>& paragraphs,
                                           const std::vector<AboutFont>& fonts);

}  // namespace zk::about_document
