// The falling sprites that the tick's journal carries: the sprite requests queued into it and the
// pairs of index entries (a position with its resource, then the sprite's lifetime) that announce a
// falling sprite, both moved into the effect sprite list in index order by one commit.
#pragma once

#include <cstdint>
#include <expected>

#include "zk/base/text_error.h"
#include "zk/engine/request_journal.h"
#include "zk/engine/session_error.h"
#include "zk/sim/effect_sprite.h"

namespace zk::engine {

// The index entry of a falling sprite {x, y, resource}, and the parameters that must follow it for
// the same actor {12.0, lifetime, age step}.
inline constexpr std::uint32_t kFallSpriteEntryKind = 23;
inline constexpr std::uint32_t kFallSpriteParametersKind = 24;

// Moves the journal's pending sprite requests and fall-sprite pairs into the list, in index order,
// and returns how many were added (requests that find the list full are dropped). With `strict`
// clear a pair whose second entry is not in the journal yet waits for a later commit; with it set
// that is an error. A refusal leaves the list and the cursors as they were.
[[nodiscard]] std::expected<std::uint64_t, MovementSessionError> commit_fall_sprite_requests(
    RequestJournal& journal, sim::EffectSpriteList& sprites, bool strict);

// Flushes the actors' requests, commits the pending fall sprites, then commits the request to the
// journal, after everything already there; false (and the request dropped) when the list is full.
// A refused commit takes the flush back as well.
[[nodiscard]] std::expected<bool, MovementSessionError> queue_fall_sprite(
    RequestJournal& journal, ActorTable& actors, sim::EffectSpriteList& sprites,
    const sim::EffectSpriteRequest& request);

// Keeps a failed commit of the actor step in the journal, which every later commit then returns:
// the text of an `Invalid` failure, any other failure as the failed pair.
void latch_fall_sprite_failure(RequestJournal& journal, const MovementSessionError& error);

}  // namespace zk::engine
