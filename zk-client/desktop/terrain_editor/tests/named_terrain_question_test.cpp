// The named terrain question's text: the template's "%s" and "%%", the templates that give way to the
// built-in question, and the cuts that keep the text within the dialog's bounds.

#include "zk/terrain_editor/named_terrain_question.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "zk/base/utf8.h"

namespace zk::terrain_editor {
namespace {

TEST(NamedTerrainQuestion, TemplateOrBuiltInQuestion) {
  struct Case {
    NamedTerrainQuestion question;
    std::optional<std::string> question_template;
    std::string name;
    std::string shown;
  };
  const std::string replace_builtin = "Replace saved terrain \u201CIsland 2\u201D?";
  const std::string delete_builtin = "Delete saved terrain \u201CIsland 2\u201D?";
  const Case cases[] = {
      {NamedTerrainQuestion::Replace, std::nullopt, "Island 2", replace_builtin},
      {NamedTerrainQuestion::Delete, std::nullopt, "Island 2", delete_builtin},
      {NamedTerrainQuestion::Delete, "Really delete %s now?", "Island 2", "Really delete Island 2 now?"},
      {NamedTerrainQuestion::Replace, "%s", "island 2", "island 2"},
      {NamedTerrainQuestion::Delete, "100%% sure about %s?", "Island 2", "100% sure about Island 2?"},
      {NamedTerrainQuestion::Delete, "Delete it?", "Island 2", "Delete it?"},
      {NamedTerrainQuestion::Delete, "", "Island 2", ""},
      {NamedTerrainQuestion::Delete, "Delete %d?", "Island 2", delete_builtin},
      {NamedTerrainQuestion::Replace, "Replace %s?%", "Island 2", replace_builtin},
      {NamedTerrainQuestion::Delete, "%", "Island 2", delete_builtin},
      {NamedTerrainQuestion::Delete, "%s or %s?", "Island 2", delete_builtin},
      {NamedTerrainQuestion::Delete, "%S?", "Island 2", delete_builtin},
      {NamedTerrainQuestion::Delete, "%%s", "Island 2", "%s"},
      // A name holding "%s" is placed as it stands, never read as a template.
      {NamedTerrainQuestion::Delete, "Delete %s?", "%s%d%", "Delete %s%d%?"},
  };
  for (const Case& c : cases) {
    EXPECT_EQ(named_terrain_question_text(c.question, c.question_template, c.name), c.shown)
        << c.question_template.value_or("(none)");
  }
}

TEST(NamedTerrainQuestion, TemplateAndNameAreCutAtCharacters) {
  // "é" is two bytes: a cut that would split it stops before it.
  EXPECT_EQ(cut_at_character("ab\xC3\xA9", 3), "ab");
  EXPECT_EQ(cut_at_character("ab\xC3\xA9", 4), "ab\xC3\xA9");
  EXPECT_EQ(cut_at_character("\xE2\x82\xAC", 2), "");
  EXPECT_EQ(cut_at_character("", 0), "");

  const std::string long_name(40, 'N');
  EXPECT_EQ(builtin_named_terrain_question(NamedTerrainQuestion::Delete, long_name),
            "Delete saved terrain \u201C" + std::string(kQuestionNameLimit, 'N') + "\u201D?");
  std::string long_template(kQuestionTemplateLimit - 2, 'x');
  long_template += "%s tail";
  const std::optional<std::string> filled = fill_named_terrain_question(long_template, "Island");
  ASSERT_TRUE(filled.has_value());
  EXPECT_EQ(*filled, std::string(kQuestionTemplateLimit - 2, 'x') + "Island");
  // A template cut between "%" and its letter ends in a single "%" and gives way.
  std::string split(kQuestionTemplateLimit - 1, 'x');
  split += "%s";
  EXPECT_FALSE(fill_named_terrain_question(split, "Island").has_value());
  const std::string wide = std::string(kQuestionTemplateLimit - 1, 'x') + "\xC3\xA9";
  const std::optional<std::string> cut = fill_named_terrain_question(wide, "Island");
  ASSERT_TRUE(cut.has_value());
  EXPECT_TRUE(base::is_utf8(*cut));
  EXPECT_LE(cut->size(), kQuestionTextLimit);
}

}  // namespace
}  // namespace zk::terrain_editor
