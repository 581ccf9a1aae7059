// The runtime command: what every input that reaches a running match becomes before admission. A
// command is one of three classes: the ordinary gameplay actions (kinds 0 to 16), the device control
// events (kind 17, with a sub-kind and a code) and the base visit (kind 19, built by the frame
// pacing from a step credit). Admission keeps each accepted command as an accepted record with the
// tick, receipt and epoch it was accepted at.
#pragma once

#include <cstdint>
#include <optional>
#include <span>
#include <vector>

namespace zk::runtime {

// The gameplay actions by kind.
enum class GameplayKind : std::uint8_t {
  kSelectWeapon = 0,  // weapon code in `byte`
  kChooseTarget = 1,  // `target`
  kStrikeDirection = 2,
  kGirderVariant = 3,
  kAimUp = 4,
  kAimDown = 5,
  kCycleFuse = 6,
  kBounce = 7,  // flag in `byte`
  kStartCharge = 8,
  kReleaseCharge = 9,
  kPause = 10,  // flag in `byte`
  kSkipTurn = 11,
  kSurrender = 12,
  kDraw = 13,
  kSuddenDeath = 14,
  kSelectNextTumbet = 15,
  kCheatWord = 16,  // cheat-word index in `byte`
};

inline constexpr std::uint8_t kLastGameplayKind = 16;
inline constexpr std::uint8_t kControlEventKind = 17;
inline constexpr std::uint8_t kBaseVisitKind = 19;

// The sub-kinds of a device control event.
enum class ControlSubKind : std::uint8_t {
  kPress = 0,
  kRelease = 1,
  kShortcutKey = 2,
  kPointerButton = 3,  // code 1 pressed, 0 released
  kReleaseAll = 4,
  kPointerAim = 5,  // code 0, 1 or 255 becomes the pointer aim
};

// The held control codes and the press codes with a rule of their own.
inline constexpr std::size_t kHeldControls = 12;
inline constexpr std::uint8_t kPauseControlCode = 11;
inline constexpr std::uint8_t kChargeControlCode = 9;
inline constexpr std::uint8_t kSkipControlCode = 10;
inline constexpr std::uint8_t kToolShortcutCode = 18;
inline constexpr std::uint8_t kLastGameplayShortcut = 20;

enum class CommandClass : std::uint8_t { kOrdinary, kControl, kBaseVisit, kOther };

// A world target choice: the engine tick and epoch it was made for, the team (1 to 6) and tumbet
// (1 to 8) it was made for, and the position (16.16).
struct TargetChoice {
  std::uint64_t tick = 0;
  std::uint64_t epoch = 0;
  std::uint8_t team = 0;
  std::uint8_t tumbet = 0;
  std::int32_t x = 0;
  std::int32_t y = 0;
  friend bool operator==(const TargetChoice&, const TargetChoice&) = default;
};

struct RuntimeCommand {
  std::uint8_t kind = 0;
  // Kind 0 the weapon code, kinds 7 and 10 the flag, kind 16 the cheat-word index, kind 17 the
  // sub-kind.
  std::uint8_t byte = 0;
  std::uint8_t code = 0;   // kind 17
  std::int32_t value = 0;  // kinds 2 and 3
  TargetChoice target{};   // kind 1
  std::uint32_t flag = 0;  // kind 19
  std::uint64_t word = 0;  // kind 19: the scene-caller word

  [[nodiscard]] static RuntimeCommand gameplay(GameplayKind kind, std::uint8_t byte = 0,
                                               std::int32_t value = 0);
  [[nodiscard]] static RuntimeCommand choose_target(const TargetChoice& target);
  [[nodiscard]] static RuntimeCommand control(ControlSubKind sub_kind, std::uint8_t code);
  [[nodiscard]] static RuntimeCommand release_all();
  [[nodiscard]] static RuntimeCommand base_visit(std::uint32_t flag, std::uint64_t word);

  [[nodiscard]] CommandClass command_class() const noexcept;
  [[nodiscard]] bool is_gameplay(GameplayKind k) const noexcept {
    return kind == static_cast<std::uint8_t>(k);
  }
  [[nodiscard]] bool is_control(ControlSubKind sub_kind) const noexcept {
    return kind == kControlEventKind && byte == static_cast<std::uint8_t>(sub_kind);
  }
  [[nodiscard]] bool is_control(ControlSubKind sub_kind, std::uint8_t c) const noexcept {
    return is_control(sub_kind) && code == c;
  }
  friend bool operator==(const RuntimeCommand&, const RuntimeCommand&) = default;
};

// An accepted command: the input ordinal it came with, the command, and the engine tick, receipt and
// epoch at admission.
struct AcceptedCommand {
  std::optional<std::uint64_t> input_ordinal{};
  RuntimeCommand command{};
  std::uint64_t tick = 0;
  std::uint64_t receipt = 0;
  std::uint64_t epoch = 0;
  friend bool operator==(const AcceptedCommand&, const AcceptedCommand&) = default;
};

// The weight of a command against the pending capacity of 29.
inline constexpr std::uint32_t kPendingWeightLimit = 29;
[[nodiscard]] std::uint32_t command_weight(const RuntimeCommand& command) noexcept;

// Release every held control: the cancel with code 0 (a cancel with another code ends one control).
[[nodiscard]] bool is_release_all(const RuntimeCommand& command) noexcept;
// Whether two commands match by class and fields: ordinary kinds by kind and, for kinds 0, 7, 10 and
// 16, their byte; kind 1 by its target; kinds 2 and 3 by their value; control events by sub-kind and
// code (release every held control matches any code); base visits by flag and word.
[[nodiscard]] bool command_matches(const RuntimeCommand& a, const RuntimeCommand& b) noexcept;

// What release every held control keeps of the pending commands: the shortcut keys up to code 16
// and the gameplay actions 0, 1, 2, 3 and 7, in order.
void prune_pending_for_release(std::vector<AcceptedCommand>& pending);

// Whether a command is one that a computer-controlled turn refuses: gameplay kinds 0 to 9, 11, 12 and
// 15, control presses but the pause, shortcut keys below 21, pointer buttons and pointer aims with
// a non-zero code.
[[nodiscard]] bool gameplay_controlled(const RuntimeCommand& command) noexcept;

}  // namespace zk::runtime
