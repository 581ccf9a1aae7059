// The character services of the About document: a code-page byte to its character, and one visible
// character added to the open paragraph under the formatting in force, which keeps the document's
// plain text, its paragraphs and their runs in step.
#include <string>

#include "about_utf8.h"
#include "zk/about_document/about_document.h"
#include "zk/base/windows_1252.h"

namespace zk::about_document {

std::expected<char32_t, base::TextError> decode_about_byte(std::uint8_t byte) {
  const auto character = byte == 0 ? std::nullopt : base::windows_1252_char(byte);
  if (!character) return std::unexpected(base::TextError("Undefined Windows-1252 About character."));
  return *character;
}

std::expected<AboutTextStyle, base::TextError> resolve_about_style(
    const AboutFormattingState& state, const std::vector<AboutColourEntry>& colours) {
  AboutTextStyle style;
  style.font = state.font;
  style.size = state.size;
  style.bold = state.bold;
  style.italic = state.italic;
  style.underline = state.underline;
  if (state.colour_index < colours.size()) {
    const AboutColourEntry& entry = colours[state.colour_index];
    if (entry.defined) style.colour = AboutColour{false, entry.red, entry.green, entry.blue};
  } else if (state.colour_index != 0) {
    return std::unexpected(base::TextError("About document refers to an unavailable text colour."));
  }
  return style;
}

std::expected<void, base::TextError> append_about_character(AboutDocument& document, char32_t character,
                                                            const AboutFormattingState& state,
                                                            const std::vector<AboutColourEntry>& colours) {
  char encoded[4];
  const std::size_t length = encode_about_utf8(character, encoded);
  if (document.text.size() + length > kMaxAboutTextBytes)
    return std::unexpected(base::TextError("Decoded About text exceeds its bound."));
  auto style = resolve_about_style(state, colours);
  if (!style) return std::unexpected(std::move(style).error());
  // The reader opens the first paragraph before any text, so there is always an open one.
  AboutParagraph* open = &document.paragraphs.back();
  if (character == U'\n') {
    if (document.paragraphs.size() >= kMaxAboutParagraphs)
      return std::unexpected(base::TextError("About document has too many paragraphs."));
    document.text.append(encoded, length);
    open->mark_style = *style;
    open->format = state.format;
    AboutParagraph next;
    next.format = state.format;
    next.mark_style = *style;
    document.paragraphs.push_back(std::move(next));
    return {};
  }
  if (state.list_prefix && open->prefix_bytes != open->text.size())
    return std::unexpected(base::TextError("About list prefix must precede paragraph text."));
  document.text.append(encoded, length);
  open->mark_style = *style;
  open->format = state.format;
  if (state.list_prefix) open->prefix_bytes += length;
  open->text.append(encoded, length);
  if (open->runs.empty() || open->runs.back().style != *style) open->runs.push_back(AboutRun{{}, *style});
  open->runs.back().text.append(encoded, length);
  return {};
}

}  // namespace zk::about_document
