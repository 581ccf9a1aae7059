// The scheme files the opened game data supplies, as the scheme editor's presets popup lists them:
// a lazy walk over the asset index in key order that yields the paths of the files ending in ".opt"
// or ".wep" (in any ASCII letter case), at most as many as the caller allows. When the bound stops
// the walk while more files would have matched, the listing says so, so that the popup can tell the
// user that the rest of the files are not shown.
//
// Beside it, the focus-order registry of a menu: the items registered in one frame by index and by
// widget, emptied when the menu changes its section.
#pragma once

#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <unordered_map>

#include "zk/scheme_library/scheme_library.h"
#include "zk/ui/widget_id.h"

namespace zk::assets {
struct AssetIndexEntry;
struct AssetStore;
}  // namespace zk::assets

namespace zk::scheme_files {

// The presets popup lists at most this many files of one kind.
inline constexpr std::uint64_t kPresetFileBound = 256;

using scheme_library::SchemeKind;

// The sentence of the popup's last row when the bound cut the list.
[[nodiscard]] std::string listing_cut_notice(std::uint64_t bound);

// A file entry whose path, ASCII letters lowered, ends in "." and the kind's extension; folders
// never match.
[[nodiscard]] bool is_scheme_file(const assets::AssetIndexEntry& entry, SchemeKind kind);

class SchemeFileListing {
 public:
  // The store must outlive the listing and stay unchanged while it is walked.
  SchemeFileListing(const assets::AssetStore& store, SchemeKind kind, std::uint64_t bound);

  // The next matching path as the index stores it (letter case as found on disk); none once the
  // bound is used up or the index is exhausted.
  [[nodiscard]] std::optional<std::string> next();

  // The bound stopped the walk while at least one more file would have matched.
  [[nodiscard]] bool cut() const;

 private:
  using Iterator = std::map<std::string, assets::AssetIndexEntry, std::less<>>::const_iterator;
  [[nodiscard]] Iterator next_match(Iterator from) const;

  const assets::AssetStore& store_;
  Iterator position_;
  SchemeKind kind_;
  std::uint64_t remaining_;
};

// The steps of `list_scheme_files_by_extension`: a listing of the kind's files under the bound.
[[nodiscard]] SchemeFileListing list_scheme_files_by_extension(const assets::AssetStore& store, bool weapons,
                                                               std::uint64_t bound);

// The focusable items of a menu registered in this frame, by their running index and by widget.
struct FocusOrderRegistry {
  std::uint64_t counter = 0;
  std::unordered_map<std::uint64_t, ui::WidgetId> by_index;
  std::unordered_map<std::uint64_t, std::uint64_t> by_widget;  // widget id value → index
};

// Registers the widget under the next index and returns that index; a widget registered again in
// the same frame keeps its first index.
std::uint64_t register_focus_order(FocusOrderRegistry& registry, ui::WidgetId id);

// Empties the registry: the counter starts at 0 again and both maps lose every entry while keeping
// their capacity, so that registering as many items again allocates nothing.
void reset_focus_order(FocusOrderRegistry& registry);

}  // namespace zk::scheme_files
