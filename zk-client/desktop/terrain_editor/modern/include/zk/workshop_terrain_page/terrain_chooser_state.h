// The terrain chooser's retained state, kept by the terrain page while its "Choose terrain" modal is
// open, and what the chooser reads of the terrain editor: the terrain family with its preview
// slots and its start library, described for the cards.
#pragma once

#include <array>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/menu/menu_scroll.h"
#include "zk/terrain/generated_terrain.h"
#include "zk/ui/geometry.h"
#include "zk/ui/texture.h"

namespace zk::workshop_terrain_page {

inline constexpr std::size_t kFamilyChoices = 5;
inline constexpr std::size_t kClassicTerrains = 5;

enum class TerrainChooserTab : std::uint64_t { Random = 0, Classic = 1, Missions = 2 };

// A card of a tab.
struct TerrainChooserCardRef {
  TerrainChooserTab tab = TerrainChooserTab::Random;
  std::uint64_t card = 0;
  friend bool operator==(const TerrainChooserCardRef&, const TerrainChooserCardRef&) = default;
};

// Nothing submitted; `pending_card` names a card whose use is still to be carried out.
struct TerrainChooserBrowsing {
  std::optional<TerrainChooserCardRef> pending_card;
};
// A choice started a terrain job; `previous_terrain` is the identity of the terrain current then.
struct TerrainChooserSubmitted {
  TerrainChooserCardRef card;
  std::shared_ptr<const void> previous_terrain;
};
using TerrainChooserPhase = std::variant<TerrainChooserBrowsing, TerrainChooserSubmitted>;

// The Classic tab's preview textures for one start library.
struct ClassicPreview {
  std::optional<ui::TextureHandle> texture;
  ui::Vec2 size{};
};
struct ClassicPreviewCache {
  std::array<std::uint8_t, 32> library{};
  std::array<ClassicPreview, kClassicTerrains> entries{};
};

struct TerrainChooserState {
  TerrainChooserPhase phase = TerrainChooserBrowsing{};
  std::optional<ClassicPreviewCache> classic_previews;
  TerrainChooserTab tab = TerrainChooserTab::Random;
  double opened_at = 0.0;
  bool opened_on_entry = false;
  bool family_load_requested = false;
  menu::MenuScroll mission_scroll;  // the Missions grid's drag state; its offset is the catalogue's
};

enum class TerrainChooserOutcome : std::uint8_t { Stay = 0, Close = 1, LeavePage = 2 };

// A terrain as a chooser card describes it.
struct ChooserTerrain {
  std::string name;  // as stored; shown only when printable
  std::string code;  // twelve upper-case hexadecimal characters
  bool cavern = false;
  bool drawn = false;
};

// A preview texture the terrain editor keeps for a family choice.
struct ChooserPreviewSlot {
  ui::TextureId texture{};
  ui::Vec2 size{};
};

// One terrain of the earlier game's start library with its preview picture.
struct ChooserStartEntry {
  ChooserTerrain terrain;
  std::uint16_t preview_width = 0;
  std::uint16_t preview_height = 0;
  std::shared_ptr<const std::vector<std::uint8_t>> preview_rgba;
};
struct ChooserStartLibrary {
  std::array<std::uint8_t, 32> identity{};
  std::array<ChooserStartEntry, kClassicTerrains> entries{};
};

// The saved terrain family as the chooser reads it.
struct ChooserFamily {
  bool loaded = false;
  std::optional<std::filesystem::path> folder;  // the game-data folder it belongs to
  std::array<ChooserTerrain, kFamilyChoices> choices{};
  std::array<std::optional<ChooserPreviewSlot>, kFamilyChoices> previews{};
  std::shared_ptr<const ChooserStartLibrary> start_library;
};

// What a Classic or Missions card hands the terrain editor to adopt.
struct OriginalTerrainChoice {
  enum class Origin : std::uint8_t { Classic, Mission };
  Origin origin = Origin::Classic;
  std::uint8_t number = 0;  // classic terrain 0 to 4, or mission 1 to 45
  ChooserTerrain terrain;
  std::optional<terrain::TerrainBuildRequest> landscape;  // the mission's landscape request
};

}  // namespace zk::workshop_terrain_page
