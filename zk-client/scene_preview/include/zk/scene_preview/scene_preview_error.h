// The failures of building and stepping a scene preview, each with its one sentence: the error of
// building a scene and of its walking and airborne steps (`ScenePreviewError`), the error of the
// airborne walker's terrain contact checks (`PreviewTerrainContactError`), and the loading job's
// failure text around a scene error. The walking preview's own error stays with the walking frames
// (zk_walk_preview), where the startup scene check uses it too; a scene error carries it whole.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>

#include "zk/base/boxed.h"
#include "zk/preview/image_preview.h"
#include "zk/sim/contact_registry.h"
#include "zk/sprite_preview/sprite_preview.h"
#include "zk/terrain/landscape_terrain.h"
#include "zk/walk_preview/walk_frames.h"

namespace zk::scene_preview {

// Each input of a scene (the landscape, the sprite entry) holds at most 16 MiB.
inline constexpr std::uint64_t kMaxSceneInputBytes = 16'777'216;

struct ScenePreviewError {
  enum class Kind : std::uint8_t {
    ResourceTooLarge = 0,
    Terrain = 1,
    Walking = 2,
    FlatWalkMetadata = 3,
    AirborneFrames = 4,
    Airborne = 5,
    Colors = 6,
    Sprite = 7,
    TerrainColorsMismatch = 8,
    Reserve = 9,
    Message = 10,
  };
  // The three cases of `AirborneFrames`.
  enum class FramesCase : std::uint8_t {
    Bytes = 0,    // value: the bytes needed, limit: the limit
    Storage = 1,  // the frame storage exceeds the supported sizes
    Sprite = 2,   // value: the sprite number, sprite: its failure
  };
  // The six cases of `Airborne`.
  enum class AirborneCase : std::uint8_t {
    EntryMode = 0,  // value: the entry mode
    AlreadyBegun = 1,
    Stopped = 2,
    SpriteRequest = 3,  // value: the sprite request
    EntryFailure = 4,   // text: the entry failure's sentence
    MotionFailure = 5,  // text: the motion failure's sentence
  };

  Kind kind = Kind::Message;
  FramesCase frames_case = FramesCase::Bytes;
  AirborneCase airborne_case = AirborneCase::EntryMode;
  // ResourceTooLarge: the byte count and the raiser's limit; Reserve: the byte count; the counts,
  // numbers and words of the cases above.
  std::uint64_t value = 0;
  std::uint64_t limit = kMaxSceneInputBytes;
  // TerrainColorsMismatch: the colour picture's size and the overlap plane's.
  std::array<std::uint16_t, 2> colors_size{};
  std::array<std::uint16_t, 2> plane_size{};
  base::Boxed<terrain::TerrainError> terrain{terrain::TerrainError{}};                          // Terrain
  base::Boxed<walk_preview::WalkingPreviewError> walking{walk_preview::WalkingPreviewError{}};  // Walking
  base::Boxed<preview::ImagePreviewError> colors{preview::ImagePreviewError{}};                 // Colors
  base::Boxed<sprite_preview::SpritePreviewError> sprite{
      sprite_preview::SpritePreviewError{}};  // Sprite, AirborneFrames
  std::string text;  // Message; the nested sentence of the airborne entry and motion failures

  [[nodiscard]] static ScenePreviewError of(Kind kind, std::uint64_t value = 0);
  [[nodiscard]] static ScenePreviewError too_large(std::uint64_t bytes,
                                                   std::uint64_t limit = kMaxSceneInputBytes);
  [[nodiscard]] static ScenePreviewError message_of(std::string text);
  [[nodiscard]] static ScenePreviewError of_terrain(terrain::TerrainError error);
  [[nodiscard]] static ScenePreviewError of_walking(walk_preview::WalkingPreviewError error);
  [[nodiscard]] static ScenePreviewError of_airborne(AirborneCase airborne_case, std::uint64_t value = 0,
                                                     std::string text = {});
  // The fixed sentence of the variant, with the nested error's own sentence where it carries one.
  [[nodiscard]] std::string message() const;
};

struct PreviewTerrainContactError {
  enum class Kind : std::uint8_t {
    Registry = 0,
    ContactMask = 1,
    FootprintIdentity = 2,
    ActorCategory = 3,
    FreeRequest = 4,
  };
  Kind kind = Kind::Registry;
  std::uint32_t value = 0;             // the refused value of the four refusals
  sim::ContactRegistryError registry;  // Registry

  [[nodiscard]] std::string message() const;
  friend bool operator==(const PreviewTerrainContactError&, const PreviewTerrainContactError&) = default;
};

// The sentences the scene preview shows for its failures.
[[nodiscard]] std::string scene_preview_error_text(const ScenePreviewError& error);
[[nodiscard]] std::string preview_terrain_contact_error_text(const PreviewTerrainContactError& error);

// "Could not prepare terrain {} and tumbet {} from {}: {}": the landscape's path, the entry, the
// archive's path and the scene error's sentence.
[[nodiscard]] std::string scene_preparation_failure_text(std::string_view landscape, std::string_view archive,
                                                         std::string_view entry,
                                                         const ScenePreviewError& error);

}  // namespace zk::scene_preview
