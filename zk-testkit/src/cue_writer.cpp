// Cue metadata list writer.
#include "zk/testkit/cue_writer.h"

#include <stdexcept>

#include "zk/base/bytes.h"

namespace zk::testkit {
namespace {

void put_text(zk::base::ByteWriter& out, const std::string& text) {
  // The length goes out as one byte, and a text of exactly 255 bytes is refused too, so 0xFF never
  // appears as a length.
  if (text.size() > 254) throw std::length_error("cue text longer than 254 bytes");
  out.u8(static_cast<std::uint8_t>(text.size())).text(text);
}

}  // namespace

std::vector<std::uint8_t> write_cue_list(std::span<const CueContent> cues, std::uint32_t trailer) {
  zk::base::ByteWriter out;
  out.u16_le(static_cast<std::uint16_t>(cues.size()));
  for (std::size_t i = 0; i < cues.size(); ++i) {
    // Only the first cue spells out the class, with 6 as the length of "Sample"; each later cue
    // has the one word 0x8001 instead.
    if (i == 0) {
      out.u16_le(0xFFFF).u16_le(1).u16_le(6).text("Sample");
    } else {
      out.u16_le(0x8001);
    }
    put_text(out, cues[i].name);
    put_text(out, cues[i].wav_filename);
    put_text(out, cues[i].description);
  }
  out.u32_le(trailer);
  return std::move(out).take();
}

}  // namespace zk::testkit
