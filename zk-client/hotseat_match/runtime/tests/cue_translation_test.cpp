// Committed cue requests, the FIFO walk of the markers over their sidecars, and the audio queues.
#include "zk/runtime/cue_translation.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "zk/runtime/cue_queues.h"

namespace zk::runtime {
namespace {

using engine::CommonCueRecord;
using engine::CueRequest;
using engine::EntityEffect;
using engine::JournalIndexEntry;
using Raw = std::array<std::uint8_t, 20>;

// Volumes and pitches are compared as raw fixed-point integers, so unit scale is spelled kOne here
// and a doubled pitch is 2 * kOne.
constexpr std::int32_t kOne = base::kFixedOne.raw();

// Answers every admitted common cue with its sound plus 1000, or with a refusal.
class RecordingSounds final : public CueSoundRegistry {
 public:
  [[nodiscard]] std::expected<std::uint64_t, base::TextError> resolve_sound_source(
      const CommonCue& cue) const override {
    // The cue is noted before the refusal is looked at, so asked also holds the cues that were
    // turned down.
    asked.push_back(cue);
    if (refusal) return std::unexpected(base::TextError(*refusal));
    // The sound is widened to 64 bits before the addition. Sound 40 comes back as 1040, which lets
    // a test tell the registry's answer from the number that was asked for.
    return std::uint64_t{cue.sound} + 1000;
  }
  // Mutable because resolve_sound_source is const in the interface; a const RecordingSounds can
  // still take notes.
  mutable std::vector<CommonCue> asked{};
  // No value means every cue is admitted. Once set, its text is returned as the error for each
  // later call until a test resets it.
  std::optional<std::string> refusal{};
};

// Echoes the serial in the environment record it returns, so a test can follow one serial from the
// commit into the environment queue.
class RecordingAudio final : public MatchCueAudio {
 public:
  [[nodiscard]] EnvironmentAudioRecord commit_match_cues(const CueRecord& record) override {
    committed.push_back(record.serial);
    return EnvironmentAudioRecord{record.serial, {}};
  }
  std::vector<std::uint64_t> committed{};
};

// Actor slots 3 and 6 are occupied (6 is not registered); principal identity 100 and the vacant
// slot 10 are registered.
std::shared_ptr<const CueSourceRegistry> step_sources() {
  auto sources = std::make_shared<CueSourceRegistry>();
  // Each row starts with the entity, then the physical source and second word that a cue resolved
  // for it carries: entity 3 gives 0x1003 and 7.
  sources->admitted = {{3, 0x1003, 7, 0}, {6, 0x1006, 0, 0}, {100, 0x2064, 1, 1}};
  // The last word here is what a team cue is matched against: 0xBB finds the row of slot 10. Row
  // 100 holds zero there, yet a team cue with team 0 finds no source.
  sources->registered = {{3, 0x1003, 7, 0xAA}, {100, 0x2064, 1, 0}, {10, 0x100A, 0, 0xBB}};
  return sources;
}

// Stores the word in the first four bytes, lowest byte first: 0xBEEF becomes EF BE 00 00. A raw
// marker must name the same word. Byte 4 is set to a value outside the word, so comparing whole
// entries covers more than the part the marker repeats.
Raw raw_entry(std::uint32_t word) {
  Raw raw{};
  raw[0] = static_cast<std::uint8_t>(word);
  raw[1] = static_cast<std::uint8_t>(word >> 8);
  raw[2] = static_cast<std::uint8_t>(word >> 16);
  raw[3] = static_cast<std::uint8_t>(word >> 24);
  raw[4] = 0x55;
  return raw;
}

// The sidecar position is the last data word here, whereas entity and common markers carry it
// first. The word must equal the one stored in the raw entry at that position.
JournalIndexEntry raw_marker(std::uint64_t slot, std::uint32_t word, std::uint32_t position,
                             std::uint32_t kind = kRawActorMarker) {
  return JournalIndexEntry{slot, kind, {2, word, position}};
}

// The 64-bit appearance is split into its low and then its high half: 0x1'0000'0002 at position 0
// gives the words {0, 2, 1}.
JournalIndexEntry entity_marker(std::uint64_t entity, std::uint32_t position, std::uint64_t appearance,
                                std::uint32_t kind = kEntityMarker) {
  return JournalIndexEntry{
      entity,
      kind,
      {position, static_cast<std::uint32_t>(appearance), static_cast<std::uint32_t>(appearance >> 32)}};
}

// A common marker must come from the common cue entity and leave its last two words zero; the
// table of marker cases breaks each of these rules in turn.
JournalIndexEntry common_marker(std::uint32_t position) {
  return JournalIndexEntry{engine::kCommonCueEntity, kCommonMarker, {position, 0, 0}};
}

// The input of one step: requests, markers, and the three sidecars the markers index by position.
// The queued audio requests stay out of view() because commit_visit_cues takes them from the
// CueQueues instead.
struct Translation {
  std::vector<JournalIndexEntry> requests;
  std::vector<JournalIndexEntry> markers;
  std::vector<Raw> raw;
  std::vector<EntityEffect> entity;
  std::vector<CommonCueRecord> common;
  std::vector<CueRequest> queued;

