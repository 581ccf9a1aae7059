// The commands of the dispatch that change who plays: the turn owner's switch to the next living
// member of its team (select_next_tumbet), and the skip and the surrender, which retire the playing
// tumbet as the current actor, settle its pending ammunition and let the replies play.
//
// Both run inside dispatch_tick_commands on its CommandWorld. A failure ends the tick; the effects
// of the steps before it stay (the engine tick drops the tick then), as the dispatch's own do.
#pragma once

#include <cstdint>
#include <expected>
#include <string_view>

#include "zk/engine/session_error.h"

namespace zk::engine {

struct CommandWorld;
class TickCommandConsumers;

inline constexpr std::string_view kManualPhysicalTumbetLabel = "manual selection physical tumbet";
inline constexpr std::string_view kManualActor416Label = "manual selection actor416";
inline constexpr std::string_view kManualActiveTeamLabel = "manual selection active team";
inline constexpr std::string_view kNormalSkipReplyLabel = "normal Skip reply";
inline constexpr std::string_view kOrdinarySkipLabel = "ordinary Skip actor416";
inline constexpr std::string_view kNormalSurrenderReplyLabel = "normal Surrender reply";

// The activation sound of a selected tumbet: sound 82 on cue kind 8, volume and pitch 1.0, as
// committed request kind 13.
inline constexpr std::uint32_t kSelectionSound = 82;
inline constexpr std::uint32_t kSelectionCueKind = 8;
inline constexpr std::uint32_t kSelectionRequestKind = 13;

// The turn owner's SelectNextTumbet from slot `slot`; `from_cpu` when the command's position in the
// list is below the computer-command count. Ok: the command's processing ends.
[[nodiscard]] std::expected<void, MovementSessionError> select_next_tumbet(CommandWorld& world,
                                                                           TickCommandConsumers& consumers,
                                                                           std::uint64_t slot, bool from_cpu);

// What the dispatch does after the skip and surrender handling.
enum class SkipHandling : std::uint8_t {
  Continue,        // not a skip or surrender, or one whose processing goes on as it came
  ContinueAsSkip,  // an admitted Surrender: processed from here on as a SkipTurn
  Ended,           // an ignored Surrender: the command's processing ends
};

// The skip and surrender handling of a command with tag `tag` (CommandTag) for slot `slot`;
// `owner` is the dispatch's owner flag.
[[nodiscard]] std::expected<SkipHandling, MovementSessionError> handle_skip_and_surrender(CommandWorld& world,
                                                                                          std::uint8_t tag,
                                                                                          std::uint64_t slot,
                                                                                          bool owner);

}  // namespace zk::engine
