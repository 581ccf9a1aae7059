// DIR archives on arbitrary bytes: a parsed archive's views lie inside the input, every entry is
// found again by its name (also written in capitals), every payload can be read to its end, the
// owned form agrees with the view, and a refusal always has a message.
#include <cstdlib>
#include <memory>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/base/windows_1252.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/owned_dir_archive.h"
#include "zk/testkit/dir_writer.h"

namespace {

// Reinterprets the characters in place without a copy, so the result is valid just as long as the
// text behind it.
zk::base::Bytes bytes_of(std::string_view text) {
  return {reinterpret_cast<const std::uint8_t*>(text.data()), text.size()};
}

std::string upper(std::string_view text) {
  std::string out(text);
  for (char& c : out) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return out;
}

// Runs on the borrowed archive and again on the owned one. The input must be the very buffer this
// archive's views point into; an equal copy elsewhere in memory would not do.
void check_archive(const zk::formats::DirArchive& archive, zk::base::Bytes input) {
  using namespace zk::formats;
  require(archive.index_marker() == kDirIndexMarker);
  // Comes before the sums below because they subtract 12 from this unsigned offset and would wrap
  // to a huge number if it were smaller.
  require(archive.index_offset() >= 12 && archive.index_offset() <= input.size());
  require(inside(archive.index_bytes(), input));
  require(archive.uncovered_bytes() <= archive.index_offset() - 12);
  const auto entries = archive.entries();
  std::uint64_t covered = 0;
  for (std::size_t i = 0; i < entries.size(); ++i) {
    const DirEntry& entry = entries[i];
    // Strictly less, so the names are in byte order and no name occurs twice.
    if (i > 0) require(entries[i - 1].name < entry.name);
    require(check_entry_name(entry.name));
    require(inside(bytes_of(entry.name), archive.index_bytes()));
    require(inside(entry.payload, input));
    require(entry.payload.size() == entry.payload_length);
    // The sum is widened to 64 bits so that a large offset and length cannot wrap round to a small
    // end that would pass.
    require(entry.payload_offset >= 12 &&
            std::uint64_t{entry.payload_offset} + entry.payload_length <= archive.index_offset());
    require(entry.bucket == dir_name_hash(entry.name) && entry.bucket < kDirBucketCount);
    // Together these allow exactly one padding for a given name end: 13 needs 3 to reach 16, and
    // 16 needs 0.
    require(entry.padding <= 3 && (entry.name_end + entry.padding) % 4 == 0);
    require(entry.name_end + entry.padding <= archive.index_bytes().size());
    require(entry.kind == classify_format_magic(entry.payload));
    covered += entry.payload_length;

    // Every payload byte can be read.
    std::uint32_t sum = 0;
    for (const std::uint8_t b : entry.payload) sum += b;
    (void)sum;

    // Names are legacy text that decodes to itself.
    const auto decoded = zk::base::decode_windows_1252(bytes_of(entry.name));
    require(decoded && *decoded == entry.name);

    // Compares addresses, not contents: the lookup has to return the element of the archive's own
    // table, whatever the case of the letters asked for.
    require(find_dir_entry(archive, entry.name) == &entry);
    require(find_dir_entry(archive, upper(entry.name)) == &entry);
  }
  // Accounts for the bytes between offset 12 and the index: with the index at 20 and payloads of 5
  // bytes in total, 3 must be reported as uncovered.
  require(covered + archive.uncovered_bytes() == archive.index_offset() - 12);
  require(find_dir_entry(archive, std::string_view()) == nullptr);
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::formats;
  const zk::base::Bytes input(data, size);
  const auto parsed = parse_dir_archive(input);
  auto shared = std::make_shared<const std::vector<std::uint8_t>>(data, data + size);
  const auto owned = parse_shared_dir_archive(shared);
  if (!parsed) {
    require(!owned && owned.error() == parsed.error());
    // The local pointer is the sole owner again, so the failed parse kept no reference to the
    // buffer.
    require(shared.use_count() == 1);
    require(parsed.error().message() ==
            "invalid or unsupported DIR archive: " + parsed.error().debug_string());
    return 0;
  }
  require(owned.has_value());
  check_archive(*parsed, input);

  const DirArchive view = view_owned_dir_archive(*owned);
  // The owned views point into the shared copy, not into the fuzzer's buffer, so the second pass
  // takes these bytes as its bounds.
  const zk::base::Bytes shared_bytes(*owned->bytes());
  check_archive(view, shared_bytes);
  require(view.entries().size() == parsed->entries().size());
  require(view.uncovered_bytes() == parsed->uncovered_bytes());
  // The sizes were required to be equal just above, so one index is in range for both lists.
  for (std::size_t i = 0; i < view.entries().size(); ++i) {
    const DirEntry& a = view.entries()[i];
    const DirEntry& b = parsed->entries()[i];
    require(a.name == b.name && a.payload_offset == b.payload_offset && a.node_offset == b.node_offset &&
            a.name_end == b.name_end && a.padding == b.padding && a.length_verified == b.length_verified);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using zk::testkit::DirWriter;
  using zk::testkit::DirWriterEntry;
  using zk::testkit::nested_record;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(DirWriter().bytes());
  // The gaps leave uncovered bytes between payloads, and the two names that share a bucket make
  // the lookup tell them apart within it.
  seeds.push_back(DirWriter()
                      .gap(3)
                      .add("data\\spr\\cursor.spr", nested_record("SPR\x1A", 24))
                      .add("level.dir", nested_record("DIR\x1A", 16))
                      .gap(2)
                      .add("gfx\\arrow.img", nested_record("IMG\x1A", 40))
                      .add("land.lnd", nested_record("LND\x1A", 12))
                      .add("empty", "")
                      .add("scheme.opt", "OPTFILE and the rest of a scheme")
                      .add("ab", "same bucket as b`")
                      .add("b`", "same bucket as ab")
                      .gap(1)
                      .bytes());
  seeds.push_back(DirWriter().add(std::string(255, 'n'), "longest name").bytes());
  {
    DirWriter many;
    for (int i = 0; i < 300; ++i) many.add("water\\frame" + std::to_string(i) + ".img", "x");
    seeds.push_back(many.bytes());
  }
  // Nearly valid archives, each refused for one reason.
  seeds.push_back(DirWriter().add("x", "1").add("x", "2").bytes());
  seeds.push_back(DirWriter().add(DirWriterEntry{.name = "a", .payload = {1}, .bucket = 5}).bytes());
  // The four bytes of the first payload start at 12 and end at 16, so one placed at 14 overlaps
  // them.
  seeds.push_back(DirWriter()
                      .add("a", "1234")
                      .add(DirWriterEntry{.name = "b", .payload = {1, 2}, .payload_offset = 14})
                      .bytes());
  seeds.push_back(DirWriter().add("bad.img", nested_record("IMG\x1A", 20, 21)).bytes());
  seeds.push_back(DirWriter().add("Upper", "1").bytes());
  {
    auto image = DirWriter().add("ab", "1").add("b`", "2").build();
    // Writes the first node's offset over the start of the second node. Both names share a bucket,
    // so the chain leads back to its beginning instead of ending.
    image.patch_u32_le(image.node_position(1), image.node_offsets[0]);
    seeds.push_back(image.bytes);
  }
  return seeds;
}