  [[nodiscard]] CommittedCues view() const { return CommittedCues{requests, markers, raw, entity, common}; }
  [[nodiscard]] std::expected<CueRecord, base::TextError> run(
      const RecordingSounds& sounds = RecordingSounds{}) const {
    // Tick block and serial are fixed, so the test of the complete record can look for exactly 9,
    // 0x8000 and 77.
    return translate_committed_cues(view(), step_sources(), sounds, CueTickBlock{9, 0x8000}, 77, queued);
  }
};

// Folds both outcomes into one string, so a table can expect "success" or an error sentence with
// the same comparison, and a mismatch prints the sentence that came instead.
std::string failure_of(const std::expected<CueRecord, base::TextError>& result) {
  return result ? std::string("success") : result.error().message();
}

// ---- committed requests -----------------------------------------------------------------------

struct RequestCase {
  // The defaults describe a cue at unit volume and pitch, so a row names only what differs. For a
  // row that expects a failure, the type, volume and pitch are not looked at.
  JournalIndexEntry request;
  std::string failure;  // empty: resolves
  ResolvedCueType type = ResolvedCueType::kPlain;
  std::int32_t volume = kOne;
  std::int32_t pitch = kOne;
};

TEST(ResolveCueRequest, ChecksEachTakenKind) {
  // Tool and loop rows must repeat the source's physical word, 0x1003 for slot 3. A loop effect
  // takes its third word as the volume: 0x8000 stays 0x8000. In a bank effect the second and third
  // words act together: 23 with 5 doubles the pitch, 22 with 5 or 23 with 3 leaves it at one, and
  // 23 with 2 is refused. A queued cue accepts only 0 or 1 as its third word.
  const RequestCase cases[] = {
      {{3, kPlainCueKind, {1, 2, 3}}, "", ResolvedCueType::kPlain},
      {{100, kPlainCueKind, {1, 2, 3}}, "", ResolvedCueType::kPlain},  // a registered principal
      {{10, kPlainCueKind, {1, 2, 3}}, "", ResolvedCueType::kPlain},   // a vacant slot that is registered
      {{4, kPlainCueKind, {1, 2, 3}}, std::string(kNoPhysicalSourceText)},
      {{608, kPlainCueKind, {1, 2, 3}}, std::string(kNoPhysicalSourceText)},
      {{3, kToolSoundKind, {0x1003, 9, 0}}, "", ResolvedCueType::kToolSound},
      {{3, kToolSoundKind, {0x1004, 9, 0}}, std::string(kToolSoundWordsText)},
      {{3, kToolSoundKind, {0x1003, 9, 1}}, std::string(kToolSoundWordsText)},
      {{3, kToolStopKind, {0x1003, 0, 0}}, "", ResolvedCueType::kToolStop},
      {{3, kToolStopKind, {0x1003, 1, 0}}, std::string(kToolSoundWordsText)},
      {{3, kLoopEffectKind, {0x1003, 25, 0x8000}}, "", ResolvedCueType::kEffect, 0x8000},
      {{3, kLoopEffectKind, {0x1003, 26, 7}}, "", ResolvedCueType::kEffect, 7},
      {{3, kLoopEffectKind, {0x1003, 24, 7}}, std::string(kEffectParametersText)},
      {{3, kLoopEffectKind, {0x1002, 25, 7}}, std::string(kEffectParametersText)},
      {{3, kBankEffectKind, {0x1003, 23, 5}}, "", ResolvedCueType::kEffect, kOne, 2 * kOne},
      {{3, kBankEffectKind, {0x1003, 22, 5}}, "", ResolvedCueType::kEffect},
      {{3, kBankEffectKind, {0x1003, 23, 3}}, "", ResolvedCueType::kEffect},
      {{3, kBankEffectKind, {0x1003, 23, 1}}, "", ResolvedCueType::kEffect},
      {{3, kBankEffectKind, {0x1003, 23, 2}}, std::string(kEffectParametersText)},
      {{3, kQueuedCueKind, {40, 2, 0}}, "", ResolvedCueType::kEffect},
      {{3, kQueuedCueKind, {40, 2, 1}}, "", ResolvedCueType::kEffect},
      {{3, kQueuedCueKind, {40, 2, 2}}, std::string(kBankSelectorText)},
      {{6, kQueuedCueKind, {40, 2, 0}}, std::string(kNoCommonSourceText)},  // admitted, not registered
  };
  const auto sources = step_sources();
  // No refusal is set, so a failing row fails in the request checks and not in the sound registry.
  const RecordingSounds sounds;
  for (const RequestCase& c : cases) {
    const auto resolved = resolve_cue_request(c.request, *sources, sounds);
    const std::string label = std::to_string(c.request.entity) + "/" + std::to_string(c.request.kind) + "/" +
                              std::to_string(c.request.data[1]) + "/" + std::to_string(c.request.data[2]);
    if (!c.failure.empty()) {
      ASSERT_FALSE(resolved.has_value()) << label;
      EXPECT_EQ(resolved.error().message(), c.failure) << label;
      continue;
    }
    // The streamed message is evaluated only when the assertion fails, so error() is never read on
    // a result that holds a value.
    ASSERT_TRUE(resolved.has_value()) << label << ": " << resolved.error().message();
    // Two layers are unwrapped: the outer result fails when a check does, while the inner optional
    // is empty for a kind that produces no cue. Kinds in this table must give one.
    ASSERT_TRUE(resolved->has_value()) << label;
    const ResolvedCue& cue = **resolved;
    EXPECT_EQ(cue.type, c.type) << label;
    EXPECT_EQ(cue.volume, c.volume) << label;
    EXPECT_EQ(cue.pitch, c.pitch) << label;
    // The words travel on unchanged, even where one of them has also been read as a volume or has
    // selected a pitch.
    EXPECT_EQ(cue.words, c.request.data) << label;
  }
}

TEST(ResolveCueRequest, CarriesTheSourceAndTheToolParameters) {
  const auto sources = step_sources();
  const RecordingSounds sounds;
  const auto tool = resolve_cue_request({3, kToolSoundKind, {0x1003, 9, 0}}, *sources, sounds);
  ASSERT_TRUE(tool && *tool);
  EXPECT_EQ((*tool)->physical, 0x1003U);
  EXPECT_EQ((*tool)->second, 7U);
  EXPECT_EQ((*tool)->parameters, (std::array<std::uint32_t, 2>{1, 3}));

  const auto registered = resolve_cue_request({100, kPlainCueKind, {0, 0, 0}}, *sources, sounds);
  ASSERT_TRUE(registered && *registered);
  EXPECT_EQ((*registered)->physical, 0x2064U);
  EXPECT_EQ((*registered)->second, 1U);
}

TEST(ResolveCueRequest, AQueuedCueResolvesThroughTheSoundRegistry) {
  const auto sources = step_sources();
  RecordingSounds sounds;
  // The three words are the sound, the bank and the speech flag: {40, 2, 1} asks for sound 40 of
  // bank 2 as speech. Physical and second words are filled in from slot 3's row.
  const auto queued = resolve_cue_request({3, kQueuedCueKind, {40, 2, 1}}, *sources, sounds);
  ASSERT_TRUE(queued && *queued);
  EXPECT_EQ((*queued)->sound, 1040U);
  ASSERT_EQ(sounds.asked.size(), 1U);
  EXPECT_EQ(sounds.asked[0].type, 0U);
  EXPECT_EQ(sounds.asked[0].physical, 0x1003U);
  EXPECT_EQ(sounds.asked[0].second, 7U);
  EXPECT_EQ(sounds.asked[0].sound, 40U);
  EXPECT_EQ(sounds.asked[0].bank, 2U);
  EXPECT_TRUE(sounds.asked[0].speech);

  // Set after the first call, so the same registry now refuses. Its sentence must come through
  // resolve_cue_request unaltered.
  sounds.refusal = "The match sound bank has no such sound.";
  const auto refused = resolve_cue_request({3, kQueuedCueKind, {40, 2, 0}}, *sources, sounds);
  ASSERT_FALSE(refused.has_value());
  EXPECT_EQ(refused.error().message(), "The match sound bank has no such sound.");
}

TEST(ResolveCueRequest, OtherKindsProduceNothingAndAreNotChecked) {
  const auto sources = step_sources();
  const RecordingSounds sounds;
  // Entity 608 has no source here and makes a plain cue fail, so an empty success shows that these
  // kinds are passed over before the source lookup.
  for (const std::uint32_t kind : {0U, 10U, 13U, 14U, 19U, 21U, 1060U}) {
    const auto resolved = resolve_cue_request({608, kind, {1, 2, 3}}, *sources, sounds);
    ASSERT_TRUE(resolved.has_value()) << kind;
    EXPECT_FALSE(resolved->has_value()) << kind;
  }
}

TEST(ResolveCommonCue, FindsPhysicalTeamOrEnvironmentSources) {
  struct Case {
    CommonCue cue;
    std::string failure;
  };
  // Type 3 needs no source but refuses speech. Type 1 looks for the team among the registered
  // rows. Type 0 needs physical and second to match together: 0x2064 with 1 is found, with 0 it is
  // not. Types 2 and 5 find nothing, even with words that would suit type 0.
  const Case cases[] = {
      {{.type = 3, .speech = true}, std::string(kNoSpeechBankText)},
      {{.type = 3}, ""},
      {{.type = 1, .team = 0xAA, .speech = true}, ""},
      {{.type = 1, .team = 0xCC}, std::string(kNoCommonSourceText)},
      {{.type = 1, .team = 0}, std::string(kNoCommonSourceText)},
      {{.type = 0, .physical = 0x2064, .second = 1}, ""},
      {{.type = 0, .physical = 0x2064, .second = 0}, std::string(kNoCommonSourceText)},
      {{.type = 2, .physical = 0x2064, .second = 1}, std::string(kNoCommonSourceText)},
      {{.type = 5}, std::string(kNoCommonSourceText)},
  };
  const auto sources = step_sources();
  const RecordingSounds sounds;
  for (const Case& c : cases) {
    const auto resolved = resolve_common_cue(*sources, sounds, c.cue);
    if (c.failure.empty()) {
      EXPECT_TRUE(resolved.has_value()) << c.cue.type << " " << resolved.error().message();
    } else {
      ASSERT_FALSE(resolved.has_value()) << c.cue.type;
      EXPECT_EQ(resolved.error().message(), c.failure) << c.cue.type;
    }
  }
  // Team 0xBB belongs to vacant slot 10, which is registered but not admitted; registration alone
  // is enough. Sound 4 resolves to 1004.
  const auto team = resolve_common_cue(*sources, sounds, {.type = 1, .team = 0xBB, .sound = 4});
  ASSERT_TRUE(team.has_value());
  EXPECT_EQ(*team, (ResolvedCommonCue{0x100A, 0, 1004}));
}

// ---- the whole translation --------------------------------------------------------------------

Translation complete_step() {
  Translation t;
  t.requests = {{3, kPlainCueKind, {1, 2, 3}}, {3, 1060, {0, 0, 0}}};
  // The kinds are interleaved on purpose: positions count separately for each sidecar, so the
  // second raw marker has position 1 although six other markers stand before it.
  t.markers = {raw_marker(3, 0xBEEF, 0),
               entity_marker(100, 0, 0x1'0000'0002),
               common_marker(0),
               {3, kDirectCommonMarker, {5, 6, 7}},
               {100, kQueuedCueKind, {41, 1, 0}},
               {608, 16, {0, 0, 0}},  // resolved in place: produces nothing
               raw_marker(3, 0xCAFE, 1, kRawActorMarkerAlt),
               common_marker(1)};
  t.raw = {raw_entry(0xBEEF), raw_entry(0xCAFE)};
  t.entity = {EntityEffect{100, 0x1'0000'0002, 3, {}}};
  CommonCueRecord team_cue;
  // Makes the first common entry differ from the second, so the check of common[0] would notice a
  // swapped order.
  team_cue.team = 2;
  t.common = {team_cue, CommonCueRecord{}};
  t.queued = {CueRequest{5, 8, kOne, kOne, 0}};
  return t;
}

TEST(TranslateCommittedCues, AssemblesTheRecordOfAConsistentStep) {
  const Translation t = complete_step();
  const auto record = t.run();
  ASSERT_TRUE(record.has_value()) << record.error().message();
  // Four inputs could have made a cue: the plain request and the queued-cue marker do, while the
  // request of kind 1060 and the marker of kind 16 leave no trace. Requests come before markers.
  ASSERT_EQ(record->cues.size(), 2U);
  EXPECT_EQ(record->cues[0].type, ResolvedCueType::kPlain);
  EXPECT_EQ(record->cues[1].type, ResolvedCueType::kEffect);  // the queued-cue marker
  EXPECT_EQ(record->cues[1].sound, 1041U);
  ASSERT_EQ(record->direct_common.size(), 1U);
  EXPECT_EQ(record->direct_common[0], t.markers[3]);
  ASSERT_EQ(record->raw_actor.size(), 2U);
  EXPECT_EQ(record->raw_actor[1].entry, t.raw[1]);
  ASSERT_EQ(record->entity.size(), 1U);
  EXPECT_EQ(record->entity[0].entry, t.entity[0]);
  ASSERT_EQ(record->common.size(), 2U);
  EXPECT_EQ(record->common[0].entry, t.common[0]);
  EXPECT_EQ(record->queued, t.queued);
  EXPECT_EQ(record->tick, (CueTickBlock{9, 0x8000}));
  EXPECT_EQ(record->serial, 77U);
  ASSERT_NE(record->sources, nullptr);
  EXPECT_EQ(record->sources->admitted.size(), 3U);
}

TEST(TranslateCommittedCues, AnUnconsumedSidecarEntryFailsEvenWhenEveryMarkerIsValid) {
  // Each pass appends one entry that no marker names, to a different sidecar, and leaves the
  // markers alone.
  for (int sidecar = 0; sidecar < 3; ++sidecar) {
    Translation t = complete_step();
    if (sidecar == 0) t.raw.push_back(raw_entry(1));
    if (sidecar == 1) t.entity.push_back(EntityEffect{101, 0, 0, {}});
    if (sidecar == 2) t.common.push_back(CommonCueRecord{});
    EXPECT_EQ(failure_of(t.run()), kUnconsumedSidecarText) << sidecar;
  }
}

TEST(TranslateCommittedCues, EntityIdentities607And609AreAcceptedAnd608IsNot) {
  for (const std::uint64_t entity : {47ULL, 48ULL, 607ULL, 608ULL, 609ULL, 63860ULL, 63861ULL}) {
    Translation t;
    t.markers = {entity_marker(entity, 0, 5)};
    t.entity = {EntityEffect{entity, 5, 0, {}}};
    // The values sit at the edges: 47 and 63861 are refused beside the accepted 48 and 63860, and
    // 608 is refused between two accepted neighbours. The appearance is 5 on both sides, so only
    // the identity can cause the failure.
    const bool valid = entity != 47 && entity != 608 && entity != 63861;
    EXPECT_EQ(failure_of(t.run()), valid ? "success" : std::string(kEntityAppearanceText)) << entity;
  }
}

TEST(TranslateCommittedCues, ARawActorCueFromAVacantSlotHasNoSource) {
  Translation t;
  // Position and word agree with the raw entry, which leaves the missing source of slot 4 as the
  // only thing to fail.
  t.markers = {raw_marker(4, 0xBEEF, 0)};
  t.raw = {raw_entry(0xBEEF)};
  EXPECT_EQ(failure_of(t.run()), kRawSourceText);
}

struct MarkerCase {
  const char* name;
  Translation step;
  std::string_view failure;
};

std::vector<MarkerCase> marker_cases() {
  std::vector<MarkerCase> cases;
  // Each case is built in a fresh Translation, so nothing carries over from the one before. An
  // empty failure means that the step must translate.
  auto add = [&](const char* name, auto&& build, std::string_view failure) {
    Translation t;
    build(t);
    cases.push_back({name, std::move(t), failure});
  };
  add(
      "raw out of order",
      [](Translation& t) {
        // Entry 1 exists, but the first raw marker must name position 0, so this fails on order
        // and not on the sidecar's bounds.
        t.markers = {raw_marker(3, 1, 1)};
        t.raw = {raw_entry(1), raw_entry(1)};
      },
      kRawOrderText);
  add(
      "raw over capacity",
      [](Translation& t) {
        // The marker itself is valid; one entry over the limit is enough. Raw and entity sidecars
        // report this with their order sentence, the common sidecar with one of its own.
        t.markers = {raw_marker(3, 1, 0)};
        t.raw.assign(kCueSidecarLimit + 1, raw_entry(1));
      },
      kRawOrderText);
  add(
      "raw order before source",
      [](Translation& t) {
        // Both the position and the source are wrong here. The order sentence shows which check
        // runs first.
        t.markers = {raw_marker(4, 1, 1)};
        t.raw = {raw_entry(1)};
      },
      kRawOrderText);
  add(
      "raw beyond its sidecar", [](Translation& t) { t.markers = {raw_marker(3, 1, 0)}; }, kRawSidecarText);
  add(
      "raw word differs",
      [](Translation& t) {
        t.markers = {raw_marker(3, 2, 0)};
        t.raw = {raw_entry(1)};
      },
      kRawWordsText);
  add(
      "raw from a registered principal",
      [](Translation& t) {
        // A raw cue may come from principal 100, which a direct common cue further down may not.
        t.markers = {raw_marker(100, 1, 0)};
        t.raw = {raw_entry(1)};
      },
      "");
  add(
      "entity out of order",
      [](Translation& t) {
        t.markers = {entity_marker(100, 1, 5)};
        t.entity = {EntityEffect{100, 5, 0, {}}, EntityEffect{100, 5, 0, {}}};
      },
      kEntityOrderText);
  add(
      "entity over capacity",
      [](Translation& t) {
        t.markers = {entity_marker(100, 0, 5)};
        t.entity.assign(kCueSidecarLimit + 1, EntityEffect{100, 5, 0, {}});
      },
      kEntityOrderText);
  add(
      "entity beyond its sidecar", [](Translation& t) { t.markers = {entity_marker(100, 0, 5)}; },
      kEntitySidecarText);
  add(
      "entity identity differs",
      [](Translation& t) {
        t.markers = {entity_marker(100, 0, 5)};
        t.entity = {EntityEffect{101, 5, 0, {}}};
      },
      kEntityAppearanceText);
  add(
      "entity appearance differs",
      [](Translation& t) {
        // The low halves are both 5 and only the high half differs, so a comparison of 32 bits
        // would let this pass.
        t.markers = {entity_marker(100, 0, 0x1'0000'0005)};
        t.entity = {EntityEffect{100, 5, 0, {}}};
      },
      kEntityAppearanceText);
  // The third word is the engine's owner or effect word: an owner tag (team 1, member 2) or a
  // burst's sprite (32) names no admitted source and is accepted all the same.
  add(
      "entity owner word",
      [](Translation& t) {
        t.markers = {entity_marker(100, 0, 5, kEntityMarkerAlt)};
        t.entity = {EntityEffect{100, 5, 0x2'0000'0001, {}}};
      },
      "");
  add(
      "entity effect word",
      [](Translation& t) {
        t.markers = {entity_marker(100, 0, 5, kEntityMarkerAlt)};
        t.entity = {EntityEffect{100, 5, 32, {}}};
      },
      "");
  add(
      "entity source admitted",
      [](Translation& t) {
        t.markers = {entity_marker(100, 0, 5)};
        t.entity = {EntityEffect{100, 5, 3, {}}};
      },
      "");
  add(
      "common over capacity",
      [](Translation& t) {
        t.markers = {common_marker(0)};
        t.common.assign(kCueSidecarLimit + 1, CommonCueRecord{});
      },
      kCommonCapacityText);
  add(
      "common duplicated",
      [](Translation& t) {
        // Common positions must rise strictly: a repeat fails just like a step backwards.
        t.markers = {common_marker(0), common_marker(0)};
        t.common = {CommonCueRecord{}, CommonCueRecord{}};
      },
      kCommonOrderText);
  add(
      "common backwards",
      [](Translation& t) {
        t.markers = {common_marker(1), common_marker(0)};
        t.common = {CommonCueRecord{}, CommonCueRecord{}};
      },
      kCommonOrderText);
  add(
      "common beyond its sidecar",
      [](Translation& t) {
        // A first position of 1 passes the order check, unlike for raw markers, and fails only
        // because the sidecar holds a single entry.
        t.markers = {common_marker(1)};
        t.common = {CommonCueRecord{}};
      },
      kCommonSidecarText);
  add(
      "common source differs",
      [](Translation& t) {
        t.markers = {JournalIndexEntry{3, kCommonMarker, {0, 0, 0}}};
        t.common = {CommonCueRecord{}};
      },
      kCommonWordsText);
  add(
      "common words differ",
      [](Translation& t) {
        t.markers = {JournalIndexEntry{engine::kCommonCueEntity, kCommonMarker, {0, 1, 0}}};
        t.common = {CommonCueRecord{}};
      },
      kCommonWordsText);
  add(
      "common entry skipped",
      [](Translation& t) {
        // Jumping from 0 to 2 keeps the order, so the walk itself succeeds. Entry 1 is then left
        // over and fails the step.
        t.markers = {common_marker(0), common_marker(2)};
        t.common = {CommonCueRecord{}, CommonCueRecord{}, CommonCueRecord{}};
      },
      kUnconsumedSidecarText);
  add(
      "direct cue of a principal",
      [](Translation& t) {
        t.markers = {{100, kDirectCommonMarkerAlt, {0, 0, 0}}};
      },
      kDirectCommonText);
  add(
      "direct cue of a vacant slot",
      [](Translation& t) {
        // Slot 10 is registered but vacant, and that is not enough for a direct common cue;
        // occupied slot 3 passes in complete_step.
        t.markers = {{10, kDirectCommonMarker, {0, 0, 0}}};
      },
      kDirectCommonText);
  add(
      "a failing request comes first",
      [](Translation& t) {
        // The marker's position 5 would fail as well; the request's sentence wins because requests
        // are resolved first.
        t.requests = {{4, kPlainCueKind, {0, 0, 0}}};
        t.markers = {raw_marker(3, 1, 5)};
      },
      kNoPhysicalSourceText);
  add(
      "a failing in-place marker",
      [](Translation& t) {
        t.markers = {{3, kQueuedCueKind, {1, 2, 3}}};
      },
      kBankSelectorText);
  add(
      "markers before the direct cue check",
      [](Translation& t) {
        // The direct cue stands first and is bad, yet the later raw marker's failure is reported:
        // direct cues are checked only after the marker walk.
        t.markers = {{100, kDirectCommonMarker, {0, 0, 0}}, raw_marker(3, 1, 0)};
      },
      kRawSidecarText);
  return cases;
}

TEST(TranslateCommittedCues, EveryMarkerInconsistencyHasItsSentence) {
  for (const MarkerCase& c : marker_cases()) {
    EXPECT_EQ(failure_of(c.step.run()), c.failure.empty() ? std::string("success") : std::string(c.failure))
        << c.name;
  }
}

// ---- the audio queues -------------------------------------------------------------------------

TEST(CueQueues, ASixtyFifthQueuedRequestIsDropped) {
  CueQueues queues;
  // Sounds 0 to 64 are offered. The last one kept is 63, so a full queue turns the newcomer away
  // and keeps its older requests.
  for (std::uint32_t n = 0; n < 65; ++n) queue_audio_cue(queues, CueRequest{n, 8, kOne, kOne, 0});
  ASSERT_EQ(queues.requests.size(), kQueuedCueRequestLimit);
  EXPECT_EQ(queues.requests.back().sound, 63U);
}

TEST(CueQueues, AVisitCommitTakesTheQueuedRequestsAndDropsTheOldestEnvironmentRecord) {
  CueQueues queues;
  RecordingAudio audio;
  const RecordingSounds sounds;
  // Filled to the limit with serials counting from 0. Adding serial 500 must push out serial 0,
  // which leaves 1 at the front: the opposite of the request queue, which drops the newest.
  for (std::uint64_t n = 0; n < kEnvironmentAudioLimit; ++n) queues.environment.push_back({n, {}});
  queue_audio_cue(queues, CueRequest{5, 8, kOne, kOne, 0});
  const Translation t = complete_step();

  ASSERT_TRUE(commit_visit_cues(queues, audio, t.view(), step_sources(), sounds, {}, 500).has_value());
  EXPECT_TRUE(queues.requests.empty());
  ASSERT_EQ(queues.environment.size(), kEnvironmentAudioLimit);
  EXPECT_EQ(queues.environment.front().serial, 1U);
  EXPECT_EQ(queues.environment.back().serial, 500U);
  ASSERT_EQ(queues.cue_events.size(), 1U);
  EXPECT_EQ(queues.cue_events[0].queued, (std::vector<CueRequest>{CueRequest{5, 8, kOne, kOne, 0}}));
  EXPECT_EQ(audio.committed, (std::vector<std::uint64_t>{500}));
}

TEST(CueQueues, AFailedVisitTranslationReachesNeitherAudioNorTheQueue) {
  CueQueues queues;
  RecordingAudio audio;
  const RecordingSounds sounds;
  queue_audio_cue(queues, CueRequest{5, 8, kOne, kOne, 0});
  Translation t = complete_step();
  // One raw entry without a marker makes the translation fail.
  t.raw.push_back(raw_entry(9));

  const auto failed = commit_visit_cues(queues, audio, t.view(), step_sources(), sounds, {}, 500);
  ASSERT_FALSE(failed.has_value());
  EXPECT_EQ(failed.error().message(), kUnconsumedSidecarText);
  // The request stays queued after the failure, because the queues and the audio are touched only
  // once the translation has succeeded.
  EXPECT_EQ(queues.requests.size(), 1U);
  EXPECT_TRUE(queues.environment.empty());
  EXPECT_TRUE(queues.cue_events.empty());
  EXPECT_TRUE(audio.committed.empty());
}

}  // namespace
}  // namespace zk::runtime
