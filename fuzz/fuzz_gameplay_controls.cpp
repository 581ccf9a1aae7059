// The gameplay controls record on arbitrary bytes: the reader refuses a file with a sentence or gives
// bindings without conflicts, whose saved text reads back to the same bindings and is saved again
// unchanged (an older version's file is migrated on the way).
#include <string>

#include "fuzz_seeds.h"
#include "zk/controller_input/gameplay_controls.h"
#include "zk/ui/input.h"

namespace {

std::span<const std::uint8_t> bytes_of(const std::string& text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::controller_input;
  const auto controls = read_gameplay_controls(std::span<const std::uint8_t>(data, size));
  if (!controls) {
    require(!controls.error().message().empty());
    return 0;
  }
  require(controls->classic <= 1);
  const std::string text = write_gameplay_controls(*controls);
  require(text.size() <= kControlsFileLimit);
  const auto again = read_gameplay_controls(bytes_of(text));
  require(again.has_value() && *again == *controls);
  require(write_gameplay_controls(*again) == text);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::controller_input;
  std::vector<std::string> texts = {write_gameplay_controls(modern_preset()),
                                    write_gameplay_controls(classic_preset())};
  GameplayControls edited = modern_preset();
  static_cast<void>(assign_second_key(edited, 0, 40));
  texts.push_back(write_gameplay_controls(edited));
  // A version-1 file: twelve control lines of key, mouse button and controller button.
  std::string v1 = "zk-gameplay-controls\nversion=1\n";
  const GameplayControls base = reading_base();
  for (std::size_t i = 0; i < 12; ++i) {
    v1 += std::string(zk::ui::key_name(static_cast<zk::ui::Key>(base.key[i]))) + ",None," +
          std::string(controller_button_name(base.pad[i])) + "\n";
  }
  texts.push_back(v1);
  std::vector<std::vector<std::uint8_t>> seeds;
  for (const std::string& t : texts) seeds.emplace_back(t.begin(), t.end());
  return seeds;
}
