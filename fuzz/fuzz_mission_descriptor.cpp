// Mission descriptors: any text is refused cleanly or read into its 16 values.
#include "fuzz_seeds.h"
#include "zk/formats/mission_lev.h"
#include "zk/testkit/mission_writer.h"

// Nothing is compared here; a failure shows only as a crash or a sanitizer report, so the
// refusal's message is built too.
extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const auto descriptor = zk::formats::parse_mission_option_text(zk::base::Bytes(data, size));
  if (!descriptor) (void)descriptor.error().message();
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::array<std::uint32_t, 16> values{};
  for (std::size_t i = 0; i < values.size(); ++i) values[i] = static_cast<std::uint32_t>(i * 7);
  std::string text = zk::testkit::mission_descriptor_text(values);
  std::string commented = "*/ rules /*\n" + text;
  // Index 2 holds 2 * 7 = 14, and the text replaced is exactly 13 characters. If the writer
  // spelled it differently, find would give npos and replace would throw.
  commented.replace(commented.find("mine_count=14"), 13, "mine_count= 4 *\\ mines \\*");
  return {std::vector<std::uint8_t>(text.begin(), text.end()),
          std::vector<std::uint8_t>(commented.begin(), commented.end())};
}
