// The in-match menu changes nothing of the match: the fixture's match, driven frame by frame through
// the desktop with a fixed script of gameplay actions by match tick, reaches the same state digest
// whether or not the menu is opened and closed three times on the way, and that digest is the
// committed one. The digest is the engine's state projection: the runtime's own bookkeeping (its
// command receipts) counts the menu's pause and resume requests like every other request.
#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <string>
#include <vector>

#include "menu_fixture.h"
#include "shell_arrangement.h"
#include "zk/base/sha256.h"
#include "zk/engine/match_engine.h"
#include "zk/match_normal/match_menu_record.h"
#include "zk/replay/state_projection.h"
#include "zk/runtime/match_runtime.h"

namespace zk::match_menu_host {
namespace {

constexpr std::string_view kScriptedMatchDigest =
    "c9f08fb50841682b5e9da45ced609dcc19be8ae895bdd7d2586c58410752a4b5";
constexpr std::uint64_t kScriptEndTick = 1500;
constexpr int kFrameLimit = 6000;
// Each opening keeps the menu open this many frames.
constexpr int kOpenFrames = 30;

struct ScriptedAction {
  std::uint64_t tick = 0;
  runtime::GameplayKind kind = runtime::GameplayKind::kAimUp;
};
constexpr std::array<ScriptedAction, 5> kScript{{{200, runtime::GameplayKind::kAimUp},
                                                 {240, runtime::GameplayKind::kAimUp},
                                                 {300, runtime::GameplayKind::kSkipTurn},
                                                 {800, runtime::GameplayKind::kAimDown},
                                                 {900, runtime::GameplayKind::kSkipTurn}}};
// The menu opens at these ticks in the run with the menu.
constexpr std::array<std::uint64_t, 3> kMenuTicks{150, 500, 1000};

struct ScriptRun {
  std::string engine_digest;
  std::vector<std::string> refusals;
  int openings = 0;
};

class MenuMatchGolden : public test::MenuDesktopTest {
 protected:
  [[nodiscard]] std::uint64_t tick() { return owner().live().local_control_view()->tick; }

  ScriptRun play(bool with_menu) {
    ScriptRun run;
    start_match();
    shell::testing::arrange_match_fields(*desktop_).immersive_view = true;
    std::size_t next = 0;
    std::size_t next_menu = 0;
    for (int frames = 0; frames < kFrameLimit && tick() < kScriptEndTick; ++frames) {
      while (next < kScript.size() && tick() >= kScript[next].tick) {
        runtime::GameplayAction action;
        action.kind = kScript[next].kind;
        if (auto done = owner().live().submit_gameplay_action(action); !done)
          run.refusals.push_back(std::to_string(kScript[next].tick) + ": " + done.error().message());
        ++next;
      }
      if (with_menu && next_menu < kMenuTicks.size() && tick() >= kMenuTicks[next_menu]) {
        ++next_menu;
        harness_->key(ui::Key::Escape);
        frame();
        if (match_normal::match_menu_state(harness_->context(), *desktop_->current_match()).open != 0)
          ++run.openings;
        for (int i = 0; i < kOpenFrames; ++i) frame();
        EXPECT_TRUE(owner().live().state().pacing.requested_pause);
        harness_->key(ui::Key::Escape);
      }
      frame();
    }
    EXPECT_GE(tick(), kScriptEndTick);
    const runtime::LocalMatchRuntime& live = owner().live();
    auto engine = replay::project_engine_state(*live.state().engine, nullptr);
    EXPECT_TRUE(engine.has_value());
    if (engine) run.engine_digest = base::lower_hex_digest(replay::projection_digest(engine->buffer));
    return run;
  }
};

// The run with the menu and the plain run are two tests, so that the shards run them side by side:
// each must reach the committed digest without a refusal, so the two runs agree with each other.
TEST_F(MenuMatchGolden, TheMenuOpenedThreeTimesLeavesTheMatchDigestAlone) {
  const ScriptRun with_menu = play(true);
  EXPECT_EQ(with_menu.openings, 3);
  for (const std::string& refusal : with_menu.refusals) ADD_FAILURE() << refusal;
  EXPECT_EQ(with_menu.engine_digest, kScriptedMatchDigest);
}

TEST_F(MenuMatchGolden, TheScriptWithoutTheMenuReachesTheSameDigest) {
  const ScriptRun plain = play(false);
  for (const std::string& refusal : plain.refusals) ADD_FAILURE() << refusal;
  EXPECT_EQ(plain.engine_digest, kScriptedMatchDigest);
}

}  // namespace
}  // namespace zk::match_menu_host
