// The Play page's terrain selection, its queued change and the request a change makes.
#include "zk/play_terrain/play_terrain.h"

#include <fmt/format.h>

#include <vector>

#include "zk/base/ascii.h"

namespace zk::play_terrain {
namespace {

// Turns terrain records into the SelectedTerrain value the page shows, lays a queued change over
// it, and builds the TerrainPlan that carries the change out. selected_play_terrain prefers a
// terrain under preparation and otherwise goes through saved_terrain_selection and its folder
// comparison; the display functions read its result, while plan_play_terrain works from a request
// instead. Nothing here keeps changing state: only the caller's FrontendRandom is altered, so the
// order of draws decides what a given seed produces.
[[nodiscard]] bool separator(char c) {
  return c == '/' || c == '\\';
}

// The root marker and the non-empty components of a path.
struct PathParts {
  bool rooted = false;
  std::vector<std::string_view> components;
};
// Empty pieces are dropped, so "/games//t2/" and "/games/t2" both give a root with "games" and
// "t2". The components are views into path, which must outlive the result.
[[nodiscard]] PathParts path_parts(std::string_view path) {
  PathParts parts;
  parts.rooted = !path.empty() && separator(path.front());
  std::size_t start = 0;
  // Running i up to size() treats the end as one more separator, which stores the last component
  // without extra code after the loop.
  for (std::size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || separator(path[i])) {
      if (i > start) parts.components.push_back(path.substr(start, i - start));
      start = i + 1;
    }
  }
  return parts;
}

// Takes one draw even for a one-entry list; with length 2 a draw of 5 becomes 1. Length must not
// be zero, as the modulo would divide by it.
[[nodiscard]] std::uint32_t draw_index(terrain::FrontendRandom& random, std::size_t length) {
  std::uint32_t index = random.next();
  if (index >= length) index %= static_cast<std::uint32_t>(length);
  return index;
}

}  // namespace

bool same_folder_path(std::string_view a, std::string_view b) {
  const PathParts left = path_parts(a);
  const PathParts right = path_parts(b);
  // Names compare byte for byte: case matters, and "." or ".." is not resolved.
  return left.rooted == right.rooted && left.components == right.components;
}

const SavedTerrainSelection* saved_terrain_selection(std::string_view landscape_path,
                                                     const std::optional<SavedTerrainSelection>& saved,
                                                     const std::optional<std::string>& current_folder) {
  if (landscape_path != terrain::kSelectedUserTerrain || !saved) return nullptr;
  // Once both sides agree on being known, the next line can test data_folder alone and still
  // dereference current_folder.
  if (saved->data_folder.has_value() != current_folder.has_value()) return nullptr;
  if (saved->data_folder && !same_folder_path(*saved->data_folder, *current_folder)) return nullptr;
  if (saved->withdrawn) return nullptr;
  // Points into the caller's optional, so it is valid only while that optional keeps its record.
  return &*saved;
}

SelectedTerrain selected_play_terrain(const TerrainSelectionInputs& inputs) {
  SelectedTerrain selected;
  selected.preparing = inputs.on_setup_page && inputs.terrain_pending;
  // With a change pending but no record yet, the saved selection is still read below and preparing
  // stays true.
  if (selected.preparing && inputs.requested != nullptr) {
    const SavedTerrainSelection& requested = *inputs.requested;
    selected.code = terrain::format_terrain_code(requested.request);
    selected.theme = requested.request.theme;
    selected.water = requested.request.water;
    selected.kind = requested.kind;
    selected.drawn = requested.drawn;
    return selected;
  }
  // Named objects keep both conditionals below lvalues. A temporary there would copy the caller's
  // record, and the returned pointer would dangle.
  static const std::optional<SavedTerrainSelection> kNone;
  static const std::optional<std::string> kNoFolder;
  const SavedTerrainSelection* saved =
      saved_terrain_selection(inputs.landscape_path, inputs.saved != nullptr ? *inputs.saved : kNone,
                              inputs.current_folder != nullptr ? *inputs.current_folder : kNoFolder);
  if (saved == nullptr) return selected;
  // An empty stored code counts as none, so the code is then formatted from the request.
  selected.code =
      saved->code && !saved->code->empty() ? *saved->code : terrain::format_terrain_code(saved->request);
  selected.theme = saved->request.theme;
  selected.water = saved->request.water;
  selected.kind = saved->kind;
  selected.drawn = saved->drawn;
  return selected;
}

std::optional<std::string> shown_theme(const SelectedTerrain& selected,
                                       const std::optional<PlayTerrainChange>& queued) {
  if (queued && queued->kind == PlayTerrainChange::Kind::Theme) return queued->theme;
  return selected.theme;
}

