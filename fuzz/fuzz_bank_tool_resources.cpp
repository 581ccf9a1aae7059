// The sound-bank tool's resources on arbitrary bytes, with and without a chosen language: the reader
// never crashes, an accepted tool keeps its bounds (the background within 1024 on each side with
// exactly its RGBA bytes, only the five dialog ids the editor looks up), and the captions are present
// only for a chosen language.
#include <cstdint>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/bank_frontend/bank_tool_resources.h"
#include "zk/testkit/bank_tool_writer.h"

namespace {

void check(zk::base::Bytes bytes, zk::bank_frontend::BankToolLanguage language) {
  using namespace zk::bank_frontend;
  const auto resources = read_bank_tool_resources(bytes, language);
  if (!resources) return;
  require(bytes.size() <= kMaxBankToolBytes);
  require(language.chosen || !resources->captions.has_value());
  if (resources->background) {
    const BankToolBackground& background = *resources->background;
    require(background.width >= 1 && background.width <= kMaxBankToolBackgroundSide);
    require(background.height >= 1 && background.height <= kMaxBankToolBackgroundSide);
    require(background.rgba.size() == std::size_t{background.width} * background.height * 4);
  }
  for (const auto& [id, dialog] : resources->dialogs) {
    bool known = false;
    for (const std::uint16_t listed : kBankToolDialogs) known = known || listed == id;
    require(known);
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes bytes(data, size);
  check(bytes, {});
  check(bytes, {.chosen = true, .language = 1031});
  check(bytes, {.chosen = true, .language = 2057});
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(write_bank_tool(sample_bank_tool_spec()).file.bytes);
  BankToolSpec eight_bit = sample_bank_tool_spec();
  eight_bit.background->bits = 8;
  eight_bit.background->width = 7;
  eight_bit.background->height = -5;
  eight_bit.background->pixels.assign(35, 3);
  seeds.push_back(write_bank_tool(eight_bit).file.bytes);
  BankToolSpec bare = sample_bank_tool_spec();
  bare.background.reset();
  bare.string_languages = {1033};
  bare.dialogs.resize(2);
  seeds.push_back(write_bank_tool(bare).file.bytes);
  return seeds;
}
