// The commit of a step's cues into its batch, the batch's bytes, and the runtime record's frame.
#include "zk/cue_commit/cue_commit.h"

#include <algorithm>

#include "zk/base/bytes.h"
#include "zk/base/fixed.h"
#include "zk/cue_commit/sound_names.h"
#include "zk/runtime/cue_translation.h"

namespace zk::cue_commit {

namespace {

// Turns a runtime cue record into a frame of cue records, reduces the frame to its newest eight
// resolved cues, and writes those as bytes that can be read back. Control runs from
// cue_frame_of_record, which picks a record kind for each runtime cue, through the free
// commit_match_cues, which resolves source and name into a CueRing, to encode_committed_cues. The
// audio class chains the three and holds the projection that actor names depend on. Encoder and
// decoder share field order, name tags and the environment source kind, so a change to one needs
// the same change in the other.
constexpr std::uint32_t kEnvironmentSourceKind = 3;
constexpr std::int32_t kOne = base::kFixedOne.raw();
// The loop effect's water channels and the bank effect's kinds, as the runtime admits them.
constexpr std::array<std::uint32_t, 2> kWaterSounds{25, 26};
// A common cue whose marker kind is one of these two gets direct_speech 1, any other gets 0.
constexpr std::array<std::uint32_t, 2> kDirectCommonMarkers{runtime::kDirectCommonMarker,
                                                            runtime::kDirectCommonMarkerAlt};
// Name tags of the batch bytes: none, an effect, a phrase.
constexpr std::uint8_t kNoName = 0;
constexpr std::uint8_t kEffectName = 1;
constexpr std::uint8_t kSpeechName = 2;

// A ring of the last 8 cues, allocated once.
class CueRing {
 public:
  CueRing() { cues_.reserve(kBatchCueLimit); }
  void push(ResolvedCue cue) {
    // While the ring fills, start_ stays 0 and the vector is already oldest first. Once full,
    // start_ marks the oldest cue, which the new one overwrites. After ten pushes, numbered 0 to
    // 9, slots 0 and 1 hold cues 8 and 9 and start_ is 2.
    if (cues_.size() == kBatchCueLimit) {
      cues_[start_] = std::move(cue);
      start_ = (start_ + 1) % kBatchCueLimit;
    } else {
      cues_.push_back(std::move(cue));
    }
  }
  // Callable only on an rvalue ring, because it gives the storage away. The rotation brings the
  // oldest cue to the front: with start_ at 2, slots 2 to 7 come first, then 0 and 1. An empty or
  // partly filled ring rotates by 0.
  [[nodiscard]] std::vector<ResolvedCue> in_order() && {
    std::rotate(cues_.begin(), cues_.begin() + static_cast<std::ptrdiff_t>(start_), cues_.end());
    // cues_ is a member, so a plain return would copy the vector.
    return std::move(cues_);
  }

