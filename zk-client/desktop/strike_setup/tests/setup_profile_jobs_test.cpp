// The setup profile on disk and its two jobs: a profile comes back field for field, every damaged
// file is refused with one sentence (a profile of a newer version with its own), a saved profile is
// restored into the same setup on a fresh shell state with the folder it names opened, exactly one MiB
// of applied content is saved, and the restore says why when there is no profile, no folder or a
// cancel.
#include "zk/strike_setup/setup_profile_jobs.h"

#include <gtest/gtest.h>

#include <cstddef>
#include <filesystem>
#include <memory>
#include <string>
#include <vector>

#include "fake_team_pool.h"
#include "zk/assets/asset_store.h"
#include "zk/profile_content/profile_content.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::strike_setup {
namespace {

std::vector<std::uint8_t> pool_bytes(std::size_t teams) {
  std::vector<testkit::TeamRecordContent> contents(teams);
  for (std::size_t t = 0; t < teams; ++t) contents[t].name = "Team " + std::to_string(t + 1);
  return testkit::write_team_pool(contents);
}

SetupProfileContent sample_content(const std::string& folder) {
  SetupProfileContent content;
  content.profile.game_data_folder = folder;
  content.profile.files.scene_terrain_file = "Data/land.dat";
  content.profile.files.team_pool_file = "Teams/ZKTEAM.st1";
  content.profile.files.weapon_scheme_file = "Weapons/Tumbets.wep";
  content.profile.files.speech_bank_folder = "English";
  content.profile.text_size_percent = 125;
  content.profile.preview_image_slot = 3;
  content.stored.seed_text = "4242";
  content.stored.setup_notes = "Two teams, \u00e9 and more";
  content.stored.team_pool = pool_bytes(3);
  content.stored.weapons_file = testkit::write_playable_weapon_scheme();
  content.stored.pool_slots = {2, 0, -1, -1, -1, -1};
  content.hotseat_setup = {4, 4, 0, 0, 0, 0, 1, 0, 3};
  return content;
}

TEST(SetupProfileCodec, AProfileComesBackFieldForField) {
  const SetupProfileContent content = sample_content("/games/tumbets");
  const std::vector<std::uint8_t> bytes = encode_setup_profile(content);
  ASSERT_GE(bytes.size(), 12U);
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), std::string("ZKSETUP\0", 8));
  auto decoded = decode_setup_profile(base::Bytes(bytes));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_EQ(encode_setup_profile(*decoded), bytes);
  EXPECT_EQ(decoded->profile.game_data_folder, "/games/tumbets");
  EXPECT_EQ(decoded->profile.files, content.profile.files);
  EXPECT_EQ(decoded->profile.text_size_percent, 125);
  EXPECT_EQ(decoded->profile.preview_image_slot, 3);
  EXPECT_EQ(decoded->stored.seed_text, "4242");
  EXPECT_EQ(decoded->stored.setup_notes, content.stored.setup_notes);
  EXPECT_EQ(decoded->stored.team_pool, content.stored.team_pool);
  EXPECT_EQ(decoded->stored.weapons_file, content.stored.weapons_file);
  EXPECT_FALSE(decoded->stored.options_file.has_value());
  EXPECT_FALSE(decoded->stored.game_configuration.has_value());
  EXPECT_EQ(decoded->stored.pool_slots, content.stored.pool_slots);
  EXPECT_EQ(decoded->profile.retained_team_slots, (setup_memory::RetainedTeamSlots{2, 0, -1, -1, -1, -1}));
  EXPECT_EQ(decoded->hotseat_setup, content.hotseat_setup);
}

TEST(SetupProfileCodec, EveryDamagedFileIsRefusedWithOneSentence) {
  const std::vector<std::uint8_t> whole = encode_setup_profile(sample_content("/games/tumbets"));
  // Every cut short of the whole file.
  for (std::size_t length = 0; length < whole.size(); ++length) {
    const auto decoded = decode_setup_profile(base::Bytes(whole.data(), length));
    ASSERT_FALSE(decoded.has_value()) << length;
    EXPECT_EQ(decoded.error(), kProfileDamaged) << length;
  }
  struct Case {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    std::string_view sentence;
  };
  std::vector<Case> cases;
  auto changed = [&](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = whole;
    bytes[offset] = value;
    return bytes;
  };
  std::vector<std::uint8_t> trailing = whole;
  trailing.push_back(0);
  cases.push_back({"a byte after the end", trailing, kProfileDamaged});
  cases.push_back({"another magic", changed(0, 'X'), kProfileDamaged});
  cases.push_back({"an older version", changed(8, 2), kProfileDamaged});
  cases.push_back({"a newer version", changed(8, 4), kProfileFromNewerVersion});
  // The folder's length field says 4,097 bytes: past the text bound before anything is taken.
  std::vector<std::uint8_t> long_text = whole;
  base::put_u32_le(long_text, 12, kProfileTextBytes + 1);
  cases.push_back({"a text over its bound", long_text, kProfileDamaged});
  std::vector<std::uint8_t> huge = whole;
  base::put_u32_le(huge, 12, 0xFFFFFFFFU);
  cases.push_back({"a length far past the end", huge, kProfileDamaged});
  for (const Case& c : cases) {
    const auto decoded = decode_setup_profile(base::Bytes(c.bytes));
    ASSERT_FALSE(decoded.has_value()) << c.name;
    EXPECT_EQ(decoded.error(), c.sentence) << c.name;
  }
}

