// The option scheme's summary rows: the value texts of the 32 option words under the labels the
// scheme editor shows, and the row sequence with its change marks.
#include "zk/joiner_view/option_summary.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "zk/formats/option_scheme.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/network_lobby/setup_summary.h"
#include "zk/scheme_editor/option_choice.h"

namespace zk::joiner_view {
namespace {

// Fixes the order of the summary rows; option_summary_words hands out a span over this static
// array.
constexpr std::array<std::uint64_t, formats::kOptionWordCount> kWords{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

// Words shown as Off for 0 and On for 1; another value in them is printed as a number.
constexpr std::array<std::uint64_t, 12> kSwitchWords{6, 11, 14, 16, 17, 18, 20, 22, 26, 27, 29, 30};
constexpr std::uint64_t kHazardsWord = 31;
// The last value the named words name: friction 0 to 5, tumbet selection 0 to 2.
constexpr std::int32_t kLastFriction = 5;
constexpr std::int32_t kLastTumbetSelection = 2;

// Word `word` of the image when the image holds it: a 131-byte image has no word 31, so its summary
// lists words 0 to 30 only.
[[nodiscard]] std::optional<std::int32_t> word_at(base::Bytes image, std::uint64_t word) {
  if (word == kHazardsWord && image.size() < formats::kOptionFullBytes) return std::nullopt;
  return formats::option_word(image, static_cast<std::size_t>(word));
}

}  // namespace

// Gives back the same bytes once they pass the check, so a present result can be read word by
// word.
std::optional<base::Bytes> readable_option_image(base::Bytes file) {
  if (!formats::check_option_scheme_bytes(file)) return std::nullopt;
  return file;
}

std::optional<base::Bytes> readable_option_image(const network_lobby::NetworkSetup& setup) {
  const std::optional<formats::OptionSchemeView> scheme = network_lobby::setup_option_scheme(setup);
  if (!scheme) return std::nullopt;
  return scheme->bytes();
}

// A word past the last one gives an empty label instead of reaching the label lookup with a bad
// index.
std::string_view option_summary_label(std::uint64_t word) {
  return word < formats::kOptionWordCount ? formats::option_word_label(static_cast<std::size_t>(word))
                                          : std::string_view{};
}

// Gives nullopt both without an image and when the image does not hold the word;
// next_option_summary_row leaves such words out.
std::optional<std::string> option_word_text(std::optional<base::Bytes> image, std::uint64_t word) {
  if (!image) return std::nullopt;
  const std::optional<std::int32_t> value = word_at(*image, word);
  if (!value) return std::nullopt;
  const std::int32_t v = *value;
  if (word == scheme_editor::kFrictionWord)
    return scheme_editor::option_value_text({.word = word, .value = v, .min = 0, .max = kLastFriction});
  if (word == scheme_editor::kTumbetSelectionWord)
    return scheme_editor::option_value_text(
        {.word = word, .value = v, .min = 0, .max = kLastTumbetSelection});
  if (word == kHazardsWord) {
    if (v == 0) return std::string("Mines");
    if (v == 1) return std::string("Oil drums");
    // An unnamed value keeps its number, so 5 reads "5 (custom)".
    return fmt::format("{} (custom)", v);
  }
  // A switch word holding, say, 2 matches neither test and falls through to the plain number.
  if (std::ranges::find(kSwitchWords, word) != kSwitchWords.end()) {
    if (v == 0) return std::string("Off");
    if (v == 1) return std::string("On");
  }
  return fmt::format("{}", v);
}

// Each call continues from the position kept in rows, so the same object must be passed until
// nullopt ends the sequence.
std::optional<HostSetupRow> next_option_summary_row(OptionSummaryRows& rows) {
  while (rows.next < rows.words.size()) {
    // The position moves on before the word is examined, so a skipped word cannot stall the loop.
    const std::uint64_t word = rows.words[rows.next++];
    std::optional<std::string> value = option_word_text(rows.shown, word);
    if (!value) continue;
    HostSetupRow row{std::string(option_summary_label(word)), std::move(*value), false};
    if (rows.previous.kind != PreviousOptionScheme::Kind::None) {
      const std::optional<std::string> before = rows.previous.kind == PreviousOptionScheme::Kind::Image
                                                    ? option_word_text(rows.previous.image, word)
                                                    : std::nullopt;
      // Texts are compared rather than raw words. A word missing from the previous image counts as
      // changed: if the old image had 131 bytes and the new one holds word 31, the hazards row is
      // marked.
      row.changed = !before || *before != row.value;
    }
    return row;
  }
  return std::nullopt;
}

// The span refers to static storage, so callers may keep it.
std::span<const std::uint64_t> option_summary_words() {
  return kWords;
}

}  // namespace zk::joiner_view
