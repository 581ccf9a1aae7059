// The runtime command's constructors, weights and matching rules.
#include "zk/runtime/runtime_command.h"

#include <algorithm>

namespace zk::runtime {
namespace {

// Builds runtime commands and answers what a queue of them needs to know: their class, their
// weight, whether two match, which survive a release and which count as gameplay. command_class
// sorts a command by its kind, and the weight, matching and gameplay tests branch on the result,
// so a new kind has to be placed there first. The role of byte depends on that class: an argument
// for gameplay commands, the sub-kind for control events.
constexpr std::uint8_t kLastKeptShortcut = 16;
constexpr std::uint8_t kWeightTwoSkipKind = static_cast<std::uint8_t>(GameplayKind::kSkipTurn);
constexpr std::uint8_t kWeightTwoSurrenderKind = static_cast<std::uint8_t>(GameplayKind::kSurrender);

// Lists the kinds whose byte takes part in command_matches; for other gameplay kinds the byte is
// ignored there.
[[nodiscard]] bool byte_compared(std::uint8_t kind) noexcept {
  return kind == static_cast<std::uint8_t>(GameplayKind::kSelectWeapon) ||
         kind == static_cast<std::uint8_t>(GameplayKind::kBounce) ||
         kind == static_cast<std::uint8_t>(GameplayKind::kPause) ||
         kind == static_cast<std::uint8_t>(GameplayKind::kCheatWord);
}

}  // namespace

RuntimeCommand RuntimeCommand::gameplay(GameplayKind kind, std::uint8_t byte, std::int32_t value) {
  RuntimeCommand c;
  c.kind = static_cast<std::uint8_t>(kind);
  c.byte = byte;
  c.value = value;
  return c;
}

RuntimeCommand RuntimeCommand::choose_target(const TargetChoice& target) {
  RuntimeCommand c = gameplay(GameplayKind::kChooseTarget);
  c.target = target;
  return c;
}

RuntimeCommand RuntimeCommand::control(ControlSubKind sub_kind, std::uint8_t code) {
  RuntimeCommand c;
  c.kind = kControlEventKind;
  c.byte = static_cast<std::uint8_t>(sub_kind);
  c.code = code;
  return c;
}

RuntimeCommand RuntimeCommand::release_all() {
  return control(ControlSubKind::kReleaseAll, 0);
}

RuntimeCommand RuntimeCommand::base_visit(std::uint32_t flag, std::uint64_t word) {
  RuntimeCommand c;
  c.kind = kBaseVisitKind;
  c.flag = flag;
  c.word = word;
  return c;
}

// The gameplay range is tested first, so the control and base-visit kinds must lie above
// kLastGameplayKind to be recognised.
CommandClass RuntimeCommand::command_class() const noexcept {
  if (kind <= kLastGameplayKind) return CommandClass::kOrdinary;
  if (kind == kControlEventKind) return CommandClass::kControl;
  if (kind == kBaseVisitKind) return CommandClass::kBaseVisit;
  return CommandClass::kOther;
}

// Skip and surrender weigh 2 as gameplay commands, and so do two control events: a press of the
// skip control and the tool shortcut. Base visits and unknown kinds weigh nothing.
std::uint32_t command_weight(const RuntimeCommand& command) noexcept {
  switch (command.command_class()) {
    case CommandClass::kOrdinary:
      return command.kind == kWeightTwoSkipKind || command.kind == kWeightTwoSurrenderKind ? 2 : 1;
    case CommandClass::kControl:
      return command.is_control(ControlSubKind::kPress, kSkipControlCode) ||
                     command.is_control(ControlSubKind::kShortcutKey, kToolShortcutCode)
                 ? 2
                 : 1;
    case CommandClass::kBaseVisit:
    case CommandClass::kOther:
      return 0;
  }
  return 0;
}

bool is_release_all(const RuntimeCommand& command) noexcept {
  return command.is_control(ControlSubKind::kReleaseAll, 0);
}

// Compares the fields that matter for the kind. Two kSelectWeapon commands with bytes 3 and 5
// differ, while two kSkipTurn commands match whatever their bytes hold.
bool command_matches(const RuntimeCommand& a, const RuntimeCommand& b) noexcept {
  if (a.command_class() != b.command_class()) return false;
  switch (a.command_class()) {
    case CommandClass::kOrdinary:
      if (a.kind != b.kind) return false;
      if (byte_compared(a.kind)) return a.byte == b.byte;
      if (a.is_gameplay(GameplayKind::kChooseTarget)) return a.target == b.target;
      if (a.is_gameplay(GameplayKind::kStrikeDirection) || a.is_gameplay(GameplayKind::kGirderVariant))
        return a.value == b.value;
      return true;
    case CommandClass::kControl:
      if (a.byte != b.byte) return false;
      return is_release_all(a) || a.code == b.code;
    case CommandClass::kBaseVisit:
    case CommandClass::kOther:
      return a.kind == b.kind && a.flag == b.flag && a.word == b.word;
  }
  return false;
}

// Removes commands in place and keeps the order of the rest. Five choice-like gameplay kinds and
// the low shortcuts survive; other commands, base visits included, are dropped.
void prune_pending_for_release(std::vector<AcceptedCommand>& pending) {
  std::erase_if(pending, [](const AcceptedCommand& record) {
    const RuntimeCommand& c = record.command;
    // Shortcuts are decided before the gameplay test, which would drop them as control events.
    // Code 16 stays and code 17 goes.
    if (c.is_control(ControlSubKind::kShortcutKey)) return c.code > kLastKeptShortcut;
    const bool kept_action =
        c.is_gameplay(GameplayKind::kSelectWeapon) || c.is_gameplay(GameplayKind::kChooseTarget) ||
        c.is_gameplay(GameplayKind::kStrikeDirection) || c.is_gameplay(GameplayKind::kGirderVariant) ||
        c.is_gameplay(GameplayKind::kBounce);
    return !kept_action;
  });
}

bool gameplay_controlled(const RuntimeCommand& command) noexcept {
  switch (command.command_class()) {
    case CommandClass::kOrdinary: {
      const auto kind = static_cast<GameplayKind>(command.kind);
      // The comparison relies on the numbering of GameplayKind: a kind inserted at or before
      // kReleaseCharge becomes gameplay-controlled without a change here, while one after it has
      // to be named.
      return command.kind <= static_cast<std::uint8_t>(GameplayKind::kReleaseCharge) ||
             kind == GameplayKind::kSkipTurn || kind == GameplayKind::kSurrender ||
             kind == GameplayKind::kSelectNextTumbet;
    }
    case CommandClass::kControl:
      switch (static_cast<ControlSubKind>(command.byte)) {
        case ControlSubKind::kPress:
          // A press counts unless it is the pause control, so pausing is not treated as a gameplay
          // action.
          return command.code != kPauseControlCode;
        case ControlSubKind::kShortcutKey:
          return command.code <= kLastGameplayShortcut;
        case ControlSubKind::kPointerButton:
        case ControlSubKind::kPointerAim:
          // Releases are never gameplay-controlled: only a press or an aim counts.
          return command.code != 0;
        case ControlSubKind::kRelease:
        case ControlSubKind::kReleaseAll:
          return false;
      }
      // Reached when byte holds a value outside the listed sub-kinds, which the cast lets through.
      return false;
    case CommandClass::kBaseVisit:
    case CommandClass::kOther:
      return false;
  }
  return false;
}

}  // namespace zk::runtime
