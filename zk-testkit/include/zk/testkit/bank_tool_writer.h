// Test-only writer of the earlier game's sound-bank tool as the original-style bank editor reads it:
// a PE32 image whose resources are string-table blocks in the given languages, bitmap 130 and the
// dialog templates the editor looks up. Nothing real is ever read; tests patch the written bytes or
// change the description given to the writer to build the inputs the reader must refuse.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <utility>
#include <vector>

#include "zk/testkit/dialog_template_writer.h"
#include "zk/testkit/frontend_writer.h"

namespace zk::testkit {

struct BankToolDialog {
  std::uint16_t id = 0;
  std::uint16_t language = 1024;
  DialogTemplateSpec spec{};
};

struct BankToolSpec {
  // One string-table block, number 1 (ids 0 to 15, "<language> string <id>"), in each language,
  // ascending as a resource tree keeps them.
  std::vector<std::uint16_t> string_languages{2057};
  // Bitmap 130 in language 2057; none when absent.
  std::optional<DibSpec> background{};
  std::vector<BankToolDialog> dialogs{};
};

// A small dialog template of the bank tool: the caption "Dialog <id>" and two controls, ids 1001 and
// 1002, whose titles name them.
[[nodiscard]] DialogTemplateSpec bank_tool_dialog_spec(std::uint16_t id);

// A 4-bit background of `width` × `height` whose pixel (x, y) is palette entry (x + y) mod 16, with a
// 16-colour palette (colours used 0) of entry i = (16 i, 255 − 16 i, i), rows stored from the bottom.
[[nodiscard]] DibSpec bank_tool_background_spec(std::int32_t width, std::int32_t height);

// The usual tool: strings in 2057 and 1031, a 4 × 3 background, dialogs 100, 102, 131 and 144 in 1024
// and 30721 in 1033.
[[nodiscard]] BankToolSpec sample_bank_tool_spec();

[[nodiscard]] FrontendExe write_bank_tool(const BankToolSpec& spec);

}  // namespace zk::testkit
