// Admission and the engine tick agree: a command that admission accepts never makes the controls fail
// the tick, so it never stops the match. Each case runs through a running match: the Teleport's
// destination, which the mobility tool takes (and a held tumbet, whose destination admission
// refuses); strike directions while motion is pending; the Girder's rotation keys at the ends of the
// eighteen variants; and the order of admission's refusals.
#include <gtest/gtest.h>

#include <array>
#include <memory>
#include <optional>
#include <string>

#include "runtime_test_support.h"
#include "zk/configuration/match_configuration.h"
#include "zk/engine/command_dispatch.h"
#include "zk/engine/match_engine.h"
#include "zk/engine/tick.h"
#include "zk/factory/tick_services.h"
#include "zk/runtime/command_admission.h"
#include "zk/runtime/match_runtime_state.h"
#include "zk/runtime/match_step.h"

namespace zk::runtime {
namespace {

using engine::CommandTag;
using testing::kBazookaCode;
using testing::kGirderWeaponCode;
using testing::kTeleportWeaponCode;
using testing::TestMatch;

constexpr std::uint8_t kAgreementAirStrikeCode = 21;
constexpr std::uint8_t kAgreementRotateLeft = 19;
constexpr std::uint8_t kAgreementRotateRight = 20;

// The armed match with Air Strikes too.
match_testkit::PreparedMatchRecipe agreement_recipe() {
  match_testkit::PreparedMatchRecipe recipe = testing::armed_recipe();
  recipe.starting_inventory[kAgreementAirStrikeCode] = 2;
  return recipe;
}

// A stored placement direction that the test sets.
class FixedDirections final : public StoredDirections {
 public:
  [[nodiscard]] std::uint8_t stored_direction(std::uint64_t) const override { return direction; }
  std::uint8_t direction = 0;
};

template <typename T>
std::string agreement_refusal(const std::expected<T, base::TextError>& result) {
  return result ? std::string("accepted") : result.error().message();
}

// A match whose first turn is under way, stepped through the runtime's own match step.
struct AgreementMatch : TestMatch {
  FixedDirections directions{};

