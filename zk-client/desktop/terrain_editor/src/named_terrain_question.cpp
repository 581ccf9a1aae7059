// The named terrain question's text: the template's substitution and the built-in question.

#include "zk/terrain_editor/named_terrain_question.h"

namespace zk::terrain_editor {

// The result is a view into `text`, at most `limit` bytes long. A limit that falls inside a
// multi-byte UTF-8 character drops that whole character: "aé" is 3 bytes, so a limit of 2 steps
// back from the second byte of "é" and gives "a".
std::string_view cut_at_character(std::string_view text, std::size_t limit) noexcept {
  if (text.size() <= limit) return text;
  std::size_t end = limit;
  // Step back over continuation bytes to the start of the character that would be split.
  while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0U) == 0x80U) --end;
  return text.substr(0, end);
}

std::string builtin_named_terrain_question(NamedTerrainQuestion question, std::string_view name) {
  std::string text(question == NamedTerrainQuestion::Replace ? "Replace saved terrain \u201C"
                                                             : "Delete saved terrain \u201C");
  text += cut_at_character(name, kQuestionNameLimit);
  text += "\u201D?";
  return text;
}

// Accepts "%%" for a percent sign and at most one "%s" for the name. The name is appended without
// being scanned, so a "%" inside it stays as it is.
std::optional<std::string> fill_named_terrain_question(std::string_view question_template,
                                                       std::string_view name) {
  const std::string_view shown_template = cut_at_character(question_template, kQuestionTemplateLimit);
  const std::string_view shown_name = cut_at_character(name, kQuestionNameLimit);
  std::string text;
  text.reserve(shown_template.size() + shown_name.size());
  bool name_placed = false;
  for (std::size_t i = 0; i < shown_template.size(); ++i) {
    const char c = shown_template[i];
    if (c != '%') {
      text += c;
      continue;
    }
    // A lone "%" at the end is refused, and that includes one left there when the limit cut a
    // longer template.
    if (i + 1 == shown_template.size()) return std::nullopt;
    const char next = shown_template[++i];
    if (next == '%') {
      text += '%';
    } else if (next == 's' && !name_placed) {
      text += shown_name;
      name_placed = true;
    } else {
      // A second "%s" or another letter after "%" refuses the whole template rather than showing
      // part of it. A template without "%s" passes and gives a text without the name.
      return std::nullopt;
    }
  }
  return text;
}

// A refused template is treated like an absent one: the built-in question takes its place, so the
// caller gets a text either way.
std::string named_terrain_question_text(NamedTerrainQuestion question,
                                        const std::optional<std::string>& question_template,
                                        std::string_view name) {
  if (question_template) {
    if (std::optional<std::string> filled = fill_named_terrain_question(*question_template, name))
      return *filled;
  }
  return builtin_named_terrain_question(question, name);
}

}  // namespace zk::terrain_editor
