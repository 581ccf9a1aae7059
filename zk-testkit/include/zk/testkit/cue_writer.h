// Writer of cue metadata lists: the count, the records with their object tags and class name, and
// the four-byte trailer.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <vector>

namespace zk::testkit {

struct CueContent {
  std::string name;
  std::string wav_filename;
  std::string description;
};

// Texts longer than 254 bytes are not representable and are refused with std::length_error.
[[nodiscard]] std::vector<std::uint8_t> write_cue_list(std::span<const CueContent> cues,
                                                       std::uint32_t trailer = 0);

}  // namespace zk::testkit
