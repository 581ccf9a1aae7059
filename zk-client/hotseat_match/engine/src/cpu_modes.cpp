/*
 * Plays a computer player's turn one step at a time: play_cpu_mode reads the mode character in the
 * player's record and either moves it on or returns a decision, a committed point or a status. A
 * turn usually runs from dropping old state to searching, choosing an option, taking it up and
 * following a route, whose end resumes the mode stored with it. All steps share the
 * CpuPlayerRecord with its navigation tables, stored option, turn marks and failure count. A
 * stored option names its route by index, so the route search has to come before the choice, and
 * the table must still be the same when the option is taken up. Random draws come from the
 * record's output word and from the play state, and their number and order are part of the result.
 */
#include "zk/engine/cpu_modes.h"

#include <algorithm>
#include <cstdlib>
#include <limits>
#include <utility>
#include <vector>

#include "zk/base/crash.h"
#include "zk/base/debug_text.h"
#include "zk/base/fixed.h"
#include "zk/engine/cpu_step.h"
#include "zk/sim/cpu_navigation.h"

namespace zk::engine {

// The helpers sit in a named namespace of their own: the library is compiled in unity batches.
namespace cpu_modes_detail {
namespace {

// Values of the output's mode and resume mode. play_cpu_mode acts on some of them and returns an
// empty outcome for the others, such as kModeWait, kModeThrow and kModeFinish.
constexpr std::uint8_t kModeDrop = 'd';
constexpr std::uint8_t kModeEnd = 'e';
constexpr std::uint8_t kModeFollow = 'f';
constexpr std::uint8_t kModeThrow = 'g';
constexpr std::uint8_t kModeAimReady = 'i';
constexpr std::uint8_t kModeJump = 'j';
constexpr std::uint8_t kModeMakeRoom = 'k';
constexpr std::uint8_t kModeFirearm = 'l';
constexpr std::uint8_t kModeFirearmMove = 'n';
constexpr std::uint8_t kModePlaced = 'o';
constexpr std::uint8_t kModePlacedRoute = 'q';
constexpr std::uint8_t kModeStrike = 'r';
constexpr std::uint8_t kModeStrikeMove = 't';
constexpr std::uint8_t kModeTeleport = 'u';
constexpr std::uint8_t kModeMelee = 'x';
constexpr std::uint8_t kModeMeleeMove = 'z';
constexpr std::uint8_t kModeSearch = '{';
constexpr std::uint8_t kModeWait = '|';
constexpr std::uint8_t kModeTakeUp = '}';
constexpr std::uint8_t kModeFinish = '~';

// Busy is returned by a visit that just starts its waiting time, finished by kModeEnd.
constexpr std::uint32_t kStatusBusy = 1;
constexpr std::uint32_t kStatusFinished = 256;
// From six kept failures on, kModeDrop goes to kModeFinish instead of starting another search.
constexpr std::uint32_t kKeptFailureLimit = 6;
// Taken out of the probe flags when a planned move tests the ground below the player.
constexpr std::uint32_t kProbeBit14 = 0x4000;
using base::operator""_fx;
constexpr std::int32_t kOnePixel = (1.0_fx).raw();
constexpr std::int64_t kCrateReach = (28.0_fx).raw();   // a route end this near a crate is taken
constexpr std::int64_t kOnTopSide = (10.0_fx).raw();    // a tumbet this far to the side stands on the owner
constexpr std::int64_t kOnTopHeight = (17.0_fx).raw();  // ... when at most this far above it
// The counter is compared before it is raised, so values 0 to 4 pass and room is made up to five
// times.
constexpr std::uint8_t kOnTopLimit = 4;
constexpr std::int32_t kMakeRoomInput = 101;
constexpr std::uint8_t kTeleportWeapon = 32;

// The evaluated weapons; any other id is passed over.
constexpr std::array<std::uint8_t, 22> kEvaluatedWeapons = {1,  5,  6,  7,  9,  10, 11, 12, 13, 17, 18,
                                                            21, 23, 24, 33, 34, 36, 37, 38, 39, 40, 44};
constexpr std::array<std::uint32_t, 1> kListBazooka = {1};
constexpr std::array<std::uint32_t, 1> kListGrenade = {5};
constexpr std::array<std::uint32_t, 2> kListPlaced = {17, 18};
constexpr std::array<std::uint32_t, 1> kListShotgun = {9};
constexpr std::array<std::uint32_t, 1> kListMelee = {13};
constexpr std::array<std::uint32_t, 1> kListAirStrike = {21};
// Holds every evaluated weapon but 33. choose_cpu_option can therefore reach that one just by way
// of the request's team weapon.
constexpr std::array<std::uint32_t, 21> kListGeneral = {11, 9,  10, 12, 13, 1,  5,  37, 6,  7, 34,
                                                        38, 17, 18, 44, 36, 21, 40, 39, 24, 23};
constexpr std::size_t kPicksPerList = 4;

using Result = std::expected<CpuModeOutcome, CpuWorkError>;

CpuWorkError world_error(const base::TextError& error) {
  return {CpuWorkForm::World, error.message()};
}
CpuWorkError path_error(std::string text) {
  return {CpuWorkForm::Path, std::move(text)};
}
// Carries no detail, which is why the debug text for this form has no brackets.
CpuWorkError missing_candidate() {
  return {CpuWorkForm::MissingCandidate, {}};
}

// The mode meant here is the one in the request, not the mode character of the output.
bool idle(std::uint32_t mode) noexcept {
  return mode >= 101 && mode <= 103;
}

// Kind 0 stands for no option. Setting the kind to 0 is enough to discard one; the other fields
// keep their old values but are no longer used.
bool has_option(const CpuPlayerRecord& record) noexcept {
  return record.option.kind != 0;
}

// An option whose error term is 0 and whose score is not 0 ends the driver's later lists.
bool settled_option(const CpuPlayerRecord& record) noexcept {
  return has_option(record) && record.option.error == 0 && record.option.score != 0;
}

// `countdown` = n and `mode` = m, the pending change cleared.
void next_mode(sim::CpuOutput& output, std::uint8_t mode, std::uint8_t countdown) noexcept {
  output.mode = mode;
  output.countdown = countdown;
  output.pending_change = 0;
}

// The resume mode is what follows the wait, and it is set after next_mode because that leaves it
// alone.
void wait_then(sim::CpuOutput& output, std::uint8_t resume) noexcept {
  next_mode(output, kModeWait, 3);
  output.resume_mode = resume;
}

// Planning modes come back after 3, the modes that act after 10.
std::uint8_t resume_countdown(std::uint8_t resume) noexcept {
  return (resume == kModeSearch || resume == kModeWait || resume == kModeTakeUp) ? 3 : 10;
}

// Both counts index fixed arrays, so this runs before a table is read or a route selected from it.
void check_navigation(const sim::NavigationRecord& navigation) {
  ZK_CHECK(navigation.route_count <= sim::kRouteTableCapacity &&
               navigation.alternate_route_count <= sim::kRouteTableCapacity,
           "computer-player route table count");
  ZK_CHECK(navigation.pool_used <= sim::kRoutePoolBytes, "computer-player route pool");
}

// Makes the record follow entry `index` of `table` and resume with `resume` at its end. The
// selection's byte is the resume character (never the no-route marker 2).
std::expected<void, CpuWorkError> follow_route(CpuPlayerRecord& record, sim::RouteTable table,
                                               std::int64_t index, std::uint8_t resume) {
  check_navigation(record.navigation);
  // A negative index means that no route belongs to the choice, and it has to be caught before the
  // cast to an unsigned number.
  if (index < 0) return std::unexpected(missing_candidate());
  const auto result = sim::select_route(record.navigation, table, static_cast<std::uint64_t>(index), resume,
                                        record.following, record.output.mode, record.output.countdown);
  if (result != sim::RouteSelectResult::Selected) return std::unexpected(missing_candidate());
  // Selecting a route starts a new following state, so the count is put back from the record.
  // Without this, failures would not add up over several routes and the limit in kModeDrop could
  // not work.
  record.following.failure_count = record.kept_failures;
  record.output.resume_mode = resume;
  record.output.pending_change = 0;
  return {};
}

void resume_output(sim::CpuOutput& output) noexcept {
  output.mode = output.resume_mode;
  output.countdown = resume_countdown(output.resume_mode);
  output.pending_change = 0;
  // The settling count starts anew whenever the route ends in the aiming mode.
  if (output.resume_mode == kModeAimReady) output.aim_settle = 0;
}

sim::CpuDecision decision_with(const sim::CpuOutput& output, std::int32_t input) noexcept {
  // Targets are handed out in whole pixels. The shift rounds down, so 5.5 becomes 5 and -0.5
  // becomes -1.
  return {.target_x = output.target_x >> 16,
          .target_y = output.target_y >> 16,
          .code = input,
          .wanted_weapon = output.wanted_weapon,
          .fuse_seconds = output.fuse_seconds,
          .further = output.further};
}

// The hazards of the tick's route search: the mines of the target list that are not duds.
std::vector<sim::NavBody> mine_hazards(const CpuWorldView& view) {
  std::vector<sim::NavBody> bodies;
  for (const auto& target : view.targets) {
    // Duds are left out, so a route may lead past them.
    if (target.kind == kCpuTargetMine && target.dud == 0) {
      bodies.push_back({.x = target.x, .y = target.y, .category = sim::kHazardCategory, .disabled = false});
    }
  }
  return bodies;
}

// ---- Route following -------------------------------------------------------------------------

constexpr std::string_view kPointOutsidePool = "route point lies outside the used pool";

Result play_follow(CpuPlayerRecord& record, CpuModeWorld& world, const CpuRequest& request) {
  auto& following = record.following;
  // Without a selected route there is nothing to follow. This is an error even when the player is
  // not idle.
  if (following.marker == sim::kNoRouteMarker) return std::unexpected(missing_candidate());
  ZK_CHECK(record.navigation.pool_used <= sim::kRoutePoolBytes, "computer-player route pool");
  CpuModeOutcome outcome;
  // While the player is busy nothing advances; the same point is tried again at the next call.
  if (!idle(request.mode)) return outcome;

  bool failed = false;
  bool ended = false;
  std::optional<CpuPoint> commit;
  // May run twice in a call: once for the current point and once more after the next point has
  // begun. The second decision then replaces the first.
  auto run_step = [&] {
    const auto step = sim::follow_route_step(following, record.output.mode, request.x, request.y);
    if (step.outcome == sim::FollowOutcome::Control) {
      outcome.decision = decision_with(record.output, step.kind);
    } else if (step.outcome == sim::FollowOutcome::Failed) {
      failed = true;
    }
  };
  run_step();
  // The current point is finished, so the next one is read from the pool. The offset names the
  // next point to read, not the one being followed.
  if (!failed && following.point.kind == sim::kPathEnd) {
    const auto point = sim::read_route_point(record.navigation, following.offset);
    if (!point) return std::unexpected(path_error(std::string(kPointOutsidePool)));
    // Pool points are in whole pixels and the probe wants fixed point, hence the scaling.
    const CpuPoint at{static_cast<std::int32_t>(point->x) * kOnePixel,
                      static_cast<std::int32_t>(point->y) * kOnePixel};
    if (point->kind != sim::kPathEnd) {
      bool take = true;
      // A drop needs a free place at its point. If the terrain has filled it, the route counts as
      // failed and the point is not begun.
      if (point->kind == sim::kPathDrop) {
        auto free = probe_inverted(world.ai, at);
        if (!free) return std::unexpected(path_error(free.error().message()));
        if (!*free) {
          ++following.failure_count;
          failed = true;
          take = false;
        } else {
          // The place is passed on through the outcome; the record holds no position to change.
          commit = at;
        }
      }
      if (take) {
        following.offset += sim::kRoutePointBytes;
        // The point after it must be readable too (the following reads it when this one is reached).
        if (!sim::read_route_point(record.navigation, following.offset)) {
          return std::unexpected(path_error(std::string(kPointOutsidePool)));
        }
        // Begins the point that was read above, although the offset has already moved past it.
        sim::begin_route_point(following, *point);
        run_step();
      }
    } else {
      // The end of the route must be free too. A blocked end is one more failure, and a free one
      // completes the route and clears the failure count.
      auto blocked = world.ai.navigation().probe.blocked(at.x, at.y);
      if (!blocked) return std::unexpected(path_error(blocked.error().message()));
      if (*blocked) {
        ++following.failure_count;
        failed = true;
      } else {
        ended = true;
        commit = at;
        following.failure_count = 0;
      }
    }
  }
  // Written back on every idle call that gets this far, because follow_route loads the count for
  // the next route from the record.
  record.kept_failures = following.failure_count;
  // A failed route returns to kModeDrop, which throws the option away and either searches again or
  // gives up. A completed one continues with the mode stored as its resume mode.
  if (failed) {
    next_mode(record.output, kModeDrop, 10);
  } else if (ended) {
    resume_output(record.output);
  }
  outcome.commit = commit;
  return outcome;
}

// ---- Planned move ----------------------------------------------------------------------------

Result play_planned_move(CpuPlayerRecord& record, CpuModeWorld& world, const CpuRequest& request,
                         std::uint8_t mode) {
  CpuModeOutcome outcome;
  if (!idle(request.mode)) return outcome;
  check_navigation(record.navigation);
  // Without an option the target stays at (0, 0) and a route is still planned for it.
  CpuPoint target{};
  if (has_option(record)) {
    const auto& w = record.option.words;
    // The word index of the target pair depends on the mode: melee 6, strike 7, firearm 8, and 9
    // for the remaining one, the jump. The second coordinate is the word after it.
    const std::size_t first = mode == kModeMeleeMove     ? 6
                              : mode == kModeStrikeMove  ? 7
                              : mode == kModeFirearmMove ? 8
                                                         : 9;
    target = {w[first], w[first + 1]};
  }
  auto& nav = record.navigation;
  // The search below writes into the main table, but the stored option's index still points into
  // the old contents. They are saved here and put back after the new routes have been copied to
  // the alternate table.
  const auto saved_routes = nav.routes;
  const auto saved_count = nav.route_count;
  sim::reset_route_search(nav, false);

  bool stood = false;
  // Request mode 102 counts as idle but starts no search, so it ends in kModeDrop below.
  if (request.mode == 101 || request.mode == 103) {
    // Tests one pixel below the player: solid terrain there means the player is standing and may
    // set off.
    auto blocked =
        world.ai.terrain_blocked(request.x, request.y + kOnePixel, world.ai.probe_flags() & ~kProbeBit14);
    if (!blocked) return std::unexpected(world_error(blocked.error()));
    if (*blocked) {
      stood = true;
      const auto hazards = mine_hazards(world.view);
      sim::record_navigation_route(nav, request.x, request.y);
      // Set to 1 or 0 to match the start, where start_cpu_route_search just raises it.
      nav.hazard_latch = sim::near_hazard(hazards, request.x, request.y) ? 1 : 0;
      if (request.search_off == 0) {
        const auto& nworld = world.ai.navigation();
        // Both ways from the start: the second half is entered again on the start's own mark.
        auto explored = sim::explore_routes_both(nav, nworld, request.x, request.y, request.facing);
        if (!explored) return std::unexpected(world_error(explored.error()));
      }
    }
  }
  // From here on the new routes are in the alternate table, and the main one is as it was on
  // entry.
  nav.alternate_routes = nav.routes;
  nav.alternate_route_count = nav.route_count;
  nav.routes = saved_routes;
  nav.route_count = saved_count;
  check_navigation(nav);

  if (stood) {
    // Melee asks for width 0, the other moves for 3.
    const std::int32_t width = mode == kModeMeleeMove ? 0 : 3;
    const auto chosen = world.ai.plan_ai_route(
        std::span<const sim::RouteEntry>(nav.alternate_routes.data(), nav.alternate_route_count), target,
        width);
    if (chosen) {
      // The index belongs to the alternate table, so that table has to be named here. At its end
      // the route returns to kModeDrop for a fresh search.
      auto followed = follow_route(record, sim::RouteTable::AlternateRoutes,
                                   static_cast<std::int64_t>(*chosen), kModeDrop);
      if (!followed) return std::unexpected(followed.error());
      return outcome;
    }
  }
  // Not standing, or no route chosen: start over.
  next_mode(record.output, kModeDrop, 10);
  return outcome;
}

// ---- The search and re-evaluation of a turn -----------------------------------------------------

// Aims weapon 32 at `at`.
void aim_teleport(sim::CpuOutput& output, CpuPoint at) noexcept {
  output.wanted_weapon = kTeleportWeapon;
  output.target_x = at.x;
  output.target_y = at.y;
  output.further = 0;
  next_mode(output, kModeTeleport, 10);
}

// The count is checked first, so the span cannot reach past the array.
std::span<const sim::RouteEntry> route_span(const sim::NavigationRecord& nav) {
  check_navigation(nav);
  return {nav.routes.data(), static_cast<std::size_t>(nav.route_count)};
}

// The route planner's choice among `routes` for the pair (0, 0) with width 0, followed with
// `resume`. False when the planner chose nothing.
std::expected<bool, CpuWorkError> follow_planned(CpuPlayerRecord& record, CpuModeWorld& world,
                                                 std::uint8_t resume) {
  const auto chosen = world.ai.plan_ai_route(route_span(record.navigation), CpuPoint{}, 0);
  // No choice is a normal answer and leaves the record as it was; the caller then tries its next
  // step.
  if (!chosen) return false;
  auto followed = follow_route(record, sim::RouteTable::Routes, static_cast<std::int64_t>(*chosen), resume);
  if (!followed) return std::unexpected(followed.error());
  return true;
}

bool mark_is(const CpuSearchMark& mark, std::uint8_t tumbet) noexcept {
  // A mark left by another tumbet's turn does not count, so a stale one cannot pass for this
  // turn's.
  return mark.flag == 1 && mark.tumbet == tumbet;
}

std::int64_t manhattan(std::int64_t ax, std::int64_t ay, std::int64_t bx, std::int64_t by) noexcept {
  // Taken in 64 bits, so the difference of two 32-bit coordinates cannot overflow.
  return std::llabs(ax - bx) + std::llabs(ay - by);
}

// The route whose end lies nearest to a crate, within 28 pixels (the earlier on a tie).
std::optional<std::size_t> route_to_crate(const sim::NavigationRecord& nav, const CpuWorldView& view) {
  std::optional<std::size_t> best;
  std::int64_t best_distance = 0;
  const auto routes = route_span(nav);
  for (std::size_t i = 0; i < routes.size(); ++i) {
    // Route ends are stored in whole pixels and the targets in fixed point.
    const std::int64_t ex = static_cast<std::int64_t>(routes[i].end_x) * kOnePixel;
    const std::int64_t ey = static_cast<std::int64_t>(routes[i].end_y) * kOnePixel;
    std::optional<std::int64_t> nearest;
    for (const auto& target : view.targets) {
      if (target.kind != kCpuTargetCrate) continue;
      const auto d = manhattan(ex, ey, target.x, target.y);
      if (!nearest || d < *nearest) nearest = d;
    }
    // The limit is on the sum of both distances: a crate 20 pixels aside and 8 above is in reach,
    // one 20 aside and 9 above is not.
    if (!nearest || *nearest > kCrateReach) continue;
    // The strict comparison keeps the earlier route when two are equally near.
    if (!best || *nearest < best_distance) {
      best = i;
      best_distance = *nearest;
    }
  }
  return best;
}

// Whether the target list names something the search goes to first: a dead tumbet, a primed mine
// or a kind-20 object, other than the acting tumbet.
bool has_search_target(const CpuWorldView& view) noexcept {
  return std::ranges::any_of(view.targets, [](const CpuTargetView& t) {
    if (t.acting != 0) return false;
    return (t.kind == kCpuTargetTumbet && t.health == 0) || (t.kind == kCpuTargetMine && t.primed == 1) ||
           t.kind == kCpuTargetObject;
  });
}

// The first other tumbet that stands on the owner: within 10 pixels to either side and above it by
// more than 0 and at most 17 pixels.
bool tumbet_on_top(const CpuWorldView& view, const CpuRequest& request) noexcept {
  return std::ranges::any_of(view.tumbets, [&](const CpuTumbetView& t) {
    if (t.acting != 0) return false;
    const std::int64_t side = std::llabs(static_cast<std::int64_t>(t.x) - request.x);
    // y grows downwards, so a tumbet higher up gives a positive number. One at the same height
    // gives 0 and is not counted.
    const std::int64_t above = static_cast<std::int64_t>(request.y) - t.y;
    return side <= kOnTopSide && above > 0 && above <= kOnTopHeight;
  });
}

Result play_search(CpuPlayerRecord& record, CpuModeWorld& world, const CpuRequest& request,
                   sim::EngineRandom& play) {
  CpuModeOutcome outcome;
  auto& output = record.output;
  const bool planning = request.planning != 0;
  const bool attached = request.attached != 0;

  // 1. Targets the search goes to first.
  if (has_search_target(world.view)) {
    // Fills the main route table anew, and the planner then chooses from it. The route resumes
    // with kModeDrop, so reaching the target leads to another search.
    auto stands = start_cpu_route_search(record, world, request);
    if (!stands) return std::unexpected(stands.error());
    if (*stands) {
      auto followed = follow_planned(record, world, kModeDrop);
      if (!followed) return std::unexpected(followed.error());
      if (*followed) return outcome;
    }
  }

  // 2. Rising water: teleport upwards when a place is found.
  if (planning && !attached && request.sudden_death != 0 &&
      static_cast<std::int64_t>(request.y >> 16) >=
          static_cast<std::int64_t>(world.view.water_level) -
              5 * static_cast<std::int64_t>(request.water_rise_pixels)) {
    // The test begins five rises before the water arrives: with the level at 600 and a rise of 20
    // it holds from y = 500 down.
    auto found = world.ai.find_weapon32_target(output.word);
    if (!found) return std::unexpected(world_error(found.error()));
    // A smaller y is higher up. A place level with the player or below it would not help and is
    // passed over.
    if (*found && (*found)->y < request.y) {
      aim_teleport(output, **found);
      return outcome;
    }
  }

  // 3. The first visit only waits.
  if (output.pending_change == 0) {
    // The flag marks that the wait has begun, so the next visit gets past this step. next_mode
    // clears it, which means that each new entry into the search waits again.
    output.pending_change = 1;
    output.countdown = planning ? 12 : 0;
    outcome.status = kStatusBusy;
    return outcome;
  }

  // 4. The first-search mark.
  const bool seen = mark_is(record.first_search, request.turn_tumbet);
  // A mark that is already set is kept, even another tumbet's; kModeDrop is what clears it.
  if (record.first_search.flag == 0) record.first_search = {1, request.turn_tumbet};

  // 5. Re-search: a crate in reach, else a new option.
  if (!seen && (output.accuracy >= 50 || !has_option(record))) {
    // Tells play_take_up that the option was chosen against the current route table and need not
    // be worked out again.
    record.re_search = {1, request.turn_tumbet};
    auto stands = start_cpu_route_search(record, world, request);
    if (!stands) return std::unexpected(stands.error());
    if (*stands && record.navigation.route_count != 0 && !world.view.targets.empty()) {
      // A crate in reach comes before any weapon: the route is followed now and no option is
      // chosen on this visit.
      if (const auto k = route_to_crate(record.navigation, world.view)) {
        auto followed =
            follow_route(record, sim::RouteTable::Routes, static_cast<std::int64_t>(*k), kModeDrop);
        if (!followed) return std::unexpected(followed.error());
        return outcome;
      }
    }
    if (*stands && planning) {
      auto chosen = choose_cpu_option(record, world, request, play);
      if (!chosen) return std::unexpected(chosen.error());
    }
    if (planning && !attached) {
      // Comes back to the search after a pause. By then the first-search mark is set, so the next
      // visit skips this step and goes on to the option or the final search.
      wait_then(output, kModeSearch);
      return outcome;
    }
  }

  // 6. An option: take it up.
  if (has_option(record)) {
    // An option with score 0 costs one extra draw from the output word. The value is not used, but
    // later draws depend on the state it leaves.
    if (record.option.score == 0 && !attached && planning) output.word.draw();
    next_mode(output, kModeTakeUp, 3);
    return outcome;
  }

  // 7. No option (and no first search still to come): make room for a tumbet standing on the owner.
  if (!(planning && !seen)) {
    // Level 1 makes room and draws nothing; any other level takes one draw from the play state and
    // goes on.
    if (record.level == 1) {
      if (tumbet_on_top(world.view, request) && record.on_top <= kOnTopLimit) {
        ++record.on_top;
        outcome.decision = decision_with(output, kMakeRoomInput);
        next_mode(output, kModeMakeRoom, 10);
        // Set after next_mode so that a new search follows once the move has been made.
        output.resume_mode = kModeDrop;
        return outcome;
      }
    } else {
      play.draw();
    }
  }

  // 8. Final search.
  if (planning && !attached) {
    auto found = world.ai.find_weapon32_target(output.word);
    if (!found) return std::unexpected(world_error(found.error()));
    if (*found) {
      // Bit 16 of the draw decides between teleporting and walking on. The draw is made just when
      // a place was found.
      const auto word = output.word.draw();
      if ((word >> 16) & 1U) {
        aim_teleport(output, **found);
        return outcome;
      }
    }
  }
  // The table is rebuilt because the steps above may have left it untouched on this visit.
  auto stands = start_cpu_route_search(record, world, request);
  if (!stands) return std::unexpected(stands.error());
  if (*stands) {
    // The last route ends in kModeFinish, so no further search follows it. Without a route that
    // mode is entered directly.
    auto followed = follow_planned(record, world, kModeFinish);
    if (!followed) return std::unexpected(followed.error());
    if (*followed) return outcome;
  }
  next_mode(output, kModeFinish, 10);
  return outcome;
}

// ---- Taking up the option ------------------------------------------------------------------------

Result play_take_up(CpuPlayerRecord& record, CpuModeWorld& world, const CpuRequest& request,
                    sim::EngineRandom& play) {
  CpuModeOutcome outcome;
  auto& output = record.output;
  if (!has_option(record)) {
    next_mode(output, kModeDrop, 10);
    return outcome;
  }
  // The stored option belongs to another tumbet and its aim would not fit, so nothing is taken
  // from it and the mode is entered again after a wait.
  if (record.option.tumbet != request.turn_tumbet) {
    wait_then(output, kModeTakeUp);
    return outcome;
  }
  // The option was not chosen in this turn's search, so its route index may no longer match the
  // table. It is worked out again, after one waiting visit.
  if (!mark_is(record.re_search, request.turn_tumbet)) {
    if (output.pending_change == 0) {
      output.pending_change = 1;
      output.countdown = 12;
      outcome.status = kStatusBusy;
      return outcome;
    }
    record.re_search = {1, request.turn_tumbet};
    auto stands = start_cpu_route_search(record, world, request);
    if (!stands) return std::unexpected(stands.error());
    // No search was possible, because of the request mode or for want of ground below. The turn
    // then heads for its finish.
    if (!*stands) {
      wait_then(output, kModeFinish);
      return outcome;
    }
    // Puts the output word back to the state kept in the option, so the new choice starts its
    // draws from there. It has to be read before the choice overwrites the words.
    output.word.state = static_cast<std::uint32_t>(record.option.words[0]);
    // Discards the old option first, otherwise it would compete with the new ones in
    // evaluate_cpu_weapon.
    record.option.kind = 0;
    auto chosen = choose_cpu_option(record, world, request, play);
    if (!chosen) return std::unexpected(chosen.error());
    if (!has_option(record)) {
      next_mode(output, kModeDrop, 10);
      return outcome;
    }
  }

  const auto& option = record.option;
  const auto& w = option.words;
  // Each option kind keeps its route index in a different word and has its own mode for the end of
  // the route. An unknown kind is an error.
  std::int32_t index = -1;
  std::uint8_t letter = 0;
  switch (option.kind) {
    case 1:
      index = w[6];
      letter = kModePlaced;
      break;
    case 2:
      index = w[12];
      letter = kModeFirearm;
      break;
    case 3:
      index = w[17];
      letter = kModeThrow;
      break;
    case 4:
      index = w[12];
      letter = kModeStrike;
      break;
    case 5:
      index = w[9];
      letter = kModeMelee;
      break;
    default:
      return std::unexpected(missing_candidate());
  }
  // Tested before the output is filled, so an option without a route leaves the weapon and aim
  // unchanged.
  if (index < 0) return std::unexpected(missing_candidate());
  output.wanted_weapon = option.weapon;
  // Aim, power and target are stored now and used when the route has ended; following the route
  // changes just the mode fields of the output.
  switch (option.kind) {
    case 1:
      output.turn_direction = w[5];
      break;
    case 2:
      output.aim = w[10];
      output.turn_direction = w[11];
      break;
    case 3:
      output.aim = w[13];
      output.power = w[14];
      output.fuse_ticks = w[4];
      output.turn_direction = w[16];
      break;
    case 4:
      output.target_x = w[9];
      output.target_y = w[10];
      output.further = w[11];
      break;
    // Kind 5, since any other value has already returned above.
    default:
      output.turn_direction = w[8];
      break;
  }
  // The index refers to the main table, as left by the search in which the option was chosen.
  auto followed = follow_route(record, sim::RouteTable::Routes, index, letter);
  if (!followed) return std::unexpected(followed.error());
  return outcome;
}

// ---- The option driver -----------------------------------------------------------------------------

// Builds the list's weighted candidates and evaluates up to four weapons drawn from them, stopping
// at the first one accepted.
std::expected<void, CpuWorkError> weapon_list_step(CpuPlayerRecord& record, CpuModeWorld& world,
                                                   std::span<const std::uint32_t> weapons,
                                                   sim::EngineRandom seed) {
  // Built once per list from the weapon counts and preferences; the picks below all draw from this
  // same set.
  auto candidates =
      sim::list_cpu_weapon_candidates(weapons, world.ai.weapon_counts(), world.ai.weapon_preferences());
  if (!candidates) return std::unexpected(CpuWorkError{CpuWorkForm::Pool, candidates.error().debug_string()});
  for (std::size_t pick = 0; pick < kPicksPerList; ++pick) {
    // Advances the output word, so the picks of one list also influence those of the next.
    auto weapon = sim::pick_cpu_weapon(*candidates, record.output.word);
    if (!weapon) return std::unexpected(CpuWorkError{CpuWorkForm::Pool, weapon.error().debug_string()});
    // Nothing left to pick ends the list early and is not an error.
    if (!*weapon) return {};
    auto verdict = evaluate_cpu_weapon(record, world, **weapon, seed);
    if (!verdict) return std::unexpected(verdict.error());
    // Accepted also covers a valid option that lost to the stored one, so a list can end without
    // changing the record.
    if (*verdict == CpuWeaponVerdict::Accepted) return {};
  }
  return {};
}

std::int32_t clamp_to_word(std::int64_t value) noexcept {
  // Saturates where cr_wrap-like truncation would turn a huge error into a small one and make a
  // bad option look good.
  return static_cast<std::int32_t>(std::clamp<std::int64_t>(value, std::numeric_limits<std::int32_t>::min(),
                                                            std::numeric_limits<std::int32_t>::max()));
}

}  // namespace
}  // namespace cpu_modes_detail

// ---- Public operations -------------------------------------------------------------------------------

std::string cpu_work_error_debug(const CpuWorkError& error) {
  using namespace cpu_modes_detail;
  switch (error.form) {
    case CpuWorkForm::World:
      return "World(" + base::quoted(error.detail) + ")";
    case CpuWorkForm::Pool:
      return "Pool(" + base::quoted(error.detail) + ")";
    case CpuWorkForm::Path:
      return "Path(" + base::quoted(error.detail) + ")";
    case CpuWorkForm::MissingCandidate:
      // Leaves the switch for the plain text below, since there is no detail to quote.
      break;
  }
  return "MissingCandidate";
}

std::string cpu_work_error_text(const CpuWorkError& error) {
  using namespace cpu_modes_detail;
  return std::string(kCpuWorkUnavailable) + cpu_work_error_debug(error);
}

std::string CpuWorkError::debug_string() const {
  return cpu_work_error_debug(*this);
}

std::string CpuWorkError::message() const {
  return cpu_work_error_text(*this);
}

sim::AiOption cpu_option_order(std::int32_t score, std::int32_t error,
                               const std::array<std::int32_t, 18>& words, std::uint8_t kind) noexcept {
  // Lays an option out for the comparison: score and error in front, then as many of the words as
  // still fit. Tumbet and weapon are not part of it.
  sim::AiOption option;
  option.kind = kind;
  option.w[0] = score;
  option.w[1] = error;
  std::copy_n(words.begin(), sim::kAiOptionWords - 2, option.w.begin() + 2);
  return option;
}

std::expected<bool, base::TextError> probe_inverted(CpuAiWorld& ai, CpuPoint position) {
  using namespace cpu_modes_detail;
  auto blocked = ai.navigation().probe.blocked(position.x, position.y);
  if (!blocked) return std::unexpected(std::move(blocked.error()));
  // True means free, the opposite of the probe's own answer, and a failed probe is passed on as an
  // error.
  return !*blocked;
}

std::expected<bool, CpuWorkError> start_cpu_route_search(CpuPlayerRecord& record, CpuModeWorld& world,
                                                         const CpuRequest& request) {
  using namespace cpu_modes_detail;
  auto& nav = record.navigation;
  // The reset comes before the tests, so even a false result has emptied the search state and
  // older route indices are void.
  sim::reset_route_search(nav, true);
  // Stricter than idle(): mode 102 is refused here.
  if (request.mode != 101 && request.mode != 103) return false;
  const auto& nworld = world.ai.navigation();
  // There must be ground one pixel below, since routes are searched for a standing player.
  auto blocked = nworld.probe.blocked(request.x, request.y + kOnePixel);
  if (!blocked) return std::unexpected(world_error(blocked.error()));
  if (!*blocked) return false;
  // Done before exploring and apart from it, so the start is recorded even when the search is
  // turned off.
  sim::record_navigation_route(nav, request.x, request.y);
  const auto hazards = mine_hazards(world.view);
  if (sim::near_hazard(hazards, request.x, request.y)) nav.hazard_latch = 1;
  if (request.search_off == 0) {
    // Both ways from the start: the second half is entered again on the start's own mark.
    auto explored = sim::explore_routes_both(nav, nworld, request.x, request.y, request.facing);
    if (!explored) return std::unexpected(world_error(explored.error()));
  }
  check_navigation(nav);
  return true;
}

std::expected<CpuWeaponVerdict, CpuWorkError> evaluate_cpu_weapon(CpuPlayerRecord& record,
                                                                  CpuModeWorld& world, std::uint8_t weapon,
                                                                  sim::EngineRandom seed) {
  using namespace cpu_modes_detail;
  if (std::ranges::find(kEvaluatedWeapons, weapon) == kEvaluatedWeapons.end())
    return CpuWeaponVerdict::Skipped;
  auto& output = record.output;
  // Evaluated on a copy that is stored back after success. A failed evaluation leaves the word
  // alone, while a rejected option still moves it on.
  sim::EngineRandom word = output.word;
  auto evaluation =
      world.ai.evaluate_cpu_turn(weapon, output.accuracy, output.handicap, seed, word, record.navigation);
  if (!evaluation) return std::unexpected(world_error(evaluation.error()));
  output.word = word;
  const std::int64_t level = record.level;
  // Levels outside 1 to 8 accept no option at all, and kind 0 means the evaluation found none.
  if (level < 1 || level > 8 || evaluation->kind == 0) return CpuWeaponVerdict::Rejected;

  const std::int64_t score = evaluation->score;
  // The handicap shrinks the error. With accuracy 60, r is 140; a handicap of 14 turns an error of
  // 100 into 100 * 126 / 140 = 90.
  const std::int64_t r = output.accuracy / 3 + 120;
  const std::int64_t scaled = static_cast<std::int64_t>(evaluation->error) * (r - output.handicap);
  const std::int64_t t = scaled / r;
  if (t != 0) {
    // Higher levels tolerate more: u is 7 at level 1 and 2 at level 8. For a score of 700 the
    // error must stay below 100 or below 350. An error of exactly 0 skips this test, so even a
    // score of 0 can pass.
    const std::int64_t u = ((48 - 6 * level) >> 3) + 2;
    if (t >= score / u) return CpuWeaponVerdict::Rejected;
  }
  if (has_option(record)) {
    const sim::AiOption fresh =
        cpu_option_order(evaluation->score, clamp_to_word(t), evaluation->words, evaluation->kind);
    const sim::AiOption kept =
        cpu_option_order(record.option.score, record.option.error, record.option.words, record.option.kind);
    // The stored option stays if it is preferred. The verdict is still Accepted, which stops the
    // list that offered this weapon.
    if (!sim::prefer_ai_option(fresh, kept, output.accuracy)) return CpuWeaponVerdict::Accepted;
  }
  // Replaces the whole option, with the scaled error and not the raw one, so later comparisons use
  // equal terms.
  record.option = CpuStoredOption{.score = evaluation->score,
                                  .error = clamp_to_word(t),
                                  .words = evaluation->words,
                                  .tumbet = evaluation->tumbet,
                                  .weapon = evaluation->weapon,
                                  .kind = evaluation->kind,
                                  .second_kind = evaluation->second_kind};
  return CpuWeaponVerdict::Accepted;
}

std::expected<void, CpuWorkError> choose_cpu_option(CpuPlayerRecord& record, CpuModeWorld& world,
                                                    const CpuRequest& request, sim::EngineRandom& play) {
  using namespace cpu_modes_detail;
  // Without planning no option is chosen and no draw is made; a stored option stays as it is.
  if (request.planning == 0) return {};
  // Copied before the first draw, so every weapon in this choice is evaluated with the same seed
  // while the output word moves on.
  const sim::EngineRandom seed = record.output.word;
  // An attached player has no free choice: just the team's weapon is evaluated, whatever the
  // verdict.
  if (request.attached != 0) {
    auto verdict = evaluate_cpu_weapon(record, world, request.team_weapon, seed);
    if (!verdict) return std::unexpected(verdict.error());
    return {};
  }
  auto list = [&](std::span<const std::uint32_t> weapons) {
    return weapon_list_step(record, world, weapons, seed);
  };
// A macro because its return has to leave choose_cpu_option itself, which the lambda cannot do.
#define ZK_CPU_LIST(weapons)                         \
  do {                                               \
    auto done = list(weapons);                       \
    if (!done) return std::unexpected(done.error()); \
  } while (false)

  // 1. Grenade and bazooka, in an order the output word chooses.
  if ((record.output.word.draw() >> 16) & 1U) {
    ZK_CPU_LIST(kListBazooka);
    ZK_CPU_LIST(kListGrenade);
  } else {
    ZK_CPU_LIST(kListGrenade);
    ZK_CPU_LIST(kListBazooka);
  }
  // 2, 3. Placed weapons, then the shotgun.
  ZK_CPU_LIST(kListPlaced);
  // These lists run even when a good option is stored already, as a later weapon may still replace
  // it; the settled test guards the general list alone.
  ZK_CPU_LIST(kListShotgun);
  // 4. A clean option on low ground passes over the melee list; the height pair is read either way.
  bool melee = true;
  // Looks at the option left by the lists so far, so it has to stay below them.
  const bool clean = has_option(record) && record.option.error == 0;
  const auto pair = world.ai.height_pair(request.x >> 16, request.y >> 16);
  if (clean && record.option.score != 0 &&
      static_cast<std::int64_t>(pair[0]) + static_cast<std::int64_t>(pair[1]) <= kOnePixel) {
    // Passing over melee costs one draw from the play state, while running the list draws from the
    // output word.
    play.draw();
    melee = false;
  }
  // 5. Melee.
  if (melee) ZK_CPU_LIST(kListMelee);
  // 6.
  if (!settled_option(record)) record.output.word.draw();
  // 7. Air strike in sudden death.
  if (request.sudden_death != 0) ZK_CPU_LIST(kListAirStrike);
  // 8.
  if (has_option(record) && record.option.score == 0) play.draw();
  // 9. The general list.
  if (!settled_option(record)) ZK_CPU_LIST(kListGeneral);
#undef ZK_CPU_LIST
  return {};
}

std::expected<CpuModeOutcome, CpuWorkError> play_cpu_mode(CpuPlayerRecord& record, CpuModeWorld& world,
                                                          const CpuRequest& request,
                                                          sim::EngineRandom& play) {
  using namespace cpu_modes_detail;
  auto& output = record.output;
  CpuModeOutcome outcome;
  switch (output.mode) {
    case kModeDrop:
      // Throws away the option and both marks, so the coming search counts as the first of its
      // turn. The failure count survives and decides between searching and finishing.
      record.option.kind = 0;
      record.first_search = {};
      record.re_search = {};
      if (record.kept_failures < kKeptFailureLimit) {
        next_mode(output, kModeSearch, 3);
      } else {
        next_mode(output, kModeFinish, 10);
      }
      return outcome;
    case kModeEnd:
      // The record remembers the end as well as reporting it, and the mode is unchanged, so a
      // further call gives the same status.
      record.finished = 1;
      outcome.status = kStatusFinished;
      return outcome;
    case kModeFollow:
      return play_follow(record, world, request);
    case kModeJump:
    case kModeFirearmMove:
    case kModeStrikeMove:
    case kModeMeleeMove:
      // The four modes differ just in the target words and the route width, so the mode is passed
      // along.
      return play_planned_move(record, world, request, output.mode);
    case kModePlacedRoute: {
      if (!idle(request.mode)) return outcome;
      // Word 7 is an index into the alternate table, which has to hold the routes it was chosen
      // from. A negative value means there is no such route.
      if (!has_option(record) || record.option.words[7] < 0) return std::unexpected(missing_candidate());
      auto followed =
          follow_route(record, sim::RouteTable::AlternateRoutes, record.option.words[7], kModeDrop);
      if (!followed) return std::unexpected(followed.error());
      return outcome;
    }
    case kModeSearch:
      return play_search(record, world, request, play);
    case kModeTakeUp:
      return play_take_up(record, world, request, play);
    default:
      return outcome;  // the other characters wait for the actors
  }
}

}  // namespace zk::engine
