/*
 * Sets up network matches for tests: synthetic game data, a game whose factory starts a new match
 * on each call, and a rig played forward until a turn begins. The rig hands the factory to the
 * session machines, steps them tick by tick, and can then give up one machine's session to a
 * runtime of its own. The factory works on the FixtureGame's folder, draft, setup and recordings,
 * so the game has to outlive the factory and the matches recorded through it.
 */
#include "network_match_fixture.h"

#include "zk/formats/weapon_scheme.h"
#include "zk/testkit/scheme_writer.h"

#include <utility>

#include "zk/network_session/session_start.h"
#include "zk/replay/state_projection.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/view_assembly/running_match.h"

namespace zk::network_match::test {

const testkit::MatchDataFixture& shown_match_data() {
  // Built on the first call and then shared by reference, so the full-size landscape is painted
  // and encoded once per process.
  static const testkit::MatchDataFixture data = [] {
    testkit::MatchDataFixture made = preparation::test::preparation_data();
    testkit::add_palette_prefix_files(made, testkit::kMatchPaletteFonts);
    testkit::use_colourless_water_sprites(made);
    // The same flat ground, painted in eight shades: the terrain's palette group holds 112.
    testkit::LndSpec spec = testkit::full_size_lnd_spec();
    spec.text0 = "data\\level\\Fixture";
    spec.text1 = "data\\water\\Blue";
    spec.images[0] = testkit::write_sample_img8(1920, 696, 8);
    // One byte per pixel, row by row: everything from offset 1920 * kGroundRow to the end becomes
    // solid, which gives level ground across the full width. The bytes are packed into bits below
    // because the mask plane is not an eight-bit image.
    std::vector<std::uint8_t> solid(std::size_t{1920} * 696, 0);
    std::fill(solid.begin() + std::size_t{1920} * start_order::test::kGroundRow, solid.end(),
              std::uint8_t{1});
    testkit::ImgSpec plane;
    plane.name = "mask";
    plane.eight_bits = false;
    plane.width = 1920;
    plane.height = 696;
    plane.pixels = testkit::pack_img_bits(1920, 696, solid);
    spec.images[1] = testkit::write_img(plane);
    made.landscape = testkit::write_lnd(spec);
    return made;
  }();
  return data;
}

// Needs a session that has a core and whose match came from a network start. The result refers to
// the live match inside that session, not to a copy.
view_assembly::RunningLocalMatch& running_match_of(network_session::NetworkSession& session) {
  network_session::LockstepCore* core = network_session::session_core(session);
  EXPECT_NE(core, nullptr);
  network_start::NetworkMatchStart* start = core->match->network_start();
  EXPECT_NE(start, nullptr);
  return *start->runtime;
}

// The setup passed in is ignored: the draft comes from the fixture's own team and member counts,
// whatever the host offers.
std::expected<network_start::SessionSetupDraft, std::string> TeamsDraft::rebuild_session_setup(
    const network_lobby::NetworkSetup&) const {
  auto services = std::make_shared<preparation::test::ThreadNotingServices>();
  network_start::SessionSetupDraft made;
  made.setup = start_order::test::valid_setup(teams_, members_, services->inner);
  if (stocked && made.setup.weapon_scheme) {
    testkit::WeaponRows rows = testkit::playable_weapon_rows();
    for (auto& row : rows) {
      row[0] = 3;  // the stock
      row[1] = 0;  // the delay in turns
    }
    const std::vector<std::uint8_t> image = testkit::write_weapon_scheme(rows);
    // The scheme is held twice, as raw image and as decoded words. Both are replaced from the same
    // rows, otherwise the two forms would disagree about stock and delay.
    std::copy(image.begin(), image.end(), made.setup.weapon_scheme->image.begin());
    auto words = formats::decode_game_weapon_values(formats::frontend_word_table(base::Bytes(image)));
    EXPECT_TRUE(words.has_value());
    if (words) made.setup.weapon_scheme->words = *words;
  }
  made.setup_services = std::move(services);
  return made;
}

// Two teams get three members each, any other count gets two. The selection follows the count: 2
// gives {0, 1, -1, ...} and 3 gives {0, 1, 2, -1, ...}.
FixtureGame::FixtureGame(const testkit::MatchDataFixture& data, std::size_t teams)
    : folder(data), draft(teams, teams == 2 ? 3 : 2), setup(network_start::test::host_setup(folder)) {
  setup.team_selection = {0, 1, teams > 2 ? 2 : -1, -1, -1, -1};
}

session_testkit::MatchFactory FixtureGame::factory() {
  // Captures the game by pointer and reads its fields when called, so record and draft.stocked
  // must be set before a session asks for a match. A failed start is reported to the test and
  // yields an empty match.
  return [this] {
    auto started = network_start::start_network_match(setup, folder.store, {draft, terrain});
    EXPECT_TRUE(started.has_value()) << (started ? "" : started.error());
    if (!started) return network_session::PreparedLockstepMatch{};
    if (record) {
      runtime::MatchRuntimeState& state = started->runtime->state();
      auto header = replay::project_configuration_fields(*state.engine);
      EXPECT_TRUE(header.has_value());
      // A shared replay keeps no snapshots: the recording's grid is never reached.
      auto recording = replay::RuntimeReplayRecording::create(*header, std::uint64_t{1} << 40);
      EXPECT_TRUE(recording.has_value());
      if (header && recording) {
        // The match gets a plain pointer while the recordings list keeps ownership. Moving the
        // owner into the list, or the list growing, leaves the recording itself at the same
        // address. The lock covers the list when factory calls come from different threads.
        state.services.recorder = recording->get();
        const std::lock_guard lock(recordings_mutex);
        recordings.push_back(std::move(*recording));
      }
    }
    return network_session::prepared_lockstep_match(std::move(*started), setup);
  };
}

std::expected<std::unique_ptr<NetworkMatchRig>, std::string> NetworkMatchRig::open_at_first_turn(
    std::uint8_t input_delay, bool record, const testkit::MatchDataFixture& data, bool stocked) {
  std::unique_ptr<NetworkMatchRig> made(new NetworkMatchRig());
  // The game lives on the heap because the factory keeps its address, which must stay the same
  // when the finished rig is returned.
  made->game_ = std::make_unique<FixtureGame>(data);
  made->game_->record = record;
  made->game_->draft.stocked = stocked;
  session_testkit::RigSettings settings;
  // One member besides the host makes two machines, with the host at index 0.
  settings.members = 1;
  settings.watchers = 0;
  settings.input_delay = input_delay;
  auto rig = session_testkit::SessionRig::open(made->game_->factory(), settings);
  if (!rig) return std::unexpected(rig.error());
  made->rig_ = std::move(*rig);
  // A turn starts within the match's first seconds.
  constexpr std::uint64_t kStep = 25;
  constexpr std::uint64_t kLastTick = 3000;
  // At most 120 steps, from 25 to 3000. The loop stops at the first step where the host's match
  // has a current actor, so callers receive the rig with a turn just under way.
  for (std::uint64_t ticks = kStep; ticks <= kLastTick; ticks += kStep) {
    auto played = made->rig_->play_ticks(ticks, ticks * 8);
    if (!played) return std::unexpected(played.error());
    if (!*played) return std::unexpected("the machines stopped applying ticks");
    network_session::LockstepCore* host = network_session::session_core(*made->rig_->machines()[0].session);
    if (host == nullptr) return std::unexpected("the host has no core");
    if (const std::optional<net::ActorRef> actor = host->match->current_actor()) {
      // Team 1 is played by the host's machine, the other team by machine 1.
      made->turn_machine_ = actor->team == 1 ? 0 : 1;
      return made;
    }
  }
  return std::unexpected("no turn started");
}

std::size_t NetworkMatchRig::turn_machine() const {
  return turn_machine_;
}

// Works once per machine, since the session is moved out of the rig. The runtime borrows the rig's
// clock, so the rig must outlive it.
std::unique_ptr<NetworkMatchRuntime> NetworkMatchRig::take_runtime(std::size_t machine, bool with_setup) {
  session_testkit::RigMachine& held = rig_->machines()[machine];
  network_session::NetworkSession session = std::move(*held.session);
  // The rig made this machine's entries so far: the runtime goes on after the newest of them.
  session.first_tick_mark = held.last_entry_tick;
  // The moved-from session is dropped and the machine marked as gone, so the rig's record shows
  // that it no longer holds this one.
  held.session.reset();
  held.gone = true;
  NetworkMatchRuntimeServices services;
  services.clock = &rig_->clock();
  services.asset_store = game_->folder.store;
  if (with_setup) services.match_setup = game_->setup;
  return std::make_unique<NetworkMatchRuntime>(std::move(session), std::move(services));
}

}  // namespace zk::network_match::test