// A game folder the desktop opens, holding the fixture's team file, and a user folder beside it.
struct ProfileFolders {
  testkit::GameFolder game;
  testkit::GameFolder user;
  profile_content::ProfileContentFile file;
  ProfileRestoreServices services{std::make_shared<const shell::testing::FakeTeamPoolService>(), {}};

  ProfileFolders() {
    game.add_required_files();
    game.add_file("Teams/ZKTEAM.st1", pool_bytes(3));
    file.directory = user.path("pelmora");
    file.name = "setup-profile.zk";
    file.limit = kProfileFileBytes;
  }
};

TEST(SetupProfileJobs, ASavedProfileIsRestoredIntoTheSameSetup) {
  ProfileFolders f;
  const SetupProfileContent content = sample_content(f.game.root());
  const data_source::DataJobContext context;
  const std::vector<std::uint8_t> bytes = encode_setup_profile(content);
  const auto saved = run_setup_profile_save_job(f.file, base::Bytes(bytes), context);
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileSaved>(saved))
      << std::get<data_source::Failed>(saved).text;
  EXPECT_TRUE(context.is_committed()) << "a replaced file is reported even when cancelled afterwards";
  EXPECT_EQ(std::filesystem::file_size(f.file.path()), bytes.size());

  const auto restored = restore_setup_profile_job(f.file, f.services, context);
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileLoaded>(restored))
      << std::get<data_source::Failed>(restored).text;
  const auto& loaded = std::get<data_source::SetupProfileLoaded>(restored);
  ASSERT_NE(loaded.store, nullptr);
  EXPECT_EQ(loaded.store->root, std::filesystem::canonical(f.game.root()).string());
  const auto& profile = *std::static_pointer_cast<const SetupProfileContent>(loaded.profile);
  EXPECT_EQ(encode_setup_profile(profile), bytes);
  const auto& shell = *std::static_pointer_cast<const shell::ShellState>(loaded.shell_state);
  EXPECT_EQ(shell.page, shell::ShellPage::Setup);
  EXPECT_EQ(shell.seed_text, "4242");
  EXPECT_EQ(shell.setup_notes, content.stored.setup_notes);
  EXPECT_EQ(shell.pool_slots, content.stored.pool_slots);
  ASSERT_TRUE(shell.team_pool.has_value());
  EXPECT_EQ(shell.team_pool->record_count(), 3U);
  EXPECT_EQ(shell.app->setup_draft().teams.size(), 2U);
  EXPECT_EQ(shell.weapons_file, *content.stored.weapons_file);
  EXPECT_EQ(shell.app->setup_draft().seed, std::optional<std::uint32_t>(4242));
}

TEST(SetupProfileJobs, OneMebibyteOfAppliedContentIsSaved) {
  ProfileFolders f;
  SetupProfileContent content = sample_content(f.game.root());
  content.stored.weapons_file.reset();
  content.stored.team_pool = std::vector<std::uint8_t>(1'048'576, 7);
  const std::vector<std::uint8_t> bytes = encode_setup_profile(content);
  ASSERT_GT(bytes.size(), 1'048'576U);
  const auto saved = run_setup_profile_save_job(f.file, base::Bytes(bytes), {});
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileSaved>(saved))
      << std::get<data_source::Failed>(saved).text;
  auto read = profile_content::read_profile_content(f.file);
  ASSERT_TRUE(read.has_value() && read->has_value());
  EXPECT_EQ(**read, bytes);
}

TEST(SetupProfileJobs, ARestoreSaysWhyItBroughtNothing) {
  ProfileFolders f;
  const data_source::DataJobContext context;
  const auto text = [&](const data_source::DataJobContext& with) {
    const auto message = restore_setup_profile_job(f.file, f.services, with);
    return std::holds_alternative<data_source::Failed>(message) ? std::get<data_source::Failed>(message).text
                                                                : std::string("restored");
  };
  EXPECT_EQ(text(context), "No saved setup profile was found.");

  SetupProfileContent gone = sample_content(f.game.root() + "/missing");
  const std::vector<std::uint8_t> bytes = encode_setup_profile(gone);
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileSaved>(
      run_setup_profile_save_job(f.file, base::Bytes(bytes), context)));
  EXPECT_NE(text(context), "restored") << "a folder that is gone is not opened";

  const data_source::DataJobContext cancelled;
  cancelled.cancel->store(true);
  EXPECT_EQ(text(cancelled), "Loading cancelled. Previous resources retained.");

  // Slots that name no team of the pool are the rebuild's refusal.
  SetupProfileContent bad = sample_content(f.game.root());
  bad.stored.pool_slots = {9, -1, -1, -1, -1, -1};
  const std::vector<std::uint8_t> bad_bytes = encode_setup_profile(bad);
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileSaved>(
      run_setup_profile_save_job(f.file, base::Bytes(bad_bytes), context)));
  EXPECT_EQ(text(context), "Choose teams that exist in the team pool.");

  std::filesystem::resize_file(f.file.path(), 20);
  EXPECT_EQ(text(context), kProfileDamaged);
}

}  // namespace
}  // namespace zk::strike_setup
