// The sentences of the scene preview's failures: every variant and case of the scene error and the
// terrain contact error, the nested sentences, and the loading job's failure text around them.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "scene_preview_fixture.h"
#include "zk/scene_preview/scene_preview.h"
#include "zk/scene_preview/scene_preview_error.h"

namespace zk::scene_preview::error_tests {
namespace {

using Kind = ScenePreviewError::Kind;
using Airborne = ScenePreviewError::AirborneCase;
using Frames = ScenePreviewError::FramesCase;

// The name is there to label a failing row. The sentence is compared whole, so a change of one
// word, number or full stop fails its row.
struct SentenceCase {
  const char* name;
  ScenePreviewError error;
  std::string sentence;
};

// The factory takes a kind and one number, so the case and the limit are set afterwards. The limit
// stays 0 for a case whose sentence shows none, such as Storage. For Frames::Sprite the value is
// the sprite number, and the caller still has to fill in the nested sprite error.
ScenePreviewError frames_error(Frames frames_case, std::uint64_t value, std::uint64_t limit = 0) {
  ScenePreviewError error = ScenePreviewError::of(Kind::AirborneFrames, value);
  error.frames_case = frames_case;
  error.limit = limit;
  return error;
}

// Each call builds an equal error, so the sentence taken from one call can be compared with the
// text nested in another. Width 0 and height 12 differ, which lets the nested test look for both
// numbers.
sprite_preview::SpritePreviewError non_positive_sprite() {
  sprite_preview::SpritePreviewError error =
      sprite_preview::SpritePreviewError::of(sprite_preview::SpritePreviewError::Kind::NonPositiveSize);
  error.width = 0;
  error.height = 12;
  return error;
}

TEST(ScenePreviewErrorText, EachFixedVariantHasItsSentence) {
  ScenePreviewError mismatch = ScenePreviewError::of(Kind::TerrainColorsMismatch);
  // The sizes share their width and differ in height, so the expected sentence shows which pair is
  // the colours and which is the plane. Swapping them would print 700 before 696.
  mismatch.colors_size = {1920, 696};
  mismatch.plane_size = {1920, 700};
  // The byte counts sit one past their limits: 16777217 is 16 × 1024 × 1024 + 1, and 4194305 is 4
  // × 1024 × 1024 + 1. Entry mode 101 is 6 × 16 + 5 and prints as 0x65. Without a second argument,
  // too_large reports the 16 MiB limit.
  const std::vector<SentenceCase> cases = {
      {"the 16 MiB limit", ScenePreviewError::too_large(16'777'217),
       "Scene resource has 16777217 bytes; the limit is 16777216."},
      {"a raiser's own limit", ScenePreviewError::too_large(4'194'305, 4'194'304),
       "Scene resource has 4194305 bytes; the limit is 4194304."},
      {"flat-walk metadata", ScenePreviewError::of(Kind::FlatWalkMetadata),
       "Walking preview needs the supported flat-walk sprite and footprint metadata."},
      {"frame bytes", frames_error(Frames::Bytes, 20'000'000, 16'777'216),
       "Airborne resources and frames need 20000000 bytes; the limit is 16777216."},
      {"frame storage", frames_error(Frames::Storage, 0), "Airborne frame storage exceeds supported sizes."},
      {"entry mode", ScenePreviewError::of_airborne(Airborne::EntryMode, 101),
       "Unsupported preview entry mode 0x65."},
      {"already begun", ScenePreviewError::of_airborne(Airborne::AlreadyBegun),
       "This airborne preview has already begun."},
      {"stopped", ScenePreviewError::of_airborne(Airborne::Stopped),
       "The airborne preview is stopped; reset it before another step."},
      {"sprite request", ScenePreviewError::of_airborne(Airborne::SpriteRequest, 0x2f),
       "Sprite request 0x2f is outside the supported airborne frames."},
      {"entry failure", ScenePreviewError::of_airborne(Airborne::EntryFailure, 0, "tumbet entry service: x"),
       "Could not enter the airborne preview: tumbet entry service: x"},
      {"motion failure",
       ScenePreviewError::of_airborne(Airborne::MotionFailure, 0, "motion contact has no edge word"),
       "Could not step the airborne preview: motion contact has no edge word"},
      {"colour mismatch", mismatch, "Terrain colors [1920, 696] differ from the overlap plane [1920, 700]."},
      {"reserve", ScenePreviewError::of(Kind::Reserve, 5'349'120),
       "Could not reserve 5349120 bytes for the scene."},
      {"message", ScenePreviewError::message_of("Reset the preview pose before walking again."),
       "Reset the preview pose before walking again."},
  };
  for (const SentenceCase& c : cases) {
    EXPECT_EQ(scene_preview_error_text(c.error), c.sentence) << c.name;
    EXPECT_EQ(c.error.message(), c.sentence) << c.name;
  }
}

TEST(ScenePreviewErrorText, AnUnreadableLandscapeAsksForACompleteFileWithoutItsCause) {
  terrain::TerrainError unreadable;
  // The expected text ends after the advice, with no colon and no terrain sentence, unlike the
  // width failure below.
  unreadable.kind = terrain::TerrainError::Kind::LandscapeUnreadable;
  EXPECT_EQ(scene_preview_error_text(ScenePreviewError::of_terrain(unreadable)),
            "Could not load the landscape. Choose a complete supported LND file.");
  // Any other terrain failure explains itself after the prefix.
  terrain::TerrainError too_wide;
  too_wide.kind = terrain::TerrainError::Kind::AxisTooLarge;
  too_wide.width = 5000;
  too_wide.height = 10;
  // The tail comes from the terrain error itself, so this pins the prefix and the joining, while
  // the terrain wording can change in its own module.
  EXPECT_EQ(scene_preview_error_text(ScenePreviewError::of_terrain(too_wide)),
            "Could not prepare scene terrain: " + too_wide.message());
  // Bytes that are no landscape at all reach the scene as that same sentence.
  const std::vector<std::uint8_t> notes = {'n', 'o', 't', 'e', 's'};
  auto refused = build_sprite_pose_scene(notes, test::figure_sprite(1, 0), 0, 0);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().kind, Kind::Terrain);
  EXPECT_EQ(refused.error().message(), "Could not load the landscape. Choose a complete supported LND file.");
}

TEST(ScenePreviewErrorText, NestedErrorsShowTheirOwnSentences) {
  // A walking failure adds no prefix; its frame failure names the sprite error.
  walk_preview::WalkingPreviewError walking =
      walk_preview::WalkingPreviewError::of(walk_preview::WalkingPreviewError::Kind::Frames);
  // The nesting is two deep: a sprite error in a walking error in a scene error. The walking layer
  // supplies the words before the colon, and the scene layer hands its text on unchanged.
  walking.frames = non_positive_sprite();
  const std::string sprite_sentence = non_positive_sprite().message();
  // These two searches keep the comparisons below from passing on an empty or general sentence:
  // the sizes 0 and 12 have to be in the text that is nested.
  EXPECT_NE(sprite_sentence.find('0'), std::string::npos);
  EXPECT_NE(sprite_sentence.find("12"), std::string::npos);
  EXPECT_EQ(scene_preview_error_text(ScenePreviewError::of_walking(walking)),
            "Could not prepare walking frames: " + sprite_sentence);
  EXPECT_EQ(scene_preview_error_text(ScenePreviewError::of_walking(walk_preview::WalkingPreviewError::of(
                walk_preview::WalkingPreviewError::Kind::UnsupportedGround))),
            "Place the preview on supported terrain; the previous pose has been retained.");

  ScenePreviewError sprite = ScenePreviewError::of(Kind::Sprite);
  sprite.sprite = non_positive_sprite();
  EXPECT_EQ(sprite.message(), "Could not prepare scene sprite: " + sprite_sentence);
  // The same sprite field serves Kind::Sprite and this frames case; the kind and the case choose
  // the prefix. The value 46 is 2 × 16 + 14 and appears as 0x2e.
  ScenePreviewError frame = frames_error(Frames::Sprite, 46);
  frame.sprite = non_positive_sprite();
  EXPECT_EQ(frame.message(), "Could not prepare sprite 0x2e: " + sprite_sentence);

  ScenePreviewError colors = ScenePreviewError::of(Kind::Colors);
  colors.colors = preview::ImagePreviewError::of(preview::ImagePreviewError::Kind::Reserve, 64);
  EXPECT_EQ(colors.message(), "Could not prepare scene colors: " + colors.colors->message());
}

TEST(PreviewTerrainContactErrorText, EachVariantHasItsSentence) {
  using ContactKind = PreviewTerrainContactError::Kind;
  sim::ContactRegistryError duplicate;
  duplicate.cause = sim::ContactRegistryError::Cause::DuplicateIdentity;
  duplicate.identity = 3;
  // Each error is filled in order with its kind, its value and a registry error. The registry row
  // takes its text from the nested error, while the other rows leave that part empty. Values print
  // as hexadecimal without padding, so 2 becomes 0x2.
  const std::vector<std::pair<PreviewTerrainContactError, std::string>> cases = {
      {{ContactKind::Registry, 0, duplicate},
       "Preview terrain contact failed: " + sim::contact_error_text(duplicate)},
      {{ContactKind::ContactMask, 0x12, {}}, "Unsupported preview contact mask 0x12."},
      {{ContactKind::FootprintIdentity, 2, {}}, "Unsupported preview footprint identity 0x2."},
      {{ContactKind::ActorCategory, 0xff, {}}, "Unsupported preview actor category 0xff."},
      {{ContactKind::FreeRequest, 0x10000, {}}, "Unsupported preview free request 0x10000."},
  };
  for (const auto& [error, sentence] : cases) EXPECT_EQ(preview_terrain_contact_error_text(error), sentence);
}

TEST(ScenePreparationFailureText, NamesBothFilesTheEntryAndTheCause) {
  // The arguments come as landscape, sprite directory and entry, but the sentence names the entry
  // before the directory. Three different strings make a swap visible.
  EXPECT_EQ(scene_preparation_failure_text("data/land.lnd", "data/sprites.dir", "data\\spr\\wwalk.spr",
                                           ScenePreviewError::of(Kind::Reserve, 64)),
            "Could not prepare terrain data/land.lnd and tumbet data\\spr\\wwalk.spr from data/sprites.dir: "
            "Could not reserve 64 bytes for the scene.");
}

}  // namespace
}  // namespace zk::scene_preview::error_tests
