// The named terrain question's text over any template and name: the first byte chooses the question
// and whether the game data gave a template; the bytes up to the first zero byte are the template, the
// rest the name. The text never exceeds its bound, is the built-in question whenever the template is
// unusable, is the cut template itself when it holds no "%", and is well-formed UTF-8 whenever the
// template and the name are.

#include <algorithm>
#include <optional>
#include <string>
#include <string_view>

#include "fuzz_seeds.h"
#include "zk/base/utf8.h"
#include "zk/terrain_editor/named_terrain_question.h"

using namespace zk::terrain_editor;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size == 0) return 0;
  const auto question = (data[0] & 1U) != 0 ? NamedTerrainQuestion::Delete : NamedTerrainQuestion::Replace;
  const bool with_template = (data[0] & 2U) != 0;
  const std::string_view rest(reinterpret_cast<const char*>(data + 1), size - 1);
  const std::size_t split = std::min(rest.find('\0'), rest.size());
  const std::string_view template_text = rest.substr(0, split);
  const std::string_view name = split < rest.size() ? rest.substr(split + 1) : std::string_view();
  const std::optional<std::string> question_template =
      with_template ? std::optional<std::string>(template_text) : std::nullopt;

  const std::string shown = named_terrain_question_text(question, question_template, name);
  require(shown.size() <= kQuestionTextLimit);
  const std::optional<std::string> filled =
      with_template ? fill_named_terrain_question(template_text, name) : std::nullopt;
  if (!filled) require(shown == builtin_named_terrain_question(question, name));
  const std::string_view cut_template = cut_at_character(template_text, kQuestionTemplateLimit);
  if (with_template && cut_template.find('%') == std::string_view::npos) require(shown == cut_template);
  if (zk::base::is_utf8(template_text) && zk::base::is_utf8(name)) require(zk::base::is_utf8(shown));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  const auto seed = [](std::uint8_t flags, std::string_view question_template, std::string_view name) {
    std::vector<std::uint8_t> bytes{flags};
    bytes.insert(bytes.end(), question_template.begin(), question_template.end());
    bytes.push_back(0);
    bytes.insert(bytes.end(), name.begin(), name.end());
    return bytes;
  };
  return {
      seed(0, "", "Island 2"),
      seed(1, "", "Island 2"),
      seed(3, "Delete saved terrain \xE2\x80\x9C%s\xE2\x80\x9D?", "Island 2"),
      seed(2, "Replace %s? 100%%", "island 2"),
      seed(3, "Delete %d?", "Island 2"),
      seed(3, "Delete %s and %s?", "Island 2"),
      seed(2, "Ends in %", "Island 2"),
      seed(3, "\xC3\xA9t\xC3\xA9 %s", "%s%%"),
  };
}
