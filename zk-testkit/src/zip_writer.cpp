// The zip writer of the update tests: one local header per entry followed by its data, then the
// central directory and the end record. No CRC is written (the update reader checks none).
#include "zk/testkit/zip_writer.h"

#include <zlib.h>

#include <cstdlib>
#include <utility>

#include "zk/base/bytes.h"

namespace zk::testkit {

// Collects entries and archive settings through chained calls and packs them into zip bytes when
// bytes() is called. That method goes over entries_ twice: the first pass writes local headers
// with their data and keeps each offset and payload, and the second writes the directory from what
// was kept. An entry can override its payload, declared size, directory offset or signatures,
// which gives archives whose parts disagree. Packing leaves the writer unchanged, so it can be
// repeated or continued with more entries.
ZipWriter& ZipWriter::add(ZipWriterEntry entry) {
  entries_.push_back(std::move(entry));
  return *this;
}

// The method is just recorded here; compression waits until bytes().
ZipWriter& ZipWriter::add_file(std::string name, std::string_view text, std::uint16_t method) {
  return add({.name = std::move(name),
              .data = std::vector<std::uint8_t>(text.begin(), text.end()),
              .method = method});
}

// The name is stored as given, with no slash added, and the data stays empty.
ZipWriter& ZipWriter::add_directory(std::string name) {
  return add({.name = std::move(name)});
}

ZipWriter& ZipWriter::comment(std::size_t length) {
  comment_ = length;
  return *this;
}

ZipWriter& ZipWriter::trailing(std::size_t length) {
  trailing_ = length;
  return *this;
}

// Replaces the count in the end record alone; the entries themselves are all still written.
ZipWriter& ZipWriter::entry_count(std::uint16_t count) {
  entry_count_ = count;
  return *this;
}

std::vector<std::uint8_t> ZipWriter::bytes() const {
  base::ByteWriter out;
  std::vector<std::uint32_t> offsets;
  std::vector<std::vector<std::uint8_t>> payloads;
  for (const ZipWriterEntry& entry : entries_) {
    // A ready payload wins and is written as it stands, whatever the method says. Otherwise
    // kZipDeflate compresses the data, and any other method stores it unchanged.
    std::vector<std::uint8_t> payload =
        entry.payload ? *entry.payload : (entry.method == kZipDeflate ? raw_deflate(entry.data) : entry.data);
    // Taken before the header is written, so it points at the entry's signature.
    offsets.push_back(static_cast<std::uint32_t>(out.size()));
    out.u32_le(entry.break_local_signature ? 0x04034B51U : 0x04034B50U)
        .u16_le(20)
        .u16_le(entry.flags)
        .u16_le(entry.method)
        .u32_le(0)  // time and date
        .u32_le(0)  // CRC-32
        .u32_le(static_cast<std::uint32_t>(payload.size()))
        .u32_le(entry.declared_size.value_or(static_cast<std::uint32_t>(entry.data.size())))
        .u16_le(static_cast<std::uint16_t>(entry.name.size()))
        .u16_le(0)
        .text(entry.name)
        .raw(payload);
    // Moved only now, after its bytes have been written above.
    payloads.push_back(std::move(payload));
  }
  const auto directory = static_cast<std::uint32_t>(out.size());
  for (std::size_t i = 0; i < entries_.size(); ++i) {
    const ZipWriterEntry& entry = entries_[i];
    // The compressed size comes from the kept payload and so matches the local header. A
    // local_offset override changes what the directory says, not where the data lies.
    out.u32_le(entry.break_directory_signature ? 0x02014B51U : 0x02014B50U)
        .u16_le(entry.version_made_by)
        .u16_le(20)
        .u16_le(entry.flags)
        .u16_le(entry.method)
        .u32_le(0)
        .u32_le(0)
        .u32_le(static_cast<std::uint32_t>(payloads[i].size()))
        .u32_le(entry.declared_size.value_or(static_cast<std::uint32_t>(entry.data.size())))
        .u16_le(static_cast<std::uint16_t>(entry.name.size()))
        .u16_le(0)  // extra
        .u16_le(0)  // comment
        .u16_le(0)  // disk
        .u16_le(0)  // internal attributes
        .u32_le(entry.external_attributes)
        .u32_le(entry.local_offset.value_or(offsets[i]))
        .text(entry.name);
  }
  // Measured before the end record is added, so it covers the directory alone.
  const auto directory_size = static_cast<std::uint32_t>(out.size() - directory);
  const auto count = entry_count_.value_or(static_cast<std::uint16_t>(entries_.size()));
  // The count appears twice, for this disk and for the whole archive. Trailing zeros follow the
  // comment and are not counted in its length.
  out.u32_le(0x06054B50U)
      .u16_le(0)
      .u16_le(0)
      .u16_le(count)
      .u16_le(count)
      .u32_le(directory_size)
      .u32_le(directory)
      .u16_le(static_cast<std::uint16_t>(comment_))
      .text(std::string(comment_, 'c'))
      .zeros(trailing_);
  return std::move(out).take();
}

std::vector<std::uint8_t> raw_deflate(std::span<const std::uint8_t> bytes, int level) {
  z_stream stream{};
  // Negative window bits ask zlib for a bare deflate stream without its header and checksum, the
  // form zip entries hold.
  if (deflateInit2(&stream, level, Z_DEFLATED, -15, 8, Z_DEFAULT_STRATEGY) != Z_OK) std::abort();
  // The bound leaves room for the whole result, so a single Z_FINISH call must reach the end of
  // the stream.
  std::vector<std::uint8_t> out(deflateBound(&stream, static_cast<uLong>(bytes.size())));
  stream.next_in = const_cast<Bytef*>(bytes.data());
  stream.avail_in = static_cast<uInt>(bytes.size());
  stream.next_out = out.data();
  stream.avail_out = static_cast<uInt>(out.size());
  if (deflate(&stream, Z_FINISH) != Z_STREAM_END) std::abort();
  out.resize(stream.total_out);
  deflateEnd(&stream);
  return out;
}

}  // namespace zk::testkit
