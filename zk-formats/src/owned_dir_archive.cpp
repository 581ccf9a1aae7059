// The owned DIR archive: the shared parse that turns a parsed view into offsets over a shared
// buffer, and the view that turns those offsets back into borrowed entries.
#include "zk/formats/owned_dir_archive.h"

#include <new>
#include <string_view>
#include <utility>

#include "zk/base/crash.h"
#include "zk/base/try.h"
#include "zk/base/utf8.h"

namespace zk::formats {
namespace {

// Whether [offset, offset + size) lies inside a buffer of `length` bytes, without overflow.
bool inside(std::uint64_t offset, std::uint64_t size, std::uint64_t length) noexcept {
  // Subtracting after the first test avoids computing offset + size, which could wrap. With length
  // 10 and size 4, offset 6 passes and 7 fails; an empty range at offset 10 still passes.
  return size <= length && offset <= length - size;
}

}  // namespace

// Parses once through a borrowed view, then records each entry as positions in the whole buffer,
// so the result holds no pointers into it. view_owned_dir_archive later turns those positions back
// into spans without parsing again. A parse error is passed on unchanged.
std::expected<OwnedDirArchive, DirArchiveError> parse_shared_dir_archive(SharedBytes bytes) {
  // A null pointer is parsed as an empty buffer instead of being dereferenced.
  const base::Bytes view = bytes ? base::Bytes(*bytes) : base::Bytes();
  const DirArchive parsed = ZK_TRY(parse_dir_archive(view));

  OwnedDirArchive owned;
  try {
    // The reservation covers every entry, so the push_backs below never reallocate, and running
    // out of memory here is reported as an error value.
    owned.entries_.reserve(parsed.entries().size());
  } catch (const std::bad_alloc&) {
    return std::unexpected(DirArchiveError{.kind = DirArchiveError::Kind::AllocationFailed});
  }
  const std::uint64_t index_offset = parsed.index_offset();
  for (const DirEntry& entry : parsed.entries()) {
    // node_offset counts from the start of the index, while the stored name positions count from
    // the start of the buffer. With an index at 100, a node at 20 and a five-byte name,
    // name_offset is 132 and name_end is 138, one byte past the byte that follows the name.
    const std::uint64_t name_offset = index_offset + entry.node_offset + 12;
    owned.entries_.push_back(OwnedDirEntry{
        .name_offset = name_offset,
        .name_length = entry.name.size(),
        .payload_offset = entry.payload_offset,
        .payload_length = entry.payload_length,
        .node_offset = entry.node_offset,
        .name_end = name_offset + entry.name.size() + 1,
        .padding = entry.padding,
        .bucket = entry.bucket,
        .kind = entry.kind,
        .length_verified = entry.length_verified,
    });
  }
  // Kept so that the view can check that it is applied to a buffer of the same length.
  owned.length_ = view.size();
  owned.index_offset_ = parsed.index_offset();
  owned.uncovered_ = parsed.uncovered_bytes();
  owned.marker_ = parsed.index_marker();
  // The pointer is handed over last, after everything that was read through it.
  owned.bytes_ = std::move(bytes);
  return owned;
}

// The returned archive borrows its names, payloads and index from the shared buffer, so that
// buffer must outlive it. Each stored range is checked again before a span is made from it.
DirArchive view_owned_dir_archive(const OwnedDirArchive& archive) {
  ZK_CHECK(archive.bytes_ != nullptr && archive.bytes_->size() == archive.length_,
           "An owned DIR archive lost its shared bytes.");
  const base::Bytes bytes(*archive.bytes_);
  // Needed for the subspan that builds the index below. An index offset equal to the buffer size
  // is allowed and gives an empty index.
  ZK_CHECK(archive.index_offset_ <= bytes.size(), "An owned DIR archive's index lies outside its bytes.");

  DirArchive view;
  view.entries_.reserve(archive.entries_.size());
  for (const OwnedDirEntry& owned : archive.entries_) {
    ZK_CHECK(inside(owned.name_offset, owned.name_length, bytes.size()),
             "An owned DIR archive entry's name lies outside its bytes.");
    ZK_CHECK(inside(owned.payload_offset, owned.payload_length, bytes.size()),
             "An owned DIR archive entry's payload lies outside its bytes.");
    ZK_CHECK(inside(owned.name_end, owned.padding, bytes.size()),
             "An owned DIR archive entry's padding lies outside its bytes.");
    // Keeps the subtraction that fills name_end below from wrapping around.
    ZK_CHECK(owned.name_end >= archive.index_offset_,
             "An owned DIR archive entry's name end precedes its index.");
    const std::string_view name(reinterpret_cast<const char*>(bytes.data() + owned.name_offset),
                                owned.name_length);
    // The name comes straight from the raw buffer, so its encoding is tested before it is handed
    // out as text.
    ZK_CHECK(base::is_utf8(name), "An owned DIR archive entry's name is not UTF-8.");
    view.entries_.push_back(DirEntry{
        .name = name,
        .payload = bytes.subspan(owned.payload_offset, owned.payload_length),
        .payload_offset = owned.payload_offset,
        .payload_length = owned.payload_length,
        .node_offset = owned.node_offset,
        .name_end = owned.name_end - archive.index_offset_,
        .padding = owned.padding,
        .bucket = owned.bucket,
        .kind = owned.kind,
        .length_verified = owned.length_verified,
    });
  }
  view.index_ = bytes.subspan(archive.index_offset_);
  view.index_offset_ = archive.index_offset_;
  view.uncovered_ = archive.uncovered_;
  view.marker_ = archive.marker_;
  // Runs after the entries and index fields are filled, so it works on the complete archive.
  view.build_lookup();
  return view;
}

// Only the error type changes, to the text of its message; a successful archive is moved through.
std::expected<OwnedDirArchive, base::TextError> dir_archive_result_to_string(
    std::expected<OwnedDirArchive, DirArchiveError> result) {
  return ZK_TRY_WITH(std::move(result),
                     [](const DirArchiveError& e) { return base::TextError(e.message()); });
}

}  // namespace zk::formats
