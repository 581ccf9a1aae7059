// The sentences of the scene preview's failures. A nested error's own sentence stands in place of
// its prefix's placeholder; a walking failure inside a scene error adds no prefix of its own, and a
// landscape that could not be read at all asks for a complete file instead of explaining itself.
#include "zk/scene_preview/scene_preview_error.h"

#include <fmt/format.h>

#include <utility>

namespace zk::scene_preview {

// The other factories start here and then fill in the fields their kind needs; the rest keep their
// defaults.
ScenePreviewError ScenePreviewError::of(Kind kind, std::uint64_t value) {
  ScenePreviewError error;
  error.kind = kind;
  error.value = value;
  return error;
}

// The size goes into the shared value field and the limit into its own, where message() reads them
// back.
ScenePreviewError ScenePreviewError::too_large(std::uint64_t bytes, std::uint64_t limit) {
  ScenePreviewError error = of(Kind::ResourceTooLarge, bytes);
  error.limit = limit;
  return error;
}

ScenePreviewError ScenePreviewError::message_of(std::string text) {
  ScenePreviewError error = of(Kind::Message);
  error.text = std::move(text);
  return error;
}

// Keeps the whole terrain error, not its text, because message() chooses its sentence by that
// error's kind.
ScenePreviewError ScenePreviewError::of_terrain(terrain::TerrainError terrain_error) {
  ScenePreviewError error = of(Kind::Terrain);
  error.terrain = std::move(terrain_error);
  return error;
}

// The walking error is kept whole and put into words only when message() is called.
ScenePreviewError ScenePreviewError::of_walking(walk_preview::WalkingPreviewError walking_error) {
  ScenePreviewError error = of(Kind::Walking);
  error.walking = std::move(walking_error);
  return error;
}

// Which argument shows up depends on the case: value appears for an entry mode or a sprite
// request, text for an entry or motion failure, and neither for the two remaining cases.
ScenePreviewError ScenePreviewError::of_airborne(AirborneCase airborne_case, std::uint64_t value,
                                                 std::string text) {
  ScenePreviewError error = of(Kind::Airborne, value);
  error.airborne_case = airborne_case;
  error.text = std::move(text);
  return error;
}

namespace {

// The sprite case reads the nested sprite error, so whoever sets that case must also set the
// error. The bytes case needs both value and limit.
std::string airborne_frames_text(const ScenePreviewError& error) {
  switch (error.frames_case) {
    case ScenePreviewError::FramesCase::Bytes:
      return fmt::format("Airborne resources and frames need {} bytes; the limit is {}.", error.value,
                         error.limit);
    case ScenePreviewError::FramesCase::Storage:
      return "Airborne frame storage exceeds supported sizes.";
    case ScenePreviewError::FramesCase::Sprite:
      return fmt::format("Could not prepare sprite {:#x}: {}", error.value, error.sprite->message());
  }
  // Reached only when the case holds none of the listed values; it repeats the storage sentence so
  // that the caller still gets some text.
  return "Airborne frame storage exceeds supported sizes.";
}

// The stopped and motion failure sentences use the same wording as step_airborne_preview, so a
// change to one belongs in both places.
std::string airborne_text(const ScenePreviewError& error) {
  switch (error.airborne_case) {
    case ScenePreviewError::AirborneCase::EntryMode:
      return fmt::format("Unsupported preview entry mode {:#x}.", error.value);
    case ScenePreviewError::AirborneCase::AlreadyBegun:
      return "This airborne preview has already begun.";
    case ScenePreviewError::AirborneCase::Stopped:
      return "The airborne preview is stopped; reset it before another step.";
    case ScenePreviewError::AirborneCase::SpriteRequest:
      return fmt::format("Sprite request {:#x} is outside the supported airborne frames.", error.value);
    case ScenePreviewError::AirborneCase::EntryFailure:
      return fmt::format("Could not enter the airborne preview: {}", error.text);
    case ScenePreviewError::AirborneCase::MotionFailure:
      return fmt::format("Could not step the airborne preview: {}", error.text);
  }
  return "The airborne preview is stopped; reset it before another step.";
}

}  // namespace

// Each kind reads only its own fields. The terrain, walking, colours and sprite kinds dereference
// their nested error, so it must be present before this is called. A new kind needs a case here,
// or it falls through to the bare text.
std::string ScenePreviewError::message() const {
  switch (kind) {
    case Kind::ResourceTooLarge:
      return fmt::format("Scene resource has {} bytes; the limit is {}.", value, limit);
    case Kind::Terrain:
      // Decided by the terrain error's variant, never by its text.
      if (terrain->kind == terrain::TerrainError::Kind::LandscapeUnreadable)
        return "Could not load the landscape. Choose a complete supported LND file.";
      // The other terrain failures keep their own explanation behind the prefix.
      return fmt::format("Could not prepare scene terrain: {}", terrain->message());
    case Kind::Walking:
      return walk_preview::walking_preview_error_text(*walking);
    case Kind::FlatWalkMetadata:
      return "Walking preview needs the supported flat-walk sprite and footprint metadata.";
    case Kind::AirborneFrames:
      return airborne_frames_text(*this);
    case Kind::Airborne:
      return airborne_text(*this);
    case Kind::Colors:
      return fmt::format("Could not prepare scene colors: {}", colors->message());
    case Kind::Sprite:
      return fmt::format("Could not prepare scene sprite: {}", sprite->message());
    case Kind::TerrainColorsMismatch:
      return fmt::format("Terrain colors [{}, {}] differ from the overlap plane [{}, {}].", colors_size[0],
                         colors_size[1], plane_size[0], plane_size[1]);
    // Here value is the number of bytes asked for, whereas for an oversized resource it is the
    // number received.
    case Kind::Reserve:
      return fmt::format("Could not reserve {} bytes for the scene.", value);
    case Kind::Message:
      return text;
  }
  return text;
}

// Only the registry kind carries a nested error; the others print the refused value in
// hexadecimal, so a mask of 16 reads 0x10.
std::string PreviewTerrainContactError::message() const {
  switch (kind) {
    case Kind::Registry:
      return fmt::format("Preview terrain contact failed: {}", sim::contact_error_text(registry));
    case Kind::ContactMask:
      return fmt::format("Unsupported preview contact mask {:#x}.", value);
    case Kind::FootprintIdentity:
      return fmt::format("Unsupported preview footprint identity {:#x}.", value);
    case Kind::ActorCategory:
      return fmt::format("Unsupported preview actor category {:#x}.", value);
    case Kind::FreeRequest:
      return fmt::format("Unsupported preview free request {:#x}.", value);
  }
  return fmt::format("Unsupported preview contact mask {:#x}.", value);
}

std::string scene_preview_error_text(const ScenePreviewError& error) {
  return error.message();
}

std::string preview_terrain_contact_error_text(const PreviewTerrainContactError& error) {
  return error.message();
}

// The parameters and the sentence differ in order: landscape L, archive A and entry E give "Could
// not prepare terrain L and tumbet E from A", followed by the error's own sentence.
std::string scene_preparation_failure_text(std::string_view landscape, std::string_view archive,
                                           std::string_view entry, const ScenePreviewError& error) {
  return fmt::format("Could not prepare terrain {} and tumbet {} from {}: {}", landscape, entry, archive,
                     error.message());
}

}  // namespace zk::scene_preview
