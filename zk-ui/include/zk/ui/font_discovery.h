// Finding installed outline fonts: the search folders, a bounded breadth-first walk that matches
// lower-cased file names against wanted names, and the choice of a face for each of the six roles
// (proportional and monospace, upright and italic, and the two menu families). Each discovery runs
// once per process on first demand and keeps its result until exit.
#pragma once

#include <cstddef>
#include <filesystem>
#include <memory>
#include <optional>
#include <set>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/ui/font.h"

namespace zk::ui {

inline constexpr std::size_t kFontWalkMaxDepth = 4;
inline constexpr std::size_t kFontWalkMaxEntries = 20'000;  // the entry that reaches this ends the walk
inline constexpr std::size_t kFontWalkMaxOthers = 32;

struct FoundFontFile {
  std::string name;  // lower-cased
  std::filesystem::path path;
  friend bool operator==(const FoundFontFile&, const FoundFontFile&) = default;
};

struct FontWalk {
  std::vector<FoundFontFile> found;
  std::vector<std::filesystem::path> others;
};

// Reads one environment variable; none when it is unset.
using EnvironmentLookup = std::optional<std::string> (*)(const char* name);

// HOME's three folders, LOCALAPPDATA's and WINDIR's font folders, then the fixed folders, keeping only
// absolute paths: a variable that is set but empty (or relative), or a folder of another platform's
// form, would otherwise name a folder relative to wherever the program was started.
[[nodiscard]] std::vector<std::filesystem::path> font_search_roots(EnvironmentLookup lookup);
[[nodiscard]] std::vector<std::filesystem::path> font_search_roots();

[[nodiscard]] FontWalk walk_font_roots(std::span<const std::filesystem::path> roots,
                                       const std::set<std::string, std::less<>>& wanted, bool collect_others);
[[nodiscard]] FontWalk walk_font_roots(const std::set<std::string, std::less<>>& wanted, bool collect_others);

struct SystemFaceSet {
  std::shared_ptr<const OutlineFace> proportional;
  std::shared_ptr<const OutlineFace> monospace;
  std::shared_ptr<const OutlineFace> proportional_italic;
  std::shared_ptr<const OutlineFace> monospace_italic;
};

struct MenuFaceSet {
  std::shared_ptr<const OutlineFace> display;
  std::shared_ptr<const OutlineFace> body;
};

// The candidate tables, lower-case file names in priority order.
[[nodiscard]] std::span<const std::string_view> proportional_font_candidates();
[[nodiscard]] std::span<const std::string_view> monospace_font_candidates();
[[nodiscard]] std::span<const std::string_view> proportional_italic_font_candidates();
[[nodiscard]] std::span<const std::string_view> monospace_italic_font_candidates();
[[nodiscard]] std::span<const std::string_view> menu_display_font_candidates();
[[nodiscard]] std::span<const std::string_view> menu_body_font_candidates();

[[nodiscard]] std::shared_ptr<const OutlineFace> first_readable_candidate(
    std::span<const std::string_view> table, const std::vector<FoundFontFile>& found);

// The role choices over the given roots (the discoveries below use font_search_roots()).
[[nodiscard]] std::optional<SystemFaceSet> system_faces_in(std::span<const std::filesystem::path> roots);
[[nodiscard]] MenuFaceSet menu_faces_in(std::span<const std::filesystem::path> roots);

// Once per process; later calls return the same result.
[[nodiscard]] const std::optional<SystemFaceSet>& discover_system_faces();
[[nodiscard]] const MenuFaceSet& discover_menu_faces();

}  // namespace zk::ui
