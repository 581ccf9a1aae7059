// Cue metadata lists on arbitrary bytes: an accepted list has at most 256 entries whose texts lie
// inside the input and whose WAV file names pass their rules.
#include <cstdlib>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/cue_list.h"
#include "zk/testkit/cue_writer.h"

namespace {

bool inside(std::string_view text, const std::uint8_t* data, std::size_t size) {
  const auto* begin = reinterpret_cast<const char*>(data);
  return text.empty() || (text.data() >= begin && text.data() + text.size() <= begin + size);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  auto parsed = parse_bank_names(zk::base::Bytes(data, size));
  if (!parsed) {
    (void)parsed.error().message();
    return 0;
  }
  require(parsed->entries.size() <= kMaxCueCount);
  for (const CueMetadataEntry& entry : parsed->entries) {
    require(inside(entry.name, data, size) && inside(entry.wav_filename, data, size) &&
            inside(entry.description, data, size));
    require(is_valid_cue_wav_filename(entry.wav_filename));
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::testkit::CueContent;
  const std::vector<CueContent> cues = {{"Hello", "HELLO.WAV", "greeting"}, {"Bye", "bye.wav", ""}};
  const std::vector<CueContent> device = {{"x", "CON.wav", ""}};
  return {zk::testkit::write_cue_list(cues), zk::testkit::write_cue_list(device), {0, 0, 1, 2, 3, 4}};
}
