// Shared by the network start tests: the preparation tests' game folder, the Setup a host of that
// folder shares, and doubles of the services that stand outside this library: the shell's setup
// draft rebuild (the hotseat setup of the preparation tests), the terrain generator (a fixed
// landscape) and the audio side's cue projection builder (which notes what it was given).
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "preparation_fixture.h"
#include "zk/assets/asset_stream.h"
#include "zk/base/sha256.h"
#include "zk/network_start/network_match_start.h"
#include "zk/runtime/cue_queues.h"

namespace zk::network_start::test {

inline constexpr std::uint32_t kHostSeed = 0x5EED;

// The digest of a file of the folder as the host's store reads it.
inline network_lobby::SetupDigest file_digest(const preparation::test::PreparationFolder& folder,
                                              std::string_view path) {
  auto file = assets::read_asset_file(*folder.store, path);
  EXPECT_TRUE(file.has_value());
  return file ? base::sha256(file->bytes) : network_lobby::SetupDigest{};
}

// The Setup of a host that plays the folder's landscape and sprite archive with its seed.
inline network_lobby::NetworkSetup host_setup(const preparation::test::PreparationFolder& folder) {
  network_lobby::NetworkSetup setup;
  setup.team_settings = {3, 3, 0, 0, 0, 0, 0, 0, 3};
  setup.team_selection = {0, 1, -1, -1, -1, -1};
  setup.seed = kHostSeed;
  setup.seed_present = true;
  setup.landscape_path = std::string(testkit::kMatchLandscape);
  setup.landscape_digest = file_digest(folder, testkit::kMatchLandscape);
  setup.sprite_archive_path = std::string(testkit::kMatchSpriteArchive);
  setup.sprite_archive_digest = file_digest(folder, testkit::kMatchSpriteArchive);
  return setup;
}

// The draft of the preparation tests' hotseat setup, whatever the Setup holds, or a refusal.
class FixtureDraftRebuild final : public SessionSetupRebuild {
 public:
  std::optional<std::string> refusal;
  mutable int calls = 0;

  [[nodiscard]] std::expected<SessionSetupDraft, std::string> rebuild_session_setup(
      const network_lobby::NetworkSetup&) const override {
    ++calls;
    if (refusal) return std::unexpected(*refusal);
    auto services = std::make_shared<preparation::test::ThreadNotingServices>();
    SessionSetupDraft draft;
    draft.setup = start_order::test::valid_setup(2, 3, services->inner);
    draft.setup_services = std::move(services);
    return draft;
  }
};

// A generator that gives the same landscape for every record.
class FixedTerrain final : public network_lobby::TerrainRegeneration {
 public:
  std::shared_ptr<const std::vector<std::uint8_t>> landscape =
      std::make_shared<const std::vector<std::uint8_t>>(preparation::test::preparation_data().landscape);
  mutable int calls = 0;

  [[nodiscard]] std::expected<std::shared_ptr<const std::vector<std::uint8_t>>, std::string>
  regenerate_terrain(const network_lobby::TerrainRecord&, const assets::AssetStore&) const override {
    ++calls;
    return landscape;
  }
};

class SilentAudio final : public runtime::MatchCueAudio {
 public:
  [[nodiscard]] runtime::EnvironmentAudioRecord commit_match_cues(const runtime::CueRecord&) override {
    return {};
  }
};

// Notes the slots and speech banks it was given and answers a fresh projection, or a refusal.
class NotingCueBuilder final : public CueProjectionBuilder {
 public:
  std::optional<std::string> refusal;
  mutable const engine::SlotTable* slots = nullptr;
  mutable std::vector<preparation::SpeechBankBinding> banks;
  mutable const runtime::MatchCueAudio* built = nullptr;

  [[nodiscard]] std::expected<std::unique_ptr<runtime::MatchCueAudio>, std::string> build_cue_projection(
      const engine::SlotTable& table, const std::shared_ptr<const assets::AssetStore>&,
      std::span<const preparation::SpeechBankBinding> speech_banks) const override {
    slots = &table;
    banks.assign(speech_banks.begin(), speech_banks.end());
    if (refusal) return std::unexpected(*refusal);
    auto audio = std::make_unique<SilentAudio>();
    built = audio.get();
    return audio;
  }
};

}  // namespace zk::network_start::test
