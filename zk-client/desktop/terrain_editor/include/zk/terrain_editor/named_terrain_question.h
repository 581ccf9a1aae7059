// The question asked before a saved named terrain is replaced or deleted. The game data may give the
// question's text as a template: its one "%s" shows the name and "%%" shows one "%"; any other use of
// "%" (a "%d", a "%" that ends the text, a second "%s") makes the template unusable and the built-in
// question stands in its place. The name is placed by our own substitution, never by a formatting
// call, and the template and the name are cut to the dialog's bounds first.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

namespace zk::terrain_editor {

// At most this many bytes of a template and of a name are shown, cut at a character boundary.
inline constexpr std::size_t kQuestionTemplateLimit = 512;
inline constexpr std::size_t kQuestionNameLimit = 32;
// No question text is longer: a whole template with the whole name in place of its "%s".
inline constexpr std::size_t kQuestionTextLimit = kQuestionTemplateLimit + kQuestionNameLimit;

enum class NamedTerrainQuestion : std::uint8_t { Replace = 0, Delete = 1 };

// The longest prefix of `text` of at most `limit` bytes that does not end inside a UTF-8 sequence.
[[nodiscard]] std::string_view cut_at_character(std::string_view text, std::size_t limit) noexcept;

// "Replace saved terrain “{name}”?" or "Delete saved terrain “{name}”?".
[[nodiscard]] std::string builtin_named_terrain_question(NamedTerrainQuestion question,
                                                         std::string_view name);

// The template with the name in its place; none when the template is unusable.
[[nodiscard]] std::optional<std::string> fill_named_terrain_question(std::string_view question_template,
                                                                     std::string_view name);

// The question's text: the game data's template when there is a usable one, else the built-in text.
[[nodiscard]] std::string named_terrain_question_text(NamedTerrainQuestion question,
                                                      const std::optional<std::string>& question_template,
                                                      std::string_view name);

}  // namespace zk::terrain_editor
