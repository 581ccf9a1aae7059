// The DIR archive writer.
#include "zk/testkit/dir_writer.h"

#include <algorithm>
#include <array>
#include <utility>

#include "zk/base/bytes.h"
#include "zk/formats/dir_archive.h"

namespace zk::testkit {
namespace {

// Magic, file size and index offset, four bytes each. build() reserves them as zeros and fills
// them in last.
constexpr std::size_t kHeaderBytes = 12;
// Node offsets count from the start of the index: its marker comes first, then one four-byte head
// per bucket.
constexpr std::size_t kFirstNodeOffset = 4 + 4 * zk::formats::kDirBucketCount;

// Twelve fixed bytes, the name and at least one zero, rounded up to a multiple of four. A name of
// 3 takes 16 bytes with one zero; a name of 4 takes 20 with four.
std::size_t node_bytes(std::size_t name_length) {
  return (name_length + 16) & ~std::size_t{3};
}

}  // namespace

void DirImage::patch_u32_le(std::size_t offset, std::uint32_t value) {
  zk::base::put_u32_le(bytes, offset, value);
}

DirWriter& DirWriter::add(std::string_view name, std::span<const std::uint8_t> payload) {
  return add(DirWriterEntry{.name = std::string(name), .payload = {payload.begin(), payload.end()}});
}

DirWriter& DirWriter::add(std::string_view name, std::string_view payload) {
  return add(DirWriterEntry{.name = std::string(name), .payload = {payload.begin(), payload.end()}});
}

// The pending gap belongs to the entry added next and is then cleared. A gap left after the last
// entry ends up in front of the index.
DirWriter& DirWriter::add(DirWriterEntry entry) {
  items_.push_back(Item{.entry = std::move(entry), .gap_before = pending_gap_});
  pending_gap_ = 0;
  return *this;
}

DirWriter& DirWriter::gap(std::size_t count) {
  pending_gap_ += count;
  return *this;
}

DirImage DirWriter::build() const {
  DirImage image;
  std::vector<std::uint8_t>& out = image.bytes;
  out.assign(kHeaderBytes, 0);
  image.payload_offsets.resize(items_.size());
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const DirWriterEntry& entry = items_[i].entry;
    std::size_t at = 0;
    // A fixed offset ignores the entry's gap and may point into bytes already written, in which
    // case the later payload overwrites them. The file grows only when the payload reaches past
    // its end.
    if (entry.payload_offset) {
      at = *entry.payload_offset;
      if (out.size() < at + entry.payload.size()) out.resize(at + entry.payload.size(), 0);
    } else {
      out.resize(out.size() + items_[i].gap_before, 0);
      at = out.size();
      out.resize(at + entry.payload.size(), 0);
    }
    std::copy(entry.payload.begin(), entry.payload.end(), out.begin() + static_cast<std::ptrdiff_t>(at));
    image.payload_offsets[i] = static_cast<std::uint32_t>(at);
  }
  std::size_t index_size = kFirstNodeOffset;
  for (const Item& item : items_) index_size += node_bytes(item.entry.name.size());
  out.reserve(out.size() + pending_gap_ + index_size);
  out.resize(out.size() + pending_gap_, 0);
  image.index_offset = static_cast<std::uint32_t>(out.size());

  // Chains in bucket order; within a chain, the order of adding.
  std::array<std::vector<std::size_t>, zk::formats::kDirBucketCount> chains;
  for (std::size_t i = 0; i < items_.size(); ++i) {
    const DirWriterEntry& entry = items_[i].entry;
    const std::uint16_t bucket = entry.bucket ? *entry.bucket : zk::formats::dir_name_hash(entry.name);
    chains[bucket % zk::formats::kDirBucketCount].push_back(i);
  }
  // All node offsets are settled before anything is written, because heads and links point
  // forward. The writing loop below must walk the chains in this same order.
  image.node_offsets.resize(items_.size());
  std::size_t node = kFirstNodeOffset;
  for (const auto& chain : chains) {
    for (const std::size_t i : chain) {
      image.node_offsets[i] = static_cast<std::uint32_t>(node);
      node += node_bytes(items_[i].entry.name.size());
    }
  }

  zk::base::ByteWriter index;
  index.u32_le(zk::formats::kDirIndexMarker);
  // Zero marks an empty bucket, and below the end of a chain; no node can have that offset, since
  // the marker and heads come first.
  for (const auto& chain : chains) index.u32_le(chain.empty() ? 0 : image.node_offsets[chain.front()]);
  for (const auto& chain : chains) {
    for (std::size_t c = 0; c < chain.size(); ++c) {
      const DirWriterEntry& entry = items_[chain[c]].entry;
      index.u32_le(c + 1 < chain.size() ? image.node_offsets[chain[c + 1]] : 0);
      index.u32_le(image.payload_offsets[chain[c]]);
      index.u32_le(static_cast<std::uint32_t>(entry.payload.size()));
      index.text(entry.name);
      index.zeros(node_bytes(entry.name.size()) - 12 - entry.name.size());
    }
  }
  out.insert(out.end(), index.bytes().begin(), index.bytes().end());

  // The total size is known only now, so the header is copied over the zeros reserved at the
  // start.
  zk::base::ByteWriter header;
  header.text("DIR\x1A").u32_le(static_cast<std::uint32_t>(out.size())).u32_le(image.index_offset);
  std::copy(header.bytes().begin(), header.bytes().end(), out.begin());
  return image;
}

std::vector<std::uint8_t> nested_record(std::string_view magic, std::uint32_t length,
                                        std::optional<std::uint32_t> declared) {
  // At least eight bytes, so that the length field fits: a length of 3 yields eight bytes that
  // state 3, unless declared gives another number.
  std::vector<std::uint8_t> out(std::max<std::size_t>(length, 8), 0);
  for (std::size_t i = 0; i < 4 && i < magic.size(); ++i) out[i] = static_cast<std::uint8_t>(magic[i]);
  zk::base::put_u32_le(out, 4, declared ? *declared : length);
  return out;
}

}  // namespace zk::testkit
