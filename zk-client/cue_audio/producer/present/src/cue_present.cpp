// The cue audio state and the presentation of cue frames on the original audio model.
#include "zk/cue_present/cue_present.h"

#include <fmt/format.h>

#include <algorithm>

#include "zk/assets/asset_path.h"
#include "zk/base/try.h"
#include "zk/base/windows_1252.h"
#include "zk/cue_commit/sound_names.h"

namespace zk::cue_present {

namespace {

namespace oa = original_audio;
using audio_store::AudioChannel;
using cue_commit::CueRecordKind;
using cue_commit::CueSourceKind;
using cue_commit::MovementCue;

// Stands for full volume and unchanged pitch in the cues below that carry no value of their own.
// kSizzleVolume is twice this.
constexpr std::int32_t kUnit = 0x10000;
constexpr std::int32_t kSizzleVolume = 0x20000;
constexpr std::uint32_t kSizzleSound = 23;
constexpr std::uint32_t kVoiceGroup = 3;
// Raw cues may use selectors 0 to 5. Selector 2 is narrower still: its sound must also be listed
// in kAnimalSounds.
constexpr std::uint32_t kMaxSelector = 5;
constexpr std::uint32_t kAnimalSelector = 2;
constexpr std::array<std::uint32_t, 10> kAnimalSounds = {17, 18, 19, 20, 27, 29, 33, 35, 69, 71};
constexpr std::array<std::uint32_t, 2> kWaterSounds = {25, 26};
// The loop set as a mask over index - 21: 21, 29, 30, 33, 34, 45, 46, 47 and 52.
constexpr std::uint32_t kLoopMaskFrom21 = 0x87003301;

constexpr std::string_view kUnsupportedFlagsText = "The committed cue has unsupported playback flags.";
constexpr std::string_view kCapacityText = "Presentation actor voice capacity exceeded.";
constexpr std::string_view kOneFolderText = "Choose one speech bank folder.";
constexpr std::string_view kKeyLengthText = "Speech key exceeds its supported 63-byte profile.";
constexpr std::string_view kRegistrationText = "Speech registration capacity exceeded.";

// Builds the error side by itself, so the same call can be returned from functions with different
// value types, including those that wrap their outcome in an optional.
[[nodiscard]] std::unexpected<std::string> fail(std::string_view text) {
  return std::unexpected(std::string(text));
}

// The lower bound is tested first because the unsigned subtraction would wrap for an index below
// 21, and the 32 limit keeps the shift inside the word. Index 29 tests bit 8, which is set, so it
// loops; index 52 tests bit 31, the last one; index 53 would need bit 32 and is refused before the
// shift.
[[nodiscard]] bool in_loop_set(std::uint32_t index) noexcept {
  return index >= 21 && index - 21 < 32 && ((kLoopMaskFrom21 >> (index - 21)) & 1U) != 0;
}

template <std::size_t N>
[[nodiscard]] bool one_of(std::uint32_t value, const std::array<std::uint32_t, N>& values) noexcept {
  return std::ranges::find(values, value) != values.end();
}

// Frees the handle in the model and on the host but leaves state.retained alone. For a handle that
// has an entry there, use release_retained, or the list would keep naming a freed handle.
[[nodiscard]] std::expected<void, std::string> release(CueAudioState& state, audio::AudioHost& host,
                                                       std::uint32_t handle) {
  if (auto released = oa::release_presentation_handle(state.model, host, handle); !released) {
    return std::unexpected(released.error().message());
  }
  return {};
}

// The user's bank library is asked first when it is loaded: its sound is used, and its refusal ends
// the resolution; a bank that lacks the sound leaves it to the game data.
[[nodiscard]] std::expected<std::optional<audio_store::AudioSource>, std::string> ask_banks(
    const CueAudioState& state, const std::shared_ptr<const assets::AssetStore>& store, CueCategory category,
    std::string_view bank, std::string_view file) {
  // A missing library or store is not an error here: the empty optional tells the caller to go on
  // to the game data.
  if (state.banks == nullptr || store == nullptr) return std::optional<audio_store::AudioSource>{};
  return state.banks->prepare_cue_source(*store, category, bank, file);
}

[[nodiscard]] std::expected<audio_store::AudioSource, std::string> open_game_data(
    CueAudioState& state, const std::shared_ptr<const assets::AssetStore>& store, CueCategory category,
    const std::string& path) {
  auto opened = present_cue(state.cache, store, path, category);
  if (!opened) return std::unexpected(cue_source_error_text(opened.error()));
  return std::move(*opened);
}

// Opens a sound from the user's bank library first, else from the game data through the cache.
[[nodiscard]] std::expected<audio_store::AudioSource, std::string> open_bank_or_data(
    CueAudioState& state, const std::shared_ptr<const assets::AssetStore>& store, CueCategory category,
    std::string_view bank, std::string_view file, const std::string& path) {
  std::optional<audio_store::AudioSource> found = ZK_TRY(ask_banks(state, store, category, bank, file));
  if (found) return std::move(*found);
  return open_game_data(state, store, category, path);
}

// Gives the first match in list order, which is the oldest entry because new ones are appended.
// The result is an index that holds only until the list next changes, since removing an entry
// shifts the later ones down.
[[nodiscard]] std::optional<std::size_t> find_retained(const std::vector<RetainedCueHandle>& retained,
                                                       auto match) {
  const auto it = std::ranges::find_if(retained, match);
  if (it == retained.end()) return std::nullopt;
  return static_cast<std::size_t>(it - retained.begin());
}

[[nodiscard]] std::expected<void, std::string> release_retained(CueAudioState& state, audio::AudioHost& host,
                                                                std::size_t index) {
  // The entry leaves the list before its handle is released, so a release that fails is reported
  // once and is not tried again by a later sweep. Loops that walk the list by index must stay on
  // the same index after this call, because the next entry has moved into it.
  const RetainedCueHandle entry = take_retained_handle(state.retained, index);
  return release(state, host, entry.handle);
}

// Releases the tumbet's earlier held sound without a producer.
[[nodiscard]] std::expected<void, std::string> release_held_actor_cue(CueAudioState& state,
                                                                      audio::AudioHost& host,
                                                                      std::uint32_t team,
                                                                      std::uint32_t member) {
  // Loops started for an actor are stored with held set as well, so this can match the actor's
  // loop and not just an earlier raw effect.
  const auto index = find_retained(state.retained, [&](const RetainedCueHandle& e) {
    return e.producer_tag == 0 && e.team == team && e.member == member && e.held != 0;
  });
  if (!index) return {};
  return release_retained(state, host, *index);
}

// Sorts an actor cue into one of four forms, tested in this order: raw effect, effect, water
// sound, and otherwise a plain voice group cue. The first flag that is set decides, so a cue with
// both raw_present and water set is handled as raw. Each path ends in an outcome, either an error
// or the result of start_original_cue.
[[nodiscard]] std::optional<CuePresentationOutcome> present_actor(CueAudioState& state,
                                                                  audio::AudioHost& host,
                                                                  const CueFrame& frame,
                                                                  const MovementCue& cue) {
  const cue_projection::AudioRosterEntry* entry =
      frame.projection != nullptr ? frame.projection->find(cue.team, cue.member) : nullptr;
  if (entry == nullptr) return fail("Committed actor has no speech bank binding.");
  // The speech mode limit applies to voice-like cues alone; other cues may hold any value there
  // because it is not used for them.
  if (cue.owner_team != cue.team || (cue.voice_like() && cue.speech_mode > 1)) {
    return fail("Committed movement cue identity is unsupported.");
  }
  // A voice-like cue with speech mode 0 is looked up among the effect sounds, not the speech
  // sounds.
  const bool speech = cue.voice_like() && cue.speech_mode == 1;
  const CueSourceDescriptor source{entry->bank, cue.team, cue.member, cue.sound, speech};
  if (cue.raw_present != 0) {
    // The checks come before the release below, so a refused raw cue leaves the actor's held sound
    // playing.
    if (speech || cue.sound != cue.raw_sound || cue.selector > kMaxSelector ||
        (cue.selector == kAnimalSelector && !one_of(cue.sound, kAnimalSounds))) {
      return fail("The committed raw match effect is unsupported.");
    }
    // This frees the held sound before the new one has been opened. If start_original_cue then
    // fails, the actor is left without either sound.
    if (auto released = release_held_actor_cue(state, host, cue.team, cue.member); !released) {
      return std::unexpected(released.error());
    }
    return start_original_cue(state, host, source, static_cast<std::int32_t>(cue.selector),
                              static_cast<std::int32_t>(cue.raw_volume),
                              static_cast<std::int32_t>(cue.raw_pitch), std::nullopt, true);
  }
  if (cue.effect != 0) {
    std::int32_t volume = kUnit;
    // The effect kind doubles as the group of the request, and 1, 3 and 5 are accepted. Kind 5
    // with sound 23 starts at 0x20000, kind 5 with another sound at 0x10000, and kind 2 is an
    // error.
    if (cue.effect_kind == 5) {
      volume = cue.sound == kSizzleSound ? kSizzleVolume : kUnit;
    } else if (cue.effect_kind != 1 && cue.effect_kind != 3) {
      return fail("The committed effect kind is unsupported.");
    }
    return start_original_cue(state, host, source, static_cast<std::int32_t>(cue.effect_kind), volume, kUnit,
                              std::nullopt, false);
  }
  if (cue.water != 0) {
    // Water cues are limited to sounds 25 and 26 and bring their own pitch, while the volume stays
    // at kUnit and the group is 0.
    if (speech || !one_of(cue.sound, kWaterSounds))
      return fail("The committed water sound parameters are unsupported.");
    return start_original_cue(state, host, source, 0, kUnit, static_cast<std::int32_t>(cue.water_pitch),
                              std::nullopt, false);
  }
  return start_original_cue(state, host, source, kVoiceGroup, kUnit, kUnit, std::nullopt, false);
}

// Starts a sound that belongs to a producer instead of a roster actor. The raw words supply sound,
// volume and pitch, and the producer words are stored with the handle so that
// release_producer_sounds can later tell whether the owner is still listed.
[[nodiscard]] std::optional<CuePresentationOutcome> present_entity(CueAudioState& state,
                                                                   audio::AudioHost& host,
                                                                   const MovementCue& cue) {
  // Just the low bit counts here, whereas present_actor takes a nonzero raw_present as set.
  if ((cue.raw_present & 1U) == 0) return fail("The entity cue has no raw producer words.");
  if (cue.selector > kMaxSelector ||
      (cue.selector == kAnimalSelector && !one_of(cue.raw_sound, kAnimalSounds))) {
    return fail("The entity sound producer is unsupported.");
  }
  // Under selectors 0 and 4 a new sound takes the place of the producer's earlier one. Loops and
  // one-shots are matched separately, so a one-shot does not cut off the same producer's loop.
  // Under the other selectors the sounds of one producer may overlap, up to the retained handle
  // limit.
  if (cue.selector == 0 || cue.selector == 4) {
    const std::uint8_t looping = (cue.raw_sound & oa::kLoopBit) != 0 ? 1 : 0;
    // Team and member are left out of this match, so the earlier sound is found even if the
    // producer's cue now carries a different team or member. The replacement search in
    // start_original_cue does compare them.
    const auto index = find_retained(state.retained, [&](const RetainedCueHandle& e) {
      return e.has_producer != 0 && e.producer == cue.producer && e.looping == looping;
    });
    if (index) {
      if (auto released = release_retained(state, host, *index); !released)
        return std::unexpected(released.error());
    }
  }
  const CueSourceDescriptor source{{}, cue.team, cue.member, cue.raw_sound, false};
  return start_original_cue(state, host, source, static_cast<std::int32_t>(cue.selector),
                            static_cast<std::int32_t>(cue.raw_volume),
                            static_cast<std::int32_t>(cue.raw_pitch), cue.producer, false);
}

// Plays a common cue in one of two ways. Direct speech goes through start_original_cue and gets a
// retained handle. Other cues are started as plain requests without an entry in state.retained, so
// the sweeps and volume records of later frames do not reach them.
[[nodiscard]] std::optional<CuePresentationOutcome> present_common(CueAudioState& state,
                                                                   audio::AudioHost& host,
                                                                   const CueFrame& frame,
                                                                   const cue_commit::CommonCue& cue) {
  // Gives the reference something to bind to when the frame has no projection. It is static so
  // that it outlives the expression, and it has no roster, so actor and team lookups fail with
  // their usual errors.
  static const CueProjection kEmpty{};
  const CueProjection& projection = frame.projection != nullptr ? *frame.projection : kEmpty;
  const std::string bank = ZK_TRY(resolve_cue_speech_bank(projection, cue));
  const bool speech = cue.speech != 0;
  // The member is the low 32 bits of the first word: 0x0000000500000002 gives member 2.
  const auto member = static_cast<std::uint32_t>(cue.first & 0xFFFFFFFFU);
  const CueSourceDescriptor source{bank, cue.team, member, cue.sound, speech};
  const auto group = static_cast<std::int32_t>(cue.group);
  const auto volume = static_cast<std::int32_t>(cue.volume);
  const auto pitch = static_cast<std::int32_t>(cue.pitch);
  if (cue.direct_speech != 0) {
    if (cue.source_kind != static_cast<std::uint32_t>(CueSourceKind::Actor)) {
      return fail("Direct speech needs an actual actor source.");
    }
    return start_original_cue(state, host, source, group, volume, pitch, std::nullopt, false);
  }
  // Unknown sounds are refused here, before a file is opened or a speech sample is registered for
  // them.
  if (!cue_commit::engine_sound_name(cue.sound, speech)) {
    return fail("The common cue identity or playback flags are unsupported.");
  }
  const std::shared_ptr<const assets::AssetStore> store = projection.store;
  ResolvedCueSource resolved = ZK_TRY(resolve_original_cue(state, store, cue.sound, speech, bank));
  // The sample and path are copied out because the source and channel are handed over in the next
  // call, while the result below still has to report them.
  const std::uint16_t sample = resolved.sample;
  const std::string path = resolved.path;
  const oa::OriginalAudioRequest request{sample, group, pitch, volume, 0};
  auto started = oa::start_original_request(
      state.model, host, request, oa::OriginalSource{std::move(resolved.source), sample, resolved.channel},
      false);
  if (!started) return std::unexpected(started.error().message());
  PresentedCue presented;
  presented.bank = bank;
  presented.path = path;
  presented.team = cue.team;
  presented.member = member;
  presented.sound = cue.sound;
  presented.sample = sample;
  presented.speech = speech;
  return presented;
}

// Starts an environment sound: a class 1 id (the crowd and nuke parts) keeps a presentation handle.
// An ambient layer starts its parts at the layer's level, which is the start volume; the request's
// name is looked up at full volume, as a layer's request names its file whatever its level.
[[nodiscard]] std::expected<std::uint32_t, std::string> start_environment_sound(
    CuePresentation& context, const engine::CueRequest& request,
    std::optional<std::int32_t> level = std::nullopt) {
  const std::optional<std::string_view> name = cue_commit::request_wav_name(request);
  if (!name) return fail("The committed environmental audio request is unsupported.");
  const std::string path = std::string(kEffectsFolder) + std::string(*name);
  // Only the success of the check is used; the sound is opened with the path as it was built.
  if (auto checked = assets::normalize_asset_path(path); !checked) {
    return std::unexpected(checked.error().message());
  }
  audio_store::AudioSource source =
      ZK_TRY(open_bank_or_data(context.state, context.store, CueCategory::Effects, {}, *name, path));
  const auto sample = static_cast<std::uint16_t>(request.sound & oa::kSampleMask);
  // The loop bit stays in the request, while the sample above is the number without it. A given
  // level replaces the request's own volume, which is how set_ambient_level starts a layer's part
  // quieter than the volume used for the name lookup.
  const oa::OriginalAudioRequest original{request.sound & (oa::kSampleMask | oa::kLoopBit),
                                          static_cast<std::int32_t>(request.kind), request.pitch,
                                          level.value_or(request.volume), request.word};
  oa::OriginalSource played{std::move(source), sample, AudioChannel::Effects};
  // The handle is returned to the caller and is not added to state.retained, so the retained limit
  // and the sweeps do not apply to it.
  if (cue_commit::sound_class(request.sound) == cue_commit::kLoopSoundClass) {
    auto handle =
        oa::start_with_presentation_handle(context.state.model, context.host, original, std::move(played));
    if (!handle) return std::unexpected(handle.error().message());
    return *handle;
  }
  auto slot =
      oa::start_original_request(context.state.model, context.host, original, std::move(played), false);
  if (!slot) return std::unexpected(slot.error().message());
  // Zero tells the caller that the sound was started without a handle.
  return 0U;
}

// Copies an error into both the status line and the notice. A success changes neither of them; it
// is recorded only as the latest speech, and only if it is speech and has a handle. Since errors
// overwrite each other, the last one reported in a frame is the one that stays.
void apply_outcome(CuePresentation& context, const CuePresentationOutcome& outcome) {
  if (!outcome) {
    context.status = outcome.error();
    context.notice.error = outcome.error();
    return;
  }
  if (outcome->speech && outcome->handle != 0) context.notice.latest_speech = *outcome;
}

void report_error(CuePresentation& context, std::string text) {
  // The notice takes its copy first, because the next line moves the text away.
  context.notice.error = text;
  context.status = std::move(text);
}

// A walk's first error ends it and is reported after the records' outcomes.
using WalkError = std::optional<std::string>;

// Frees one-shot sounds without a producer once they stop playing, which makes room under the
// retained handle limit before the frame's new cues start. Loops and producer sounds are passed
// over, as the other two sweeps deal with them.
[[nodiscard]] WalkError release_finished_actor_sounds(CueAudioState& state, audio::AudioHost& host) {
  // The index moves on only past entries that are kept. After a release the next entry already
  // sits at the same index, and stepping on would skip it.
  for (std::size_t i = 0; i < state.retained.size();) {
    const RetainedCueHandle& entry = state.retained[i];
    if (entry.producer_tag != 0 || entry.looping != 0) {
      ++i;
      continue;
    }
    oa::reconcile_original_slots(state.model, host);
    // A handle that fails the check ends the sweep with its error. Its entry stays in the list,
    // and the entries after it are not visited in this frame.
    if (auto live = oa::check_presentation_handle(state.model, entry.handle); !live)
      return live.error().message();
    if (oa::presentation_handle_playing(state.model, host, entry.handle)) {
      ++i;
      continue;
    }
    if (auto released = release_retained(state, host, i); !released) return released.error();
  }
  return std::nullopt;
}

// Ends the loops of actors that are not in the continuing list. Team and member must both match
// for a loop to go on, and an empty list therefore ends every actor loop. Producer loops are not
// touched.
[[nodiscard]] WalkError release_departed_loops(CueAudioState& state, audio::AudioHost& host,
                                               const std::vector<cue_projection::AudioIdentity>& continuing) {
  for (std::size_t i = 0; i < state.retained.size();) {
    const RetainedCueHandle& e = state.retained[i];
    const bool departed = e.producer_tag == 0 && e.looping != 0 &&
                          std::ranges::none_of(continuing, [&](const cue_projection::AudioIdentity& id) {
                            return id.team == e.team && id.member == e.member;
                          });
    if (!departed) {
      ++i;
      continue;
    }
    if (auto released = release_retained(state, host, i); !released) return released.error();
  }
  return std::nullopt;
}

// Keeps a producer's sound only while it is still playing and its producer is still listed. The
// frame must have live_producers set, as it is read without a test here; present_cue_frame makes
// that test.
[[nodiscard]] WalkError release_producer_sounds(CueAudioState& state, audio::AudioHost& host,
                                                const CueFrame& frame) {
  const std::vector<ProducerWords> none;
  const std::vector<ProducerWords>& live = *frame.live_producers;
  // Without a looping list all producer loops count as unowned and are released.
  const std::vector<ProducerWords>& looping = frame.looping_producers ? *frame.looping_producers : none;
  for (std::size_t i = 0; i < state.retained.size();) {
    const RetainedCueHandle& e = state.retained[i];
    if (e.has_producer == 0) {
      ++i;
      continue;
    }
    if (auto checked = oa::check_presentation_handle(state.model, e.handle); !checked)
      return checked.error().message();
    const bool playing = oa::presentation_handle_playing(state.model, host, e.handle);
    // Loops and one-shots are looked up in different lists. A loop whose producer is listed as
    // live but not as looping is released even though it is still playing.
    const std::vector<ProducerWords>& listed = e.looping != 0 ? looping : live;
    const bool owned = std::ranges::find(listed, e.producer) != listed.end();
    if (playing && owned) {
      ++i;
      continue;
    }
    if (auto released = release_retained(state, host, i); !released) return released.error();
  }
  return std::nullopt;
}

}  // namespace

CueAudioState new_cue_audio_state() {
  return CueAudioState{};
}

// Stops the host's slots and then drops everything that refers to them: the model, the retained
// handles, the cached bytes and the ambient layers. These must go together, because an old handle
// means nothing to the new model. Speech registrations, the bound projection and the last
// presented step remain, so the same commit owner can continue with its next frame.
void silence_cue_channels(CueAudioState& state, audio::AudioHost& host) {
  for (std::size_t slot = 0; slot < oa::kOriginalSlotCount; ++slot) oa::stop_original_slot(host, slot);
  state.model = oa::new_original_audio_model();
  state.retained.clear();
  clear_byte_cache(state.cache);
  state.ambient = {};
}

// The channels are silenced first, since replacing the state alone would leave the host playing
// sounds that no handle names any more. Unlike silence_cue_channels this also forgets the
// projection, the step, the speech registrations and the bank library, so a frame from another
// projection can be accepted afterwards.
void reset_cue_audio(CueAudioState& state, audio::AudioHost& host) {
  silence_cue_channels(state, host);
  state = new_cue_audio_state();
}

// Removes the entry but does not stop its sound. The caller receives the handle and has to release
// it.
RetainedCueHandle take_retained_handle(std::vector<RetainedCueHandle>& retained, std::size_t index) {
  ZK_CHECK(index < retained.size(), "a retained handle index is valid");
  RetainedCueHandle entry = retained[index];
  retained.erase(retained.begin() + static_cast<std::ptrdiff_t>(index));
  return entry;
}

// Gives each distinct speech key a stable sample number. The first key gets kFirstSpeechSample,
// the third distinct key gets that plus 2, and a repeated key gets the number it had before. The
// number comes from the size of the list, so removing single entries would make numbers repeat.
std::expected<std::uint16_t, std::string> register_speech_source(CueAudioState& state, std::string_view key) {
  auto encoded = base::encode_windows_1252(key);
  if (!encoded) return std::unexpected(encoded.error().message());
  // The length is measured after encoding, where each character takes one byte, so an accented
  // letter counts once even if its UTF-8 form has two bytes.
  if (encoded->size() >= kSpeechKeyBytes) return fail(kKeyLengthText);
  // Known keys are searched before the capacity test, so they still resolve when the list is full.
  for (const SpeechRegistration& entry : state.speech) {
    if (entry.key == *encoded) return entry.sample;
  }
  if (state.speech.size() >= kSpeechKeyLimit) return fail(kRegistrationText);
  const auto sample = static_cast<std::uint16_t>(kFirstSpeechSample + state.speech.size());
  state.speech.push_back(SpeechRegistration{std::move(*encoded), sample});
  return sample;
}

// Picks the bank from the kind of source: an actor uses its own roster entry, and a team uses the
// bank its members share. Another source has no bank, which is fine for an effect and an error for
// speech.
std::expected<std::string, std::string> resolve_cue_speech_bank(const CueProjection& projection,
                                                                const cue_commit::CommonCue& cue) {
  if (cue.source_kind == static_cast<std::uint32_t>(CueSourceKind::Actor)) {
    const auto* entry = projection.find(cue.team, static_cast<std::uint32_t>(cue.first & 0xFFFFFFFFU));
    if (entry == nullptr) return fail("Committed common cue has no admitted actor source.");
    return entry->bank;
  }
  if (cue.source_kind == static_cast<std::uint32_t>(CueSourceKind::Team)) {
    const auto first =
        std::ranges::find_if(projection.roster, [&](const auto& e) { return e.team == cue.team; });
    if (first == projection.roster.end()) return fail("Committed common cue has no admitted team source.");
    // One team source can name only one bank, so a team whose entries hold two different banks is
    // refused instead of taking the first.
    for (const auto& e : projection.roster) {
      if (e.team == cue.team && e.bank != first->bank)
        return fail("Committed common speech has ambiguous team banks.");
    }
    return first->bank;
  }
  if (cue.speech == 0) return std::string();
  return fail("The non-roster cue has no speech bank.");
}

// Turns a sound id into an opened source, a sample number, a channel and a path. Speech tries the
// bank's folder first and then the default speech folder, and its sample number comes from
// register_speech_source. An effect has a single path and uses its own index as the sample number.
std::expected<ResolvedCueSource, std::string> resolve_original_cue(
    CueAudioState& state, const std::shared_ptr<const assets::AssetStore>& store, std::uint32_t sound,
    bool speech, std::string_view bank) {
  const std::uint32_t kind = cue_commit::sound_class(sound);
  const std::uint32_t index = cue_commit::sound_index(sound);
  // Indices count from 1, so index 1 reads the first name in the table. Speech with index 0 or one
  // past the table falls through to the unsupported cue error below.
  if (speech && kind == 0 && index >= 1 && index <= cue_commit::kSpeechSoundCount) {
    const std::string_view file = cue_commit::speech_wav_names[index - 1];
    std::optional<std::string> folder_error;
    std::optional<audio_store::AudioSource> opened;
    std::string key;
    std::string path;
    if (!bank.empty()) {
      auto checked = assets::normalize_asset_path(bank);
      if (!checked) return std::unexpected(checked.error().message());
      // The bank must be one folder name: "a" is accepted and "a/b" is refused.
      if (checked->normalised.find('/') != std::string::npos) return fail(kOneFolderText);
      const std::string folder_path =
          std::string(kSpeechFolder) + checked->normalised + "/" + std::string(file);
      // If the combined path is not valid, the bank is skipped without recording an error and the
      // default file is used.
      if (assets::normalize_asset_path(folder_path)) {
        // A refusal by the user's bank library ends the resolution here. A failure to open the
        // game data file is milder: it is kept in folder_error and the default file still gets its
        // turn.
        std::optional<audio_store::AudioSource> banked =
            ZK_TRY(ask_banks(state, store, CueCategory::Speech, checked->normalised, file));
        std::expected<audio_store::AudioSource, std::string> folder =
            banked ? std::expected<audio_store::AudioSource, std::string>(std::move(*banked))
                   : open_game_data(state, store, CueCategory::Speech, folder_path);
        if (folder) {
          opened = std::move(*folder);
          // The folder is part of the key, so the same file name in two banks gets two sample
          // numbers. The default file below is registered under its bare name.
          key = checked->normalised + "\\\\" + std::string(file);
          path = folder_path;
        } else {
          folder_error = folder.error();
        }
      }
    }
    // The default file comes straight from the game data, without asking the bank library again.
    if (!opened) {
      path = std::string(kSpeechFolder) + std::string(file);
      auto fallback = present_cue(state.cache, store, path, CueCategory::Speech);
      if (!fallback) {
        const std::string text = cue_source_error_text(fallback.error());
        // If a bank file was tried as well, both errors are joined, so the reader can see that
        // neither file opened.
        if (!folder_error) return std::unexpected(text);
        return std::unexpected("Selected bank: " + *folder_error + "; default bank: " + text);
      }
      opened = std::move(*fallback);
      key = std::string(file);
    }
    // Registration waits until a file has opened, so missing files do not use up places in the
    // limited speech list.
    const std::uint16_t sample = ZK_TRY(register_speech_source(state, key));
    return ResolvedCueSource{std::move(*opened), sample, AudioChannel::Speech, std::move(path)};
  }
  // A loop-class id is accepted as an effect only if its index is in the loop set. For class 0 the
  // range of the name table is the only limit.
  const bool effect = !speech && (kind == 0 || (kind == cue_commit::kLoopSoundClass && in_loop_set(index))) &&
                      index >= 1 && index <= cue_commit::kEffectSoundCount;
  if (!effect) {
    return std::unexpected(
        fmt::format("Unsupported original {} cue {:#x}.", speech ? "speech" : "effect", sound));
  }
  const std::string_view file = cue_commit::effect_wav_names[index - 1];
  // Built in one allocation: every effect cue makes this path.
  std::string path;
  path.reserve(kEffectsFolder.size() + file.size());
  path.append(kEffectsFolder).append(file);
  audio_store::AudioSource source =
      ZK_TRY(open_bank_or_data(state, store, CueCategory::Effects, bank, file, path));
  return ResolvedCueSource{std::move(source), static_cast<std::uint16_t>(index), AudioChannel::Effects,
                           std::move(path)};
}

// Starts a sound with a handle and records it in state.retained. The order matters: flags and
// capacity are checked and the source is opened before the replaced sound is released, so a cue
// refused up to that point leaves the old sound playing. If the start itself fails after that, the
// old sound is already gone and no new entry is added.
CuePresentationOutcome start_original_cue(CueAudioState& state, audio::AudioHost& host,
                                          const CueSourceDescriptor& source, std::int32_t group,
                                          std::int32_t volume, std::int32_t pitch,
                                          std::optional<ProducerWords> producer, bool held) {
  const std::uint32_t kind = cue_commit::sound_class(source.sound);
  const std::uint32_t index = cue_commit::sound_index(source.sound);
  bool looping = false;
  // Speech must be of class 0, while effects may be of any class up to the loop class.
  if (source.speech ? kind != 0 : kind > cue_commit::kLoopSoundClass) return fail(kUnsupportedFlagsText);
  if (!source.speech && kind == cue_commit::kLoopSoundClass) {
    if (!in_loop_set(index)) return fail(kUnsupportedFlagsText);
    looping = true;
    // A loop counts as held whatever the caller passed, which keeps it apart from the actor's
    // ordinary sounds in the replacement search below.
    held = true;
  }
  const bool has_producer = producer.has_value();
  std::optional<std::size_t> replaced;
  // Producer sounds in groups other than 0 and 4 replace nothing, so each of them needs a free
  // place in the list.
  if (has_producer && group != 0 && group != 4) {
    if (state.retained.size() >= kRetainedHandleLimit) return fail(kCapacityText);
  } else {
    // The held flag is part of the match, so an actor can have one held and one ordinary sound at
    // once. A new voice cue replaces the actor's earlier ordinary sound, whatever its group, and
    // leaves the loop running.
    replaced = find_retained(state.retained, [&](const RetainedCueHandle& e) {
      return e.team == source.team && e.member == source.member && (e.has_producer != 0) == has_producer &&
             (!has_producer || e.producer == *producer) && (e.held != 0) == held;
    });
    // A full list is no obstacle when an entry is replaced, because the count stays the same.
    if (!replaced && state.retained.size() >= kRetainedHandleLimit) return fail(kCapacityText);
  }
  // The reference needs an object that outlives the expression. Before a projection is bound the
  // store is null, and the bank library is then not asked.
  static const std::shared_ptr<const assets::AssetStore> kNoStore;
  const std::shared_ptr<const assets::AssetStore>& store =
      state.projection != nullptr ? state.projection->store : kNoStore;
  ResolvedCueSource resolved =
      ZK_TRY(resolve_original_cue(state, store, source.sound, source.speech, source.bank));
  oa::reconcile_original_slots(state.model, host);
  // The index found earlier is still good here, since opening the source changes the cache and the
  // speech list but not state.retained.
  if (replaced) {
    if (auto released = release_retained(state, host, *replaced); !released)
      return std::unexpected(released.error());
  }
  const std::uint16_t sample = resolved.sample;
  // The resolved sample is a bare number, so the loop bit has to be put back for the sound to
  // repeat.
  const oa::OriginalAudioRequest request{sample | (looping ? oa::kLoopBit : 0U), group, pitch, volume, 0};
  auto handle = oa::start_with_presentation_handle(
      state.model, host, request, oa::OriginalSource{std::move(resolved.source), sample, resolved.channel});
  if (!handle) return std::unexpected(handle.error().message());
  RetainedCueHandle entry;
  // producer_tag and has_producer are set from the same value and must agree, as some sweeps test
  // one and some the other.
  entry.producer_tag = has_producer ? 1 : 0;
  if (has_producer) entry.producer = *producer;
  entry.team = source.team;
  entry.member = source.member;
  entry.handle = *handle;
  entry.looping = looping ? 1 : 0;
  entry.held = held ? 1 : 0;
  entry.has_producer = has_producer ? 1 : 0;
  state.retained.push_back(entry);
  PresentedCue presented;
  presented.producer_tag = entry.producer_tag;
  presented.producer = entry.producer;
  presented.bank = source.bank;
  presented.path = std::move(resolved.path);
  presented.team = source.team;
  presented.member = source.member;
  presented.sound = source.sound;
  presented.handle = *handle;
  presented.sample = sample;
  presented.speech = source.speech;
  return presented;
}

CuePresentationOutcome present_environment_request(CuePresentation& context,
                                                   const engine::CueRequest& request) {
  const std::uint32_t handle = ZK_TRY(start_environment_sound(context, request));
  PresentedCue presented;
  presented.sound = request.sound;
  presented.handle = handle;
  presented.sample = static_cast<std::uint16_t>(request.sound & oa::kSampleMask);
  return presented;
}

std::optional<CuePresentationOutcome> present_next_cue_record(CueRecordCursor& cursor, CueAudioState& state,
                                                              audio::AudioHost& host, const CueFrame& frame) {
  // The cursor moves on before the record is handled, so a record that fails is not tried again
  // and the next call continues behind it. Silent records are passed over within the same call,
  // and an empty result means the records are used up.
  while (cursor.next < frame.records.size()) {
    const CueRecord& record = frame.records[cursor.next++];
    switch (record.kind) {
      case CueRecordKind::Silent:
        continue;
      case CueRecordKind::Failed:
        // A failure stored at commit time becomes an ordinary error outcome, and the records after
        // it are still presented.
        return fail(record.failed.text);
      case CueRecordKind::Actor:
        return present_actor(state, host, frame, record.movement);
      case CueRecordKind::Entity:
        return present_entity(state, host, record.movement);
      case CueRecordKind::Common:
        return present_common(state, host, frame, record.common);
    }
  }
  return std::nullopt;
}

// Presents one committed frame: finished sounds are freed, the records start their cues, departed
// loops end, volumes are set, producer sounds are swept, and the environment comes last. An error
// in one stage is reported and the later stages still run.
void present_cue_frame(CuePresentation& context, const CueFrame& frame) {
  CueAudioState& state = context.state;
  // A frame from another session or asset store is turned away before any state changes. This sets
  // the status line only and leaves the notice as it was.
  if (frame.projection == nullptr || frame.projection->session != context.session ||
      context.store == nullptr || frame.projection->store != context.store) {
    context.status = std::string(kForeignCommitText);
    return;
  }
  // The first accepted frame binds the state to its projection. Frames of a different projection
  // are errors until reset_cue_audio clears the binding.
  if (state.projection != nullptr && state.projection != frame.projection) {
    apply_outcome(context, fail(kForeignOwnerText));
    return;
  }
  // Steps must rise. After step 12, a frame with step 12 or 11 is ignored without an error and
  // step 13 is presented, so handing in the same frame twice does not play its cues twice.
  if (state.presented && state.presented_step >= frame.step) return;
  // This must precede the records, because start_original_cue takes its asset store from
  // state.projection.
  state.projection = frame.projection;
  bind_byte_cache(state.cache, frame.projection->store);
  // The step is marked before the work starts, so a frame that reports errors is still not
  // presented a second time.
  state.presented = true;
  state.presented_step = frame.step;

  WalkError finished = release_finished_actor_sounds(state, context.host);
  // Each outcome is reported as it comes, in the order of the steps: no step reads what a report
  // changes, so the frame ends with the same status line and notice as if they were gathered first.
  CueRecordCursor cursor;
  while (std::optional<CuePresentationOutcome> outcome =
             present_next_cue_record(cursor, state, context.host, frame)) {
    apply_outcome(context, *outcome);
  }
  if (finished) report_error(context, std::move(*finished));
  // An absent list skips the sweep altogether, whereas a list that is present but empty ends all
  // actor loops.
  if (frame.continuing_loops) {
    if (WalkError error = release_departed_loops(state, context.host, *frame.continuing_loops)) {
      report_error(context, std::move(*error));
    }
  }
  // Volumes come after the records, so a loop started in this very frame can already receive its
  // level. A record for an actor without a loop is ignored.
  for (const cue_commit::VolumeRecord& record : frame.volumes) {
    const auto index = find_retained(state.retained, [&](const RetainedCueHandle& e) {
      return e.producer_tag == 0 && e.looping != 0 && e.has_producer == 0 && e.team == record.team &&
             e.member == record.member;
    });
    if (!index) continue;
    if (auto set = oa::set_presentation_volume(state.model, context.host, state.retained[*index].handle,
                                               record.volume);
        !set) {
      report_error(context, set.error().message());
    }
  }
  if (frame.live_producers) {
    if (WalkError error = release_producer_sounds(state, context.host, frame)) {
      report_error(context, std::move(*error));
    }
  }
  // Without a request list the ambient levels are not touched either. When there is one, both
  // layers are set before the single requests start.
  if (frame.requests) {
    for (std::string& error : set_ambient_level(context, oa::kNukeItems, oa::kNukeGroup,
                                                static_cast<std::int32_t>(frame.nuke_level))) {
      report_error(context, std::move(error));
    }
    for (std::string& error : set_ambient_level(context, oa::kCrowdItems, oa::kCrowdGroup,
                                                static_cast<std::int32_t>(frame.crowd_level))) {
      report_error(context, std::move(error));
    }
    for (const engine::CueRequest& request : *frame.requests) {
      CuePresentationOutcome outcome = present_environment_request(context, request);
      // Only failures are passed on; the handle in a successful outcome is not kept here.
      if (!outcome) apply_outcome(context, outcome);
    }
  }
}

// Brings one ambient layer to the given level and returns the errors of the parts that could not
// start. The callback lets the layer code start its parts through start_environment_sound, and
// both the callback and the outcome list refer to locals, so they are valid only during this call.
std::vector<std::string> set_ambient_level(CuePresentation& context, std::array<std::size_t, 2> items,
                                           std::int32_t group, std::int32_t level) {
  std::vector<oa::AmbientOutcome> outcomes;
  oa::AmbientContext layers{context.state.model, context.state.ambient, context.host, outcomes,
                            [&](const oa::OriginalAudioRequest& request) -> oa::AmbientOutcome {
                              // The request is rebuilt with kUnit as its volume, and the real
                              // volume goes in as the level. A part asked for at 0x8000 is thus
                              // looked up by name at 0x10000 and started at 0x8000.
                              const engine::CueRequest cue{request.sound,
                                                           static_cast<std::uint32_t>(request.group), kUnit,
                                                           request.pitch, request.reserved};
                              return start_environment_sound(context, cue, request.volume);
                            }};
  oa::set_ambient_layer(layers, items, group, level);
  std::vector<std::string> errors;
  for (oa::AmbientOutcome& outcome : outcomes) {
    if (!outcome) errors.push_back(std::move(outcome).error());
  }
  return errors;
}

// Lists the default game data path of each effect and then of each speech sound, in table order.
// The speech paths are those used as the fallback in resolve_original_cue; the folders of
// individual banks are not included.
std::vector<std::string> match_sound_paths() {
  std::vector<std::string> paths;
  paths.reserve(cue_commit::kEffectSoundCount + cue_commit::kSpeechSoundCount);
  for (const std::string_view name : cue_commit::effect_wav_names)
    paths.push_back(std::string(kEffectsFolder) + std::string(name));
  for (const std::string_view name : cue_commit::speech_wav_names)
    paths.push_back(std::string(kSpeechFolder) + std::string(name));
  return paths;
}

}  // namespace zk::cue_present