 private:
  std::vector<ResolvedCue> cues_;
  std::size_t start_ = 0;
};

[[nodiscard]] std::optional<std::string_view> name_of(std::uint32_t sound, bool speech) noexcept {
  return engine_sound_name(sound, speech);
}

[[nodiscard]] ResolvedCue resolve_movement(const CueRecord& record, const CueProjection* projection) {
  const MovementCue& cue = record.movement;
  ResolvedCue resolved;
  resolved.team = cue.team;
  resolved.sound = cue.sound;
  // The speech mode counts only while neither water nor effect is set. Sound 5 with mode 1 is the
  // phrase Bungee.wav; without speech the same id is the effect NukeAnthem.wav.
  const bool speech = cue.voice_like() && cue.speech_mode == 1;
  resolved.speech = speech ? 1 : 0;
  if (record.kind == CueRecordKind::Actor) {
    resolved.source_kind = static_cast<std::uint32_t>(CueSourceKind::Actor);
    resolved.first = cue.member;
    // An actor's cue is named only if its owner team is its own team, the projection knows the
    // member, and it is not a voice-like cue of speech mode 2 or above. Otherwise it keeps its
    // sound id without a name and still takes a slot in the ring.
    const bool named = cue.owner_team == cue.team && projection != nullptr &&
                       projection->find(cue.team, cue.member) != nullptr &&
                       !(cue.voice_like() && cue.speech_mode >= 2);
    if (named) resolved.name = name_of(cue.sound, speech);
  } else {
    resolved.source_kind = static_cast<std::uint32_t>(CueSourceKind::Producer);
    resolved.first = cue.producer[0];
    resolved.second = cue.producer[1];
    // A producer is not looked up in the projection, so its name rests on the sound id alone and a
    // null projection does not matter.
    resolved.name = name_of(cue.sound, speech);
  }
  return resolved;
}

// Identity words that the kind does not use stay 0, so leftovers in them cannot make two equal
// sources differ. An actor keeps the low 32 bits of first (0x100000003 becomes 3), a producer
// keeps both words, and any other kind is identified by team alone. Name and speech are left to
// the caller.
[[nodiscard]] ResolvedCue resolve_common(std::uint32_t kind, std::uint32_t team, std::uint64_t first,
                                         std::uint64_t second, std::uint32_t sound) {
  ResolvedCue resolved;
  resolved.source_kind = kind;
  resolved.team = team;
  resolved.sound = sound;
  if (kind == static_cast<std::uint32_t>(CueSourceKind::Actor)) {
    resolved.first = first & 0xFFFFFFFFU;
  } else if (kind == static_cast<std::uint32_t>(CueSourceKind::Producer)) {
    resolved.first = first;
    resolved.second = second;
  }
  return resolved;
}

// The payload is five little-endian 32-bit fields at offsets 0, 4, 8, 12 and 16; the third and
// fourth are read as signed.
[[nodiscard]] engine::CueRequest request_of_payload(const std::array<std::uint8_t, 20>& payload) noexcept {
  const base::Bytes bytes(payload);
  return engine::CueRequest{base::read_u32_le(bytes, 0), base::read_u32_le(bytes, 4),
                            base::read_i32_le(bytes, 8), base::read_i32_le(bytes, 12),
                            base::read_u32_le(bytes, 16)};
}

// Sets sound as well as raw_sound, because resolve_movement reads only sound. Water, effect and
// speech_mode are not touched; on a fresh record they are 0, so the name is sought among the
// effects. Signed volume and pitch keep their bit pattern, so -1 becomes 0xFFFFFFFF.
void put_raw_words(MovementCue& cue, const engine::CueRequest& raw) noexcept {
  cue.raw_present = 1;
  cue.raw_sound = raw.sound;
  cue.selector = raw.kind;
  cue.raw_volume = static_cast<std::uint32_t>(raw.volume);
  cue.raw_pitch = static_cast<std::uint32_t>(raw.pitch);
  cue.sound = raw.sound;
}

// The source of a cue's physical words: an admitted actor's team and member, or a producer.
[[nodiscard]] CueRecord movement_record(const runtime::CueSourceRegistry* sources, std::uint64_t physical,
                                        std::uint64_t second) {
  CueRecord record;
  // Both physical words must match one admitted source whose entity is below the actor limit. No
  // match, or a null registry, makes the cue a producer's, which keeps both words at full width.
  const bool actor =
      sources != nullptr && std::ranges::any_of(sources->admitted, [&](const runtime::CueSource& s) {
        return s.entity < runtime::kActorIdentityLimit && s.physical == physical && s.second == second;
      });
  if (actor) {
    record.kind = CueRecordKind::Actor;
    record.movement.team = static_cast<std::uint32_t>(physical);
    record.movement.member = static_cast<std::uint32_t>(second);
    // Equal teams let the owner check in resolve_movement pass.
    record.movement.owner_team = record.movement.team;
  } else {
    record.kind = CueRecordKind::Entity;
    record.movement.producer = {physical, second};
  }
  return record;
}

[[nodiscard]] CueRecord record_of_resolved(const runtime::ResolvedCue& cue,
                                           const runtime::CueSourceRegistry* sources) {
  const auto [a, b, c] = cue.words;
  CueRecord record = movement_record(sources, cue.physical, cue.second);
  MovementCue& movement = record.movement;
  // The type decides which word holds the sound: a for plain cues and for effects with cue.sound
  // set, b for tool sounds and the remaining effects.
  switch (cue.type) {
    case runtime::ResolvedCueType::kPlain:
      movement.sound = a;
      movement.speech_mode = c;
      break;
    case runtime::ResolvedCueType::kToolSound:
      put_raw_words(movement, engine::CueRequest{b, cue.parameters[0], cue.volume, cue.pitch, 0});
      break;
    case runtime::ResolvedCueType::kToolStop:
      // A stop names no sound of its own: the held sound ends when its owner's next one replaces it.
      return CueRecord{};
    case runtime::ResolvedCueType::kEffect:
      // With cue.sound set the effect becomes a common cue with its own volume and pitch; the
      // movement record then serves only to tell actor from producer and to supply the actor's
      // team and member.
      if (cue.sound) {
        CueRecord common;
        common.kind = CueRecordKind::Common;
        const bool actor = record.kind == CueRecordKind::Actor;
        common.common.source_kind =
            static_cast<std::uint32_t>(actor ? CueSourceKind::Actor : CueSourceKind::Producer);
        common.common.team = actor ? movement.team : 0;
        common.common.first = actor ? movement.member : cue.physical;
        common.common.second = actor ? 0 : cue.second;
        common.common.sound = a;
        common.common.volume = static_cast<std::uint32_t>(cue.volume);
        common.common.pitch = static_cast<std::uint32_t>(cue.pitch);
        common.common.speech = c == 1 ? 1 : 0;
        return common;
      }
      // Both tests are needed: sound 25 at half volume becomes a water cue, but at unit volume an
      // effect cue. Either flag makes voice_like false, so the cue cannot be resolved as speech.
      if (std::ranges::find(kWaterSounds, b) != kWaterSounds.end() && cue.volume != kOne) {
        movement.water = 1;
        movement.water_pitch = static_cast<std::uint32_t>(cue.pitch);
      } else {
        movement.effect = 1;
        movement.effect_kind = c;
      }
      movement.sound = b;
      break;
  }
  return record;
}

}  // namespace

CommittedCueBatch commit_match_cues(const CueFrame& frame) {
  CueRing ring;
  for (const CueRecord& record : frame.records) {
    switch (record.kind) {
      case CueRecordKind::Silent:
        break;
      case CueRecordKind::Actor:
      case CueRecordKind::Entity:
        ring.push(resolve_movement(record, frame.projection.get()));
        break;
      case CueRecordKind::Common: {
        const CommonCue& cue = record.common;
        ResolvedCue resolved = resolve_common(cue.source_kind, cue.team, cue.first, cue.second, cue.sound);
        resolved.speech = cue.speech;
        // Unlike an actor's movement cue, a common cue is named without asking the projection,
        // even when its source is an actor.
        resolved.name = name_of(cue.sound, cue.speech != 0);
        ring.push(std::move(resolved));
        break;
      }
      case CueRecordKind::Failed: {
        const FailedCue& cue = record.failed;
        // A failed cue without a source takes no slot in the ring. One with a source does, but
        // stays unnamed, and its text goes no further.
        if (cue.source_kind == kNoSourceKind) break;
        ring.push(resolve_common(cue.source_kind, cue.team, cue.first, cue.second, cue.sound));
        break;
      }
    }
  }
  // Requests are pushed last, so they displace the oldest records: six audible records and four
  // requests leave the last four records and all four requests.
  if (frame.requests) {
    for (const engine::CueRequest& request : *frame.requests) {
      ResolvedCue resolved;
      resolved.source_kind = kEnvironmentSourceKind;
      resolved.sound = request.sound;
      resolved.name = request_wav_name(request);
      ring.push(std::move(resolved));
    }
  }
  CommittedCueBatch batch;
  batch.cues = std::move(ring).in_order();
  batch.events = frame.events;
  batch.sidecars = frame.sidecars;
  batch.projection = frame.projection;
  batch.step = frame.step;
  return batch;
}

// The layout is a count, then 30 bytes per cue: seven 32-bit words, the speech byte and the name
// tag. A named environment cue adds a length byte and its text, so KeyClick.wav makes it 43 bytes.
std::vector<std::uint8_t> encode_committed_cues(std::span<const ResolvedCue> cues) {
  base::ByteWriter writer(4 + cues.size() * 34);
  writer.u32_le(static_cast<std::uint32_t>(cues.size()));
  for (const ResolvedCue& cue : cues) {
    writer.u32_le(cue.source_kind).u32_le(cue.team);
    writer.u32_le(static_cast<std::uint32_t>(cue.first)).u32_le(static_cast<std::uint32_t>(cue.first >> 32));
    writer.u32_le(static_cast<std::uint32_t>(cue.second))
        .u32_le(static_cast<std::uint32_t>(cue.second >> 32));
    writer.u32_le(cue.sound).u8(cue.speech);
    // Other cues need only the tag, since engine_sound_name finds their name again from the sound
    // id. Environment names must travel as text: 0x20050 stands for KeyClick.wav, yet
    // engine_sound_name refuses its class 2.
    const bool environment = cue.source_kind == kEnvironmentSourceKind;
    writer.u8(!cue.name ? kNoName : environment ? kEffectName : cue.speech != 0 ? kSpeechName : kEffectName);
    if (cue.name && environment) writer.u8(static_cast<std::uint8_t>(cue.name->size())).text(*cue.name);
  }
  return std::move(writer).take();
}

std::expected<std::vector<ResolvedCue>, std::string> decode_committed_cues(
    std::span<const std::uint8_t> bytes) {
  constexpr std::string_view kTruncated = "The committed cue batch is truncated.";
  base::ByteReader reader(bytes);
  const auto fail = [&] { return std::unexpected(std::string(kTruncated)); };
  auto count = reader.read_u32_le();
  // Checking the count first keeps the reserve below small. The encoder does not enforce the
  // limit, so a span of nine cues gives bytes that are refused here. A count of 0 gives an empty
  // list.
  if (!count || *count > kBatchCueLimit) return fail();
  std::vector<ResolvedCue> cues;
  cues.reserve(*count);
  for (std::uint32_t i = 0; i < *count; ++i) {
    std::array<std::uint32_t, 7> words{};
    for (std::uint32_t& word : words) {
      auto value = reader.read_u32_le();
      if (!value) return fail();
      word = *value;
    }
    auto speech = reader.read_u8();
    auto tag = reader.read_u8();
    if (!speech || !tag) return fail();
    // The high halves are widened before the shift, because shifting a 32-bit value by 32 is
    // undefined.
    ResolvedCue cue{words[0],
                    words[1],
                    words[2] | (std::uint64_t{words[3]} << 32),
                    words[4] | (std::uint64_t{words[5]} << 32),
                    std::nullopt,
                    words[6],
                    *speech};
    if (*tag != kNoName) {
      if (cue.source_kind == kEnvironmentSourceKind) {
        auto size = reader.read_u8();
        if (!size) return fail();
        auto text = reader.take(*size);
        if (!text) return fail();
        // This view points into the input bytes and serves only the lookup; a cue that kept it
        // would dangle once they are freed.
        const std::string_view read(reinterpret_cast<const char*>(text->data()), text->size());
        // The static text of the same name, so that the decoded cue is the committed one.
        const auto it = std::ranges::find(effect_wav_names, read);
        if (it == effect_wav_names.end()) return fail();
        cue.name = *it;
      } else {
        cue.name = engine_sound_name(cue.sound, *tag == kSpeechName);
      }
    }
    cues.push_back(cue);
  }
  // Leftover bytes fail the whole batch, so success means the input was used up exactly.
  if (reader.remaining() != 0) return fail();
  return cues;
}

CueFrame cue_frame_of_record(const runtime::CueRecord& record,
                             std::shared_ptr<const CueProjection> projection) {
  CueFrame frame;
  const runtime::CueSourceRegistry* sources = record.sources.get();
  // The sum is exact, since each of these cues appends one record; a tool stop appends a silent
  // one.
  frame.records.reserve(record.cues.size() + record.raw_actor.size() + record.entity.size() +
                        record.common.size());
  for (const runtime::ResolvedCue& cue : record.cues)
    frame.records.push_back(record_of_resolved(cue, sources));
  for (const runtime::RawActorCue& raw : record.raw_actor) {
    // The marker holds an entity id, which the registry turns into physical words. Without a
    // registry or an admitted actor, the cue becomes a producer's with the words {entity, 0}; the
    // null argument forces that kind.
    std::optional<runtime::CueSource> actor =
        sources != nullptr ? sources->admitted_actor(raw.marker.entity) : std::nullopt;
    CueRecord cue = actor ? movement_record(sources, actor->physical, actor->second)
                          : movement_record(nullptr, raw.marker.entity, 0);
    put_raw_words(cue.movement, request_of_payload(raw.entry));
    frame.records.push_back(std::move(cue));
  }
  for (const runtime::EntityCue& entity : record.entity) {
    CueRecord cue;
    cue.kind = CueRecordKind::Entity;
    cue.movement.producer = {entity.entry.entity, entity.entry.handle};
    put_raw_words(cue.movement, request_of_payload(entity.entry.payload));
    frame.records.push_back(std::move(cue));
  }
  for (const runtime::CommonMarkerCue& common : record.common) {
    const engine::CommonCueRecord& entry = common.entry;
    CueRecord cue;
    cue.kind = CueRecordKind::Common;
    // The subject is the single identity word here, so second is 0 even for a producer source.
    cue.common =
        CommonCue{entry.type,
                  entry.team,
                  entry.subject,
                  0,
                  entry.sound,
                  entry.kind,
                  static_cast<std::uint32_t>(entry.volume),
                  static_cast<std::uint32_t>(entry.pitch),
                  entry.word,
                  entry.flag,
                  static_cast<std::uint8_t>(std::ranges::find(kDirectCommonMarkers, common.marker.kind) !=
                                            kDirectCommonMarkers.end())};
    frame.records.push_back(std::move(cue));
  }
  frame.requests = record.queued;
  frame.crowd_level = record.tick.music_fade;
  frame.projection = std::move(projection);
  frame.step = record.serial;
  return frame;
}

OriginalMatchCueAudio::OriginalMatchCueAudio(std::shared_ptr<const CueProjection> projection,
                                             std::vector<cue_projection::ActorAudioBinding> bindings)
    : projection_(std::move(projection)), bindings_(std::move(bindings)) {}

runtime::EnvironmentAudioRecord OriginalMatchCueAudio::commit_match_cues(const runtime::CueRecord& record) {
  // The qualifier is required, because the member function hides the free one of the same name.
  // Only the batch's cues are encoded.
  const CommittedCueBatch batch = cue_commit::commit_match_cues(frame_of(record));
  return runtime::EnvironmentAudioRecord{record.serial, encode_committed_cues(batch.cues)};
}

void OriginalMatchCueAudio::restart_presentation(std::uint64_t session) {
  // Frames built earlier keep the previous projection through their own shared pointer. A null
  // projection stays null.
  if (projection_ != nullptr) projection_ = cue_projection::stamp_cue_projection(*projection_, session);
}

}  // namespace zk::cue_commit