  AgreementMatch() : TestMatch(agreement_recipe()) {
    state().services.directions = &directions;
    for (int t = 0; t < 60 && !active_slot(engine()); ++t) step();
    EXPECT_TRUE(active_slot(engine()).has_value());
    EXPECT_EQ(engine_turn_phase(engine()), 1);
  }
  void step() {
    const auto stepped = run_match_step(state());
    ASSERT_TRUE(stepped.has_value()) << stepped.error().message();
  }
  [[nodiscard]] std::expected<Admission, base::TextError> admit(const RuntimeCommand& c) {
    return admit_command(state(), c, std::nullopt, true);
  }
  void admit_ok(const RuntimeCommand& c) {
    const auto admitted = admit(c);
    ASSERT_TRUE(admitted.has_value()) << admitted.error().message();
  }
  [[nodiscard]] std::uint64_t slot() { return *active_slot(engine()); }
  void select(std::uint8_t code) {
    admit_ok(RuntimeCommand::gameplay(GameplayKind::kSelectWeapon, code));
    step();
    ASSERT_NE(engine().inventory.actor_controls[slot()].selection_present, 0);
    ASSERT_EQ(engine().configuration.weapons[engine().inventory.actor_controls[slot()].selected_weapon].id,
              code);
  }
  [[nodiscard]] TargetChoice target_at(std::int32_t x, std::int32_t y) {
    return TargetChoice{engine_next_tick(engine()),
                        state().epoch,
                        engine().turn.owner_team,
                        engine().turn.owner_member,
                        x,
                        y};
  }
  // Modes 101 to 103 with no motion pending.
  [[nodiscard]] bool at_rest() {
    const sim::MovementRecord& r = engine().actors[slot()].movement;
    const auto mode = static_cast<std::uint32_t>(r.mode);
    return mode >= 101 && mode <= 103 && r.vx == 0 && r.vy == 0 &&
           r.rest_words == std::array<std::int32_t, 3>{};
  }
  [[nodiscard]] engine::AimChoices aims() { return tick_services->aim_choices(slot()).value(); }
  // The words of the controls the pending commands become (the held state is walked as the step
  // would, so the caller steps next).
  [[nodiscard]] std::vector<std::pair<std::uint8_t, std::uint32_t>> pending_controls() {
    bool skip = false;
    const auto controls = translate_pending_commands(state(), skip);
    EXPECT_TRUE(controls.has_value());
    std::vector<std::pair<std::uint8_t, std::uint32_t>> out;
    for (const engine::MatchCommand& c : controls.value_or(std::vector<engine::MatchCommand>{}))
      out.emplace_back(c.kind(), engine::command_u32(c, 4));
    return out;
  }
};

TEST(AdmissionAgreement, TheTeleportDestinationGoesToTheMobilityTool) {
  AgreementMatch m;
  m.select(kTeleportWeaponCode);
  ASSERT_FALSE(m.aims().target);
  const sim::MatchActorSlot start = m.engine().actors[m.slot()];
  // A free point of the landscape away from the tumbet, as the world admits it.
  std::optional<TargetChoice> destination;
  for (std::int32_t x = 100; x < 1800 && !destination; x += 50) {
    for (std::int32_t y = 20; y < 600 && !destination; y += 20) {
      const TargetChoice t = m.target_at(x << 16, y << 16);
      const std::int32_t away = (x << 16) - start.movement.x;
      if ((away > (200 << 16) || away < -(200 << 16)) && validate_target_choice(m.state(), t))
        destination = t;
    }
  }
  ASSERT_TRUE(destination.has_value());
  ASSERT_TRUE(admit_target_choice(m.state(), *destination).has_value());
  m.step();
  // The mobility tool took the destination: the tumbet's target is set, where the Teleport's fire
  // looks for it (the world target of the controls leaves a Teleport alone).
  EXPECT_TRUE(m.aims().target);

  EXPECT_FALSE(m.state().pacing.stop_error.has_value());
}

TEST(AdmissionAgreement, AHeldTumbetsTeleportDestinationIsRefusedAndChangesNothing) {
  AgreementMatch m;
  m.select(kTeleportWeaponCode);
  m.engine().inventory.actor_controls[m.slot()].control_byte = 1;
  const std::uint64_t receipt = m.state().next_receipt;
  EXPECT_EQ(agreement_refusal(admit_target_choice(m.state(), m.target_at(600 << 16, 100 << 16))),
            kTargetPhaseText);
  EXPECT_EQ(m.state().next_receipt, receipt);
  EXPECT_TRUE(m.state().pending.empty());
}

TEST(AdmissionAgreement, AStrikeDirectionWhileMotionIsPendingIsIgnoredUntilTheTumbetRests) {
  struct Case {
    const char* name;
    RuntimeCommand command;
  };
  const std::vector<Case> cases{
      {"key 19", RuntimeCommand::control(ControlSubKind::kShortcutKey, kAgreementRotateLeft)},
      {"key 20", RuntimeCommand::control(ControlSubKind::kShortcutKey, kAgreementRotateRight)},
      {"action 2", RuntimeCommand::gameplay(GameplayKind::kStrikeDirection, 0, -1)},
  };
  for (const Case& c : cases) {
    AgreementMatch m;
    m.select(kAgreementAirStrikeCode);
    ASSERT_FALSE(m.aims().direction) << c.name;
    // Thrown upwards, the tumbet has motion pending outside the mobility modes: the direction is
    // not taken, the tick succeeds and nothing is kept for later.
    m.engine().actors.edit(m.slot()).movement.vy = -(4 << 16);
    m.admit_ok(c.command);
    m.step();
    EXPECT_FALSE(m.state().pacing.stop_error.has_value()) << c.name;
    EXPECT_FALSE(m.aims().direction) << c.name;
    for (int t = 0; t < 300 && !m.at_rest(); ++t) m.step();
    ASSERT_TRUE(m.at_rest()) << c.name;
    EXPECT_FALSE(m.aims().direction) << c.name;
    // At rest the player sets it again, and it is taken.
    m.admit_ok(c.command);
    m.step();
    EXPECT_TRUE(m.aims().direction) << c.name;
  }
}

TEST(AdmissionAgreement, TheGirderRotationKeysStayWithinTheEighteenVariants) {
  struct Case {
    std::uint8_t stored;
    std::uint8_t key;
    std::uint32_t variant;
  };
  // Stored direction 17 turned right is variant 0 and 0 turned left is 17; neither stops the tick.
  const std::vector<Case> cases{{17, kAgreementRotateRight, 0},
                                {0, kAgreementRotateLeft, 17},
                                {16, kAgreementRotateRight, 17},
                                {1, kAgreementRotateLeft, 0}};
  for (const Case& c : cases) {
    AgreementMatch m;
    m.select(kGirderWeaponCode);
    m.directions.direction = c.stored;
    m.admit_ok(RuntimeCommand::control(ControlSubKind::kShortcutKey, c.key));
    const auto controls = m.pending_controls();
    ASSERT_EQ(controls.size(), 1u) << int{c.stored};
    EXPECT_EQ(controls[0].first, static_cast<std::uint8_t>(CommandTag::GirderOrientation));
    EXPECT_EQ(controls[0].second, c.variant) << int{c.stored} << " key " << int{c.key};
    m.step();
    EXPECT_FALSE(m.state().pacing.stop_error.has_value());
  }
}

TEST(AdmissionAgreement, ARotationKeyWithAnotherWeaponTurnsTheStrikeSide) {
  AgreementMatch m;
  m.select(kBazookaCode);
  m.admit_ok(RuntimeCommand::control(ControlSubKind::kShortcutKey, kAgreementRotateLeft));
  m.admit_ok(RuntimeCommand::control(ControlSubKind::kShortcutKey, kAgreementRotateRight));
  const auto controls = m.pending_controls();
  ASSERT_EQ(controls.size(), 2u);
  EXPECT_EQ(controls[0], (std::pair{static_cast<std::uint8_t>(CommandTag::StrikeDirection), 0xFFFFFFFFu}));
  EXPECT_EQ(controls[1], (std::pair{static_cast<std::uint8_t>(CommandTag::StrikeDirection), 1u}));
  // A Bazooka takes no strike side: the controls ignore both and the match goes on.
  m.step();
  EXPECT_FALSE(m.state().pacing.stop_error.has_value());
  EXPECT_FALSE(m.aims().direction);
}

// Admission's checks run in their fixed order: a computer-controlled turn is refused as such before
// the command's own content is looked at.
TEST(AdmissionAgreement, AComputerTurnIsRefusedBeforeTheCommandsContent) {
  AgreementMatch m;
  auto cpu = std::make_shared<configuration::CpuSettings>();
  cpu->teams[m.engine().turn.owner_team - 1u].is_computer = 1;
  m.engine().configuration.cpu =
      configuration::SharedCpuSettings(std::shared_ptr<const configuration::CpuSettings>(cpu));
  for (const RuntimeCommand& c :
       {RuntimeCommand::control(ControlSubKind::kShortcutKey, 2),
        RuntimeCommand::control(ControlSubKind::kShortcutKey, kAgreementRotateRight),
        RuntimeCommand::gameplay(GameplayKind::kStrikeDirection, 0, 5),
        RuntimeCommand::gameplay(GameplayKind::kGirderVariant, 0, 18)}) {
    EXPECT_EQ(agreement_refusal(m.admit(c)), kComputerTurnText);
  }
  // Capacity comes before the content too.
  auto& pending = m.state().pending;
  for (int i = 0; i < 29; ++i) {
    AcceptedCommand record;
    record.command = RuntimeCommand::control(ControlSubKind::kRelease, 0);
    record.epoch = m.state().epoch;
    pending.push_back(record);
  }
  m.engine().configuration.cpu = configuration::SharedCpuSettings{};
  EXPECT_EQ(agreement_refusal(m.admit(RuntimeCommand::control(ControlSubKind::kShortcutKey, 2))),
            kCapacityText);
}

// A base visit outside the checked configuration carries no scene-caller word: one that does is not
// the visit the scene counter builds.
TEST(AdmissionAgreement, AnUncheckedBaseVisitWithAWordIsRefused) {
  AgreementMatch m;
  m.engine().configuration.scene_detail.reset();
  RuntimePacingHost host(m.state());
  ASSERT_FALSE(host.base_visit_scene().checked_scene_callers);
  const std::uint64_t receipt = m.state().next_receipt;
  EXPECT_EQ(agreement_refusal(m.admit(RuntimeCommand::base_visit(0, 5))), kBaseEmissionText);
  EXPECT_EQ(m.state().next_receipt, receipt);
  EXPECT_TRUE(m.admit(RuntimeCommand::base_visit(0, 0)).has_value());
  // A recorded playback takes the recorded word as it stands.
  m.state().pacing.recorded_playback = true;
  EXPECT_TRUE(m.admit(RuntimeCommand::base_visit(0, 5)).has_value());
}

}  // namespace
}  // namespace zk::runtime