std::uint8_t shown_kind(const SelectedTerrain& selected, const std::optional<PlayTerrainChange>& queued) {
  if (queued && queued->kind == PlayTerrainChange::Kind::Kind)
    return queued->cavern ? kCavernTerrain : kOpenTerrain;
  return selected.kind;
}

std::optional<std::string> step_theme(std::span<const std::string> themes,
                                      const std::optional<std::string>& shown, std::int32_t step) {
  if (themes.empty()) return std::nullopt;
  const auto length = static_cast<std::int64_t>(themes.size());
  if (shown) {
    for (std::int64_t i = 0; i < length; ++i) {
      if (!base::ascii_equal_ignoring_case(themes[static_cast<std::size_t>(i)], *shown)) continue;
      // C++ remainders take the dividend's sign, hence the added length: stepping −1 from index 0
      // of 3 gives (−1 + 3) % 3 = 2.
      const std::int64_t next = ((i + step) % length + length) % length;
      return themes[static_cast<std::size_t>(next)];
    }
  }
  return step < 0 ? themes.back() : themes.front();
}

std::string folder_display_name(std::string_view folder) {
  std::size_t start = 0;
  while (start < folder.size() && folder[start] == '-') ++start;
  std::string name;
  name.reserve(folder.size() - start);
  bool word_start = true;
  for (std::size_t i = start; i < folder.size(); ++i) {
    const char c = folder[i];
    // Separators are not merged, so "a__b" becomes "A  B" with two spaces.
    if (c == ' ' || c == '-' || c == '_') {
      name.push_back(' ');
      word_start = true;
      continue;
    }
    name.push_back(word_start ? base::ascii_upper(c) : base::ascii_lower(c));
    word_start = false;
  }
  return name;
}

std::string_view last_path_component(std::string_view path) {
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

std::string terrain_caption(const SelectedTerrain& selected) {
  // Drawn is tested first because a drawn selection normally carries a code too.
  if (selected.drawn) return "Drawn terrain";
  if (selected.code) return fmt::format("Code {}", *selected.code);
  if (selected.preparing) return "Preparing\u2026";
  return "Original landscape";
}

std::string terrain_row_text(const SelectedTerrain& selected, const std::optional<std::string>& theme_name) {
  if (selected.theme && theme_name && !theme_name->empty()) {
    if (selected.drawn) return fmt::format("Drawn \u00b7 {}", *theme_name);
    if (selected.code) return fmt::format("Code {} \u00b7 {}", *selected.code, *theme_name);
  }
  return "Original landscape";
}

std::expected<TerrainPlan, std::string> plan_play_terrain(const PlayTerrainChange& change,
                                                          const TerrainPlanInputs& inputs,
                                                          terrain::FrontendRandom& random) {
  using Kind = PlayTerrainChange::Kind;
  const terrain::LandscapeMode kind_mode =
      change.cavern ? terrain::LandscapeMode::Cavern : terrain::LandscapeMode::Open;
  if (inputs.current != nullptr) {
    const terrain::TerrainRequest& base = *inputs.current;
    switch (change.kind) {
      case Kind::Theme: {
        // Only the theme is replaced. Without a stored mode, the mode follows the request's cavern
        // flag.
        TerrainPlan plan{base,
                         inputs.stored_mode.value_or(base.cavern != 0 ? terrain::LandscapeMode::Cavern
                                                                      : terrain::LandscapeMode::Open),
                         false};
        plan.request.theme = change.theme;
        return plan;
      }
      case Kind::Kind:
        // The chosen kind overrides stored_mode here, whereas a new terrain below keeps it.
        return TerrainPlan{terrain::random_terrain_descriptor(base, inputs.clock, kind_mode, random),
                           kind_mode, true};
      case Kind::NewTerrain: {
        const terrain::LandscapeMode mode = inputs.stored_mode.value_or(terrain::LandscapeMode::Random);
        return TerrainPlan{terrain::random_terrain_descriptor(base, inputs.clock, mode, random), mode, true};
      }
    }
  }
  // Tested before any draw, so a refusal leaves the random state as it was and draw_index never
  // sees an empty list.
  if (inputs.themes.empty() || inputs.waters.empty()) return std::unexpected(std::string(kNoThemesOrWater));
  terrain::TerrainRequest base;
  // The theme is drawn before the water; a theme change skips its own draw, so the water then
  // takes the first value.
  base.theme =
      change.kind == Kind::Theme ? change.theme : inputs.themes[draw_index(random, inputs.themes.size())];
  base.water = inputs.waters[draw_index(random, inputs.waters.size())];
  base.object_amount = kDefaultObjectAmount;
  const terrain::LandscapeMode mode = change.kind == Kind::Kind ? kind_mode : terrain::LandscapeMode::Random;
  return TerrainPlan{terrain::random_terrain_descriptor(base, inputs.clock, mode, random), mode, true};
}

}  // namespace zk::play_terrain
