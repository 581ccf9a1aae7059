// The cue audio of a running match from its slots and speech banks.
#include "zk/cue_audio/match_cue_audio.h"

#include "zk/engine/match_engine.h"
#include "zk/engine/slot_table.h"
#include "zk/preparation/match_preparation.h"

namespace zk::cue_audio {

// Turns the slot table and speech banks into the projection's inputs, then hands the finished
// projection and its bindings to the returned object. Refusals come back as text, with no audio
// object made.
std::expected<std::unique_ptr<cue_commit::OriginalMatchCueAudio>, std::string> build_match_cue_audio(
    const engine::SlotTable& slots, std::shared_ptr<const assets::AssetStore> store,
    std::span<const preparation::SpeechBankBinding> speech_banks) {
  // One entry per slot, in table order, so a binding's index is also the index in the slot table;
  // unoccupied slots stay empty.
  std::vector<std::optional<cue_projection::AudioIdentity>> identities(cue_projection::kActorSlotCount);
  for (std::size_t slot = 0; slot < cue_projection::kActorSlotCount; ++slot) {
    const sim::MatchActorSlot& actor = slots[slot];
    if (!actor.occupied()) continue;
    identities[slot] = cue_projection::AudioIdentity{static_cast<std::uint32_t>(actor.movement.team),
                                                     static_cast<std::uint32_t>(actor.movement.member)};
  }
  // The roster is bounded before it is copied: the projection refuses more than 128 entries.
  if (speech_banks.size() > cue_projection::kAudioRosterLimit) {
    return std::unexpected(std::string(cue_projection::kAmbiguousRosterText));
  }
  std::vector<cue_projection::AudioRosterEntry> roster;
  roster.reserve(speech_banks.size());
  for (const preparation::SpeechBankBinding& bank : speech_banks) {
    // Repeated team and member pairs are passed on as they are, and the projection build refuses
    // them.
    roster.push_back(cue_projection::AudioRosterEntry{bank.name, bank.team, bank.tumbet});
  }
  auto built = cue_projection::build_cue_projection(identities, std::move(store), std::move(roster));
  if (!built) return std::unexpected(std::move(built).error());
  return std::make_unique<cue_commit::OriginalMatchCueAudio>(std::move(built->projection),
                                                             std::move(built->bindings));
}

// Actors and speech banks are taken from the same prepared match, so each live actor is looked up
// among that match's own banks.
std::expected<std::unique_ptr<cue_commit::OriginalMatchCueAudio>, std::string> local_match_cue_audio(
    const preparation::PreparedLocalMatch& prepared, std::shared_ptr<const assets::AssetStore> store) {
  return build_match_cue_audio(prepared.engine().actors, std::move(store), prepared.speech_banks());
}

std::expected<std::unique_ptr<runtime::MatchCueAudio>, std::string>
OriginalCueProjectionBuilder::build_cue_projection(
    const engine::SlotTable& slots, const std::shared_ptr<const assets::AssetStore>& store,
    std::span<const preparation::SpeechBankBinding> speech_banks) const {
  // The free function does the work; the caller's store pointer is copied, so the caller keeps its
  // share.
  auto audio = build_match_cue_audio(slots, store, speech_banks);
  if (!audio) return std::unexpected(std::move(audio).error());
  // Ownership moves from the concrete pointer to the interface pointer that callers of the builder
  // hold.
  return std::unique_ptr<runtime::MatchCueAudio>(std::move(*audio));
}

}  // namespace zk::cue_audio
