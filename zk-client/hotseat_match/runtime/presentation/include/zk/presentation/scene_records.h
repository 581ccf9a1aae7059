// The per-frame scene of the ordinary theme: what the scene composition made of the current view and
// what the backdrop layers and the plain environment layers read back in the same frame. Positions
// are logical scene pixels, one per world pixel at depth 0, counted from the top-left corner of the
// logical viewport; the screen point of a scene pixel is the scene's origin plus the pixel times its
// scale.
//
// Every record the world queue can name lives in one list, and the draw entries point into it by
// index, so that a backdrop packet is a small index rather than a copy of the record.
#pragma once

#include <array>
#include <cstdint>
#include <variant>
#include <vector>

namespace zk::presentation {

// A palette group class byte that names no group: the colour is drawn as it is, never shaded.
inline constexpr std::uint8_t kNoPaletteClass = 0xFF;
// A draw entry's present flag: the item made a record, or it did not.
inline constexpr std::uint8_t kSceneEntryPresent = 1;
inline constexpr std::uint8_t kSceneEntryAbsent = 2;
// The terrain's flag byte when no part of it is visible.
inline constexpr std::uint8_t kTerrainNotVisible = 2;

// A flat colour area clipped to the viewport (left, top, right, bottom).
struct SceneFillRecord {
  std::array<std::int32_t, 4> rect{};
  std::uint32_t value = 0;  // the item's colour source
  std::array<std::uint8_t, 3> colour{};
  std::uint8_t palette_class = kNoPaletteClass;
  friend bool operator==(const SceneFillRecord&, const SceneFillRecord&) = default;
};

// The sky gradient, drawn across the whole viewport from this row down.
struct SceneGradientRecord {
  std::int32_t offset = 0;
  friend bool operator==(const SceneGradientRecord&, const SceneGradientRecord&) = default;
};

// One scene detail, drawn with a debris frame: its position (16.16) and animation phase.
struct SceneDebrisRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t phase = 0;
  friend bool operator==(const SceneDebrisRecord&, const SceneDebrisRecord&) = default;
};

// One copy of a plain layer frame: where it goes (scene pixels) and which part of the frame it shows
// (image pixels), both as left, top, right, bottom.
struct PlainLayerPiece {
  std::array<std::int32_t, 4> destination{};
  std::array<std::int32_t, 4> source{};
  friend bool operator==(const PlainLayerPiece&, const PlainLayerPiece&) = default;
};

// A strip of the backdrop (selector not 0) or of the water layer (selector 0).
struct ScenePlainLayerRecord {
  std::uint8_t selector = 0;
  std::uint32_t frame = 0;
  std::vector<PlainLayerPiece> pieces;
  friend bool operator==(const ScenePlainLayerRecord&, const ScenePlainLayerRecord&) = default;
};

// A sprite of the match atlas drawn over the scene (a cloud or an environment object): its position
// (16.16), sprite word and phase.
struct SceneSpriteRecord {
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t sprite_word = 0;
  std::int32_t phase = 0;
  friend bool operator==(const SceneSpriteRecord&, const SceneSpriteRecord&) = default;
};

using SceneRecord = std::variant<SceneFillRecord, SceneGradientRecord, SceneDebrisRecord,
                                 ScenePlainLayerRecord, SceneSpriteRecord>;

// One item of the scene in drawing order terms: whether it made a record, the record's index, the
// record size the world queue budgets for it, and its depth key. Layer 0 is the terrain, which has
// no record of its own; layer 1 names a record.
struct SceneDrawEntry {
  std::uint8_t present = kSceneEntryAbsent;
  std::uint8_t layer = 1;
  std::uint32_t record = 0;
  std::uint32_t size = 0;
  std::int32_t key = 0;
  friend bool operator==(const SceneDrawEntry&, const SceneDrawEntry&) = default;
};

// One of the engine's environment objects: its slot and identity beside its draw entry.
struct SceneObjectEntry {
  std::uint32_t slot = 0;
  std::uint64_t identity = 0;
  SceneDrawEntry entry{};
  friend bool operator==(const SceneObjectEntry&, const SceneObjectEntry&) = default;
};

// A water layer slot: active flag (0 empty, 2 inactive, otherwise active), depth key, position and
// depths (16.16), parallax flags (bit 0: x uses the parallax depth, bit 1: y does), resource word
// (low 16 bits 1 the water layer, 2 the backdrop; bit 16 repeats horizontally) and phase.
struct WaterLayerSlot {
  std::uint8_t active = 0;
  std::int32_t key = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  std::int32_t near_depth = 0;
  std::int32_t parallax_depth = 0;
  std::uint8_t parallax_flags = 0;
  std::uint32_t resource = 0;
  std::uint16_t phase = 0;
  friend bool operator==(const WaterLayerSlot&, const WaterLayerSlot&) = default;
};

// An active water layer slot as it was placed: its projected position (whole scene pixels) and the
// index of its plain layer record.
struct WaterLayerRecord {
  WaterLayerSlot slot{};
  std::array<std::int32_t, 2> position{};
  std::uint32_t record = 0;
  friend bool operator==(const WaterLayerRecord&, const WaterLayerRecord&) = default;
};

// The visible part of the terrain: destination (scene pixels) and source (terrain pixels) rectangles
// and the flag byte (0 over opaque black, 1 over the scene, kTerrainNotVisible without any part).
struct TerrainClip {
  std::array<std::int32_t, 4> destination{};
  std::array<std::int32_t, 4> source{};
  std::uint8_t flag = kTerrainNotVisible;
  friend bool operator==(const TerrainClip&, const TerrainClip&) = default;
};

// The scene of one frame. It starts cleared and is replaced whole by each successful composition,
// so that a failed one leaves the previous frame's scene in place.
struct ComposedScene {
  bool present = false;
  std::vector<SceneRecord> records;
  // The terrain first, then the water layers, the gradient, the backdrop items, the scene details
  // and the clouds.
  std::vector<SceneDrawEntry> entries;
  std::vector<SceneObjectEntry> objects;
  std::vector<WaterLayerRecord> water_layers;
  TerrainClip terrain{};
  std::array<std::int32_t, 2> logical_size{};  // w, h
  std::array<float, 2> origin{};               // screen point of scene pixel (0, 0)
  float scale = 0.0F;                          // points per scene pixel
  std::array<std::int32_t, 2> centre{};        // the view's centre, 16.16 world pixels
};

}  // namespace zk::presentation
