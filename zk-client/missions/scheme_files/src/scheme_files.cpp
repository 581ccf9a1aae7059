// The scheme file listing over the asset index and the focus-order registry.

#include "zk/scheme_files/scheme_files.h"

#include <fmt/format.h>

#include <string_view>

#include "zk/assets/asset_store.h"

#include "zk/base/ascii.h"

namespace zk::scheme_files {

namespace {

}  // namespace

std::string listing_cut_notice(std::uint64_t bound) {
  return fmt::format("Only the first {} files are listed.", bound);
}

bool is_scheme_file(const assets::AssetIndexEntry& entry, SchemeKind kind) {
  // Tested before the name, so a folder called "old.opt" is not listed.
  if (entry.stamp.directory) return false;
  return base::ascii_ends_with_ignoring_case(entry.path, kind == SchemeKind::Weapons ? ".wep" : ".opt");
}

SchemeFileListing::SchemeFileListing(const assets::AssetStore& store, SchemeKind kind, std::uint64_t bound)
    : store_(store), position_(store.index.begin()), kind_(kind), remaining_(bound) {}

// Returns from itself when it already matches, and end() when nothing is left. It moves only its
// own copy, so cut() can look ahead without disturbing the walk.
SchemeFileListing::Iterator SchemeFileListing::next_match(Iterator from) const {
  while (from != store_.index.end() && !is_scheme_file(from->second, kind_)) ++from;
  return from;
}

std::optional<std::string> SchemeFileListing::next() {
  if (remaining_ == 0) return std::nullopt;
  // The unit is spent before the search. With two files and a bound of 3, the third call uses the
  // last unit and finds nothing, and cut() stays false because the position is at the end.
  --remaining_;
  position_ = next_match(position_);
  if (position_ == store_.index.end()) return std::nullopt;
  std::string path = position_->second.path;
  // Steps past the match; otherwise the next call would return it again.
  ++position_;
  return path;
}

bool SchemeFileListing::cut() const {
  // With three files and a bound of 2, the look ahead finds the third.
  return remaining_ == 0 && next_match(position_) != store_.index.end();
}

SchemeFileListing list_scheme_files_by_extension(const assets::AssetStore& store, bool weapons,
                                                 std::uint64_t bound) {
  return SchemeFileListing(store, weapons ? SchemeKind::Weapons : SchemeKind::Options, bound);
}

std::uint64_t register_focus_order(FocusOrderRegistry& registry, ui::WidgetId id) {
  if (const auto found = registry.by_widget.find(id.value); found != registry.by_widget.end())
    return found->second;
  const std::uint64_t index = registry.counter++;
  registry.by_index.emplace(index, id);
  registry.by_widget.emplace(id.value, index);
  return index;
}

void reset_focus_order(FocusOrderRegistry& registry) {
  registry.counter = 0;
  // Both maps go with the counter: an entry left in by_widget would hand out an index from before
  // the reset.
  registry.by_index.clear();
  registry.by_widget.clear();
}

}  // namespace zk::scheme_files
