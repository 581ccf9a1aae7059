// The option scheme's summary rows: the labels and value texts of the 32 option words, and the
// row sequence with its change marks.
#include "zk/joiner_view/option_summary.h"

#include <fmt/format.h>

#include <algorithm>
#include <array>

#include "zk/formats/option_scheme.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/scheme_editor/option_choice.h"

namespace zk::joiner_view {
namespace {

constexpr std::array<std::string_view, formats::kOptionWordCount> kLabels{
    "Round time",
    "Turn time",
    "Tumbet retreat",
    "Rope retreat",
    "Mine count",
    "Mine delay",
    "Dud mines",
    "Wind strength",
    "Friction selection",
    "Replay threshold (word9)",
    "Replay threshold (word10)",
    "Auto replay",
    "Fall damage",
    "Additional shots",
    "Hide time",
    "Water rise per request",
    "Energy reduction",
    "Border",
    "Girder restrict",
    "Tumbet selection index",
    "Disable extended editing in Chat box",
    "Between-turn pause",
    "Stockpiling",
    "Crate setting (word23)",
    "First-aid setting (word24)",
    "First-aid setting (word25)",
    "Booby traps",
    "Secret weapons",
    "Initial tumbet health",
    "Artillery",
    "Turn off user selection",
    "Initial hazards (0 Mines,1 OilDrums)",
};

constexpr std::array<std::uint64_t, formats::kOptionWordCount> kWords{
    0,  1,  2,  3,  4,  5,  6,  7,  8,  9,  10, 11, 12, 13, 14, 15,
    16, 17, 18, 19, 20, 21, 22, 23, 24, 25, 26, 27, 28, 29, 30, 31};

constexpr std::array<std::uint64_t, 12> kSwitchWords{6, 11, 14, 16, 17, 18, 20, 22, 26, 27, 29, 30};
constexpr std::uint64_t kHazardsWord = 31;
// The last value the named words name: friction 0 to 5, tumbet selection 0 to 2.
constexpr std::int32_t kLastFriction = 5;
constexpr std::int32_t kLastTumbetSelection = 2;

[[nodiscard]] std::optional<std::int32_t> word_at(base::Bytes image, std::uint64_t word) {
  if (word >= formats::kOptionWordCount) return std::nullopt;
  const std::size_t offset = formats::kOptionSignatureBytes + 4 * static_cast<std::size_t>(word);
  if (image.size() < offset + 4) return std::nullopt;
  const std::uint32_t value = std::uint32_t{image[offset]} | std::uint32_t{image[offset + 1]} << 8 |
                              std::uint32_t{image[offset + 2]} << 16 | std::uint32_t{image[offset + 3]} << 24;
  return static_cast<std::int32_t>(value);
}

}  // namespace

std::optional<base::Bytes> readable_option_image(base::Bytes file) {
  if (file.size() != formats::kOptionShortBytes && file.size() != formats::kOptionFullBytes)
    return std::nullopt;
  if (!std::ranges::equal(
          file.first(formats::kOptionSignatureBytes), formats::kOptionSignature,
          [](std::uint8_t byte, char letter) { return byte == static_cast<std::uint8_t>(letter); }))
    return std::nullopt;
  return file;
}

std::optional<base::Bytes> readable_option_image(const network_lobby::NetworkSetup& setup) {
  if (!setup.options_file) return std::nullopt;
  return readable_option_image(base::Bytes(*setup.options_file));
}

std::string_view option_summary_label(std::uint64_t word) {
  return word < kLabels.size() ? kLabels[static_cast<std::size_t>(word)] : std::string_view{};
}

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
    return fmt::format("{} (custom)", v);
  }
  if (std::ranges::find(kSwitchWords, word) != kSwitchWords.end()) {
    if (v == 0) return std::string("Off");
    if (v == 1) return std::string("On");
  }
  return fmt::format("{}", v);
}

std::optional<HostSetupRow> next_option_summary_row(OptionSummaryRows& rows) {
  while (rows.next < rows.words.size()) {
    const std::uint64_t word = rows.words[rows.next++];
    std::optional<std::string> value = option_word_text(rows.shown, word);
    if (!value) continue;
    HostSetupRow row{std::string(option_summary_label(word)), std::move(*value), false};
    if (rows.previous.kind != PreviousOptionScheme::Kind::None) {
      const std::optional<std::string> before = rows.previous.kind == PreviousOptionScheme::Kind::Image
                                                    ? option_word_text(rows.previous.image, word)
                                                    : std::nullopt;
      row.changed = !before || *before != row.value;
    }
    return row;
  }
  return std::nullopt;
}

std::span<const std::uint64_t> option_summary_words() {
  return kWords;
}

}  // namespace zk::joiner_view
