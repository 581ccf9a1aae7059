// Executables on arbitrary bytes: a parsed PE32 image maps only file bytes, virtual reads stay inside
// one section, and the caption reader either refuses with a sentence or gives captions within every
// bound, whose selections and status formats then format without failing.
#include <cstdlib>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/pe32.h"
#include "zk/root_captions/root_captions.h"
#include "zk/testkit/pe32_writer.h"

namespace {

using namespace zk::root_captions;

// Runs without the caption reader, so the section bounds are tested even on images that hold no
// captions. A refused image must still carry a debug text, and nothing more is checked for it.
void check_image(zk::base::Bytes input) {
  const auto image = zk::formats::parse_pe32_image(input, kCaptionImageBase);
  if (!image) {
    require(!image.error().debug_string().empty());
    return;
  }
  require(image->headers_size <= input.size() && image->image_size >= image->headers_size);
  for (const auto& section : image->sections) {
    // Widened to 64 bits before adding: in 32 bits, an offset of 0xFFFFFFF0 plus a size of 0x20
    // would wrap to 0x10 and pass the comparison.
    require(section.raw_size > 0 && std::uint64_t{section.raw_offset} + section.raw_size <= input.size());
    require(std::uint64_t{section.virtual_address} + section.raw_size <= image->image_size);
    // The first and last byte of each section, and the byte after it.
    const std::uint32_t start = image->image_base + section.virtual_address;
    // The size was required to be above zero, so `raw_size - 1` cannot wrap. A refusal is accepted
    // at all three addresses, since the byte after one section may or may not belong to another; a
    // read that succeeds may be shorter than the 129 bytes asked for, but not empty.
    for (const std::uint32_t address : {start, start + section.raw_size - 1, start + section.raw_size}) {
      const auto read = zk::formats::read_pe32_virtual(*image, address, 129);
      if (read) require(!read->empty() && read->size() <= 129 && inside(*read, input));
    }
  }
}

void check_captions(const OriginalCaptions& captions) {
  for (std::size_t k = 0; k < kCaptionTableCount; ++k) {
    require(captions.caption_tables[k].size() == caption_table_size(k));
    for (const std::string& text : captions.caption_tables[k]) require(text.size() <= kMaxCaptionBytes);
  }
  require(captions.status_name.size() <= kMaxStatusNameBytes);
  for (const std::string& name : captions.status_weapon_names) require(name.size() <= kMaxStatusNameBytes);
  for (const std::string& text : captions.status_texts) require(text.size() <= kMaxStatusTextBytes);

  const std::optional<OriginalCaptions> held = captions;
  const std::string name(kMaxCaptionNameBytes, 'n');
  for (std::uint32_t kind = 0; kind <= 7; ++kind) {
    // Kind 5 tries every count from 0 to 16, which takes in both refused ends; the other kinds try
    // only 0 and 16, where neither may be refused.
    for (std::uint32_t kills = 0; kills <= 16; kills += (kind == 5 ? 1 : 16)) {
      for (const std::uint8_t variant : {std::uint8_t{0}, std::uint8_t{7}, std::uint8_t{255}}) {
        const auto caption = select_root_caption(held, kind, kills, variant, name);
        const bool kill_count_refused = kind == 5 && (kills < 1 || kills > 15);
        require(caption.has_value() != kill_count_refused);
        // The outer value says the selection succeeded, the inner one that there is a caption to
        // show. The bound leaves room for one whole name on top of the longest caption.
        if (caption) require(caption->has_value() && (*caption)->size() <= kMaxCaptionBytes + name.size());
      }
    }
  }
  // Every format read from the executable takes the arguments of its contract.
  for (std::size_t i = 0; i < kStatusFormatCount; ++i) {
    std::vector<StatusCaptionArgument> arguments;
    // The contract gives one letter per argument, in order: "sd" would build "text" and then -7.
    for (const char letter : status_format_contract(i)) {
      if (letter == 's')
        arguments.emplace_back(std::string_view("text"));
      else
        arguments.emplace_back(std::int32_t{-7});
    }
    std::string out;
    const auto formatted = format_actor_status_caption(captions.status_formats[i], arguments, out);
    // Only an empty format may fail here.
    require(formatted.has_value() || captions.status_formats[i].empty());
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  check_image(input);
  const auto captions = parse_original_captions(input);
  if (!captions) {
    require(!captions.error().message().empty());
    return 0;
  }
  // Captions imply a readable image at the same base. The reverse is not required: an image may
  // parse while its captions are refused.
  require(zk::formats::parse_pe32_image(input, kCaptionImageBase).has_value());
  check_captions(*captions);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(write_caption_image(sample_caption_image_spec()).bytes);
  CaptionImageSpec names = sample_caption_image_spec();
  names.tables[20][0] = "%s%%";
  names.tables[0][0] = std::string(128, 'c');
  names.status_name = std::string(32, 's');
  seeds.push_back(write_caption_image(names).bytes);
  CaptionImageSpec broken = sample_caption_image_spec();
  broken.status_formats[0] = "%d";
  seeds.push_back(write_caption_image(broken).bytes);
  Pe32Spec plain;
  plain.sections = {{".text", 0x1000, std::vector<std::uint8_t>(64, 0x41), {}, {}},
                    {".data", 0x2000, std::vector<std::uint8_t>(16, 0), {}, {}}};
  seeds.push_back(write_pe32(plain).bytes);
  auto cut = write_pe32(plain).bytes;
  // The header fields stay as written, so they describe more bytes than the 300 that remain.
  cut.resize(300);
  seeds.push_back(cut);
  return seeds;
}
