// Shared by the data source tests and the desktop's: game folders made by our own writers, scene
// services that answer at once or wait for a gate, and a wait for a job's outcome.
#pragma once

#include <chrono>
#include <future>
#include <string>
#include <thread>
#include <vector>

#include "worker_wait.h"
#include "zk/data_detection/game_data_check.h"
#include "zk/data_detection/startup_search.h"
#include "zk/data_source/data_source_state.h"
#include "zk/data_source/startup_search_results.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::data_source::test_support {

// The three required files of the fixture; `weapons` false leaves "Weapons/Tumbets.wep" out.
inline void add_game_files(testkit::GameFolder& folder, bool weapons = true) {
  const testkit::MatchDataFixture fixture = testkit::match_data_fixture();
  folder.add_file(data_detection::kGraphicsArchivePath, fixture.sprites.build());
  folder.add_file(data_detection::kLandscapePath, fixture.landscape);
  if (weapons) folder.add_file(data_detection::kWeaponsPath, testkit::write_playable_weapon_scheme());
}

// Scene services that hold every build until the test opens the gate.
class GatedScene final : public data_detection::StartupSceneServices {
 public:
  std::shared_future<void> opened;
  std::expected<data_detection::StartupSceneRecord, std::string> build_walk_preview_scene(
      base::Bytes, base::Bytes, base::Bytes, std::uint16_t, std::uint16_t) const override {
    opened.wait();
    return data_detection::StartupSceneRecord{};
  }
  std::expected<data_detection::StartupSceneRecord, std::string> prepare_walking_scene(
      base::Bytes, base::Bytes, base::Bytes, const std::array<base::Bytes, 3>&, std::uint16_t,
      std::uint16_t) const override {
    opened.wait();
    return data_detection::StartupSceneRecord{};
  }
  std::expected<data_detection::StartupSceneRecord, std::string> build_sprite_scene(
      base::Bytes, base::Bytes, std::uint16_t, std::uint16_t) const override {
    opened.wait();
    return data_detection::StartupSceneRecord{};
  }
  std::expected<void, std::string> load_preview_theme(const std::array<std::uint8_t, 32>&,
                                                      const std::array<std::uint8_t, 32>&,
                                                      std::string_view) const override {
    return {};
  }
};

// Every scene builds; the preview's values are fixed.
class AcceptingScene final : public data_detection::StartupSceneServices {
 public:
  std::expected<data_detection::StartupSceneRecord, std::string> build_walk_preview_scene(
      base::Bytes, base::Bytes, base::Bytes, std::uint16_t, std::uint16_t) const override {
    return record();
  }
  std::expected<data_detection::StartupSceneRecord, std::string> prepare_walking_scene(
      base::Bytes, base::Bytes, base::Bytes, const std::array<base::Bytes, 3>&, std::uint16_t,
      std::uint16_t) const override {
    return record();
  }
  std::expected<data_detection::StartupSceneRecord, std::string> build_sprite_scene(
      base::Bytes, base::Bytes, std::uint16_t, std::uint16_t) const override {
    return record();
  }
  std::expected<void, std::string> load_preview_theme(const std::array<std::uint8_t, 32>&,
                                                      const std::array<std::uint8_t, 32>&,
                                                      std::string_view) const override {
    return {};
  }

 private:
  static data_detection::StartupSceneRecord record() { return {.scene_value = 1.0F, .default_pose = 3}; }
};

// Runs the per-frame data step until the slot is empty, woken by the worker's end; a job that
// never answers fails the test with a sentence.
inline void run_frames_until_settled(DataSourceState& state, const PumpFrame& frame = {},
                                     ResultHandlers& handlers = dropping_result_handlers()) {
  EXPECT_TRUE(platform::testing::run_until([&] { return state.slot.empty(); },
                                           [&] { poll_data_jobs(state, frame, std::nullopt, handlers); },
                                           "the data job's answer"));
}

}  // namespace zk::data_source::test_support
