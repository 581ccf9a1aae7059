// The host's option scheme as the joiner's Options tab lists it: one row per option word, its
// label and its value, marked when the word reads differently in the Setup the host shared before.
// The scheme comes from the host: only an image of 131 or 135 bytes with its signature is read;
// anything else counts as the game's default options.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/joiner_view/host_setup_row.h"

namespace zk::network_lobby {
struct NetworkSetup;
}

namespace zk::joiner_view {

// The image when it is one the Options tab reads: 131 bytes (words 0 to 30) or 135 (words 0 to 31)
// starting with "OPTFILE"; none otherwise.
[[nodiscard]] std::optional<base::Bytes> readable_option_image(base::Bytes file);
// The Setup's option scheme when it carries a readable one; the view borrows the Setup's bytes.
[[nodiscard]] std::optional<base::Bytes> readable_option_image(const network_lobby::NetworkSetup& setup);
std::optional<base::Bytes> readable_option_image(const network_lobby::NetworkSetup&& setup) = delete;

// The label of option word `word` (below 32).
[[nodiscard]] std::string_view option_summary_label(std::uint64_t word);

// The text of option word `word` in the image: its name for the named words (friction, tumbet
// selection and the initial hazards; "N (custom)" outside their names), "On" or "Off" for a switch
// (another value as its number), the signed number otherwise. None without an image or when the
// image does not hold the word.
[[nodiscard]] std::optional<std::string> option_word_text(std::optional<base::Bytes> image,
                                                          std::uint64_t word);

// What the host shared before: no Setup (nothing is marked), a Setup with the default options, or
// a Setup with an image.
struct PreviousOptionScheme {
  enum class Kind : std::uint8_t { None, Default, Image };
  Kind kind = Kind::None;
  base::Bytes image{};  // Image
};

// The rows of the given words in order, made one at a time by next_option_summary_row. The
// images are borrowed for the sequence's life.
struct OptionSummaryRows {
  std::span<const std::uint64_t> words;
  std::optional<base::Bytes> shown;
  PreviousOptionScheme previous;
  std::size_t next = 0;
};

// The next row: words the shown image does not hold make no row. None when the words are done.
[[nodiscard]] std::optional<HostSetupRow> next_option_summary_row(OptionSummaryRows& rows);

// The words 0 to 31 in order, as the Options tab lists them.
[[nodiscard]] std::span<const std::uint64_t> option_summary_words();

}  // namespace zk::joiner_view
