// The update archive reader on arbitrary bytes: an archive that reads holds at most 64 files with
// safe names, permission bits only and declared sizes within the limit, and a refusal always reads
// "The downloaded archive is malformed: {reason}.". The raw inflater on the same bytes never gives
// more than the size it was allowed.
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/testkit/zip_writer.h"
#include "zk/update_archive/update_archive.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::update_archive;
  const zk::base::Bytes input(data, size);
  const auto read = read_update_archive(input);
  if (read) {
    require(read->size() <= kMaxArchiveEntries);
    std::uint64_t total = 0;
    for (const ArchiveEntry& entry : *read) {
      require(check_archive_path(entry.name).has_value());
      require(entry.mode <= 0777);
      total += entry.data.size();
    }
    require(total <= kMaxArchiveFileBytes);
    // No two files read share a name in the form without case.
    require(check_archive_names(*read).has_value());
  } else {
    const std::string message = read.error().message();
    require(message == "The downloaded archive is malformed: " +
                           std::string(archive_fault_reason(read.error().fault)) + ".");
  }
  // The first two bytes choose the inflater's limit, the rest is the stream.
  if (size >= 2) {
    const std::uint32_t limit = zk::base::read_u16_le(input, 0);
    const auto inflated = inflate_entry(input.subspan(2), limit);
    if (inflated)
      require(inflated->size() <= limit);
    else
      require(inflated.error() == ArchiveFault::TooLarge || inflated.error() == ArchiveFault::BadCompression);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(ZipWriter().bytes());
  seeds.push_back(ZipWriter()
                      .add_directory("docs/")
                      .add_file("zk-client", "program")
                      .add_file("docs/readme.txt", std::string(300, 'r'), kZipDeflate)
                      .add({.name = "run.sh",
                            .data = {'#', '!'},
                            .version_made_by = kZipMadeOnUnix,
                            .external_attributes = zip_unix_attributes(0755)})
                      .comment(5)
                      .bytes());
  seeds.push_back(ZipWriter().add_file("a/../b", "x").bytes());
  seeds.push_back(
      ZipWriter().add({.name = "a", .data = {1, 2, 3}, .method = kZipDeflate, .declared_size = 2}).bytes());
  seeds.push_back(ZipWriter().add({.name = "a", .data = {1}, .flags = 1}).bytes());
  // Names another system would store as another name or as a device, and names repeated in
  // another case: each is refused.
  for (const char* name : {"CON", "NUL", "COM1", "aux.txt", "x.", "zk-client.", "a\nb", "docs/LPT1.log"}) {
    seeds.push_back(ZipWriter().add_file("zk-client", "program").add_file(name, "x").bytes());
  }
  seeds.push_back(ZipWriter().add_file("zk-client", "program").add_file("ZK-CLIENT", "x").bytes());
  seeds.push_back(
      ZipWriter().add_file("Pelmora.app/Contents/a", "1").add_file("Pelmora.app/contents/A", "2").bytes());
  {
    std::vector<std::uint8_t> stream = {0x00, 0x01};
    const auto deflated = raw_deflate(std::vector<std::uint8_t>(256, 'q'));
    stream.insert(stream.end(), deflated.begin(), deflated.end());
    seeds.push_back(stream);
  }
  return seeds;
}
