// The setup profile on disk and its two jobs: a profile comes back field for field, every damaged
// file is refused with one sentence (a profile of a newer version with its own), a saved profile is
// restored into the same setup on a fresh shell state with the folder it names opened, exactly one MiB
// of applied content is saved, and the restore says why when there is no profile, no folder or a
// cancel.
#include "zk/strike_setup/setup_profile_jobs.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <cstddef>
#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "fake_team_pool.h"
#include "zk/assets/asset_store.h"
#include "zk/profile_content/profile_content.h"
#include "zk/shell/setup_rebuild.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/game_folder.h"
#include "zk/testkit/game_writer.h"
#include "zk/testkit/scheme_writer.h"
#include "zk/testkit/team_writer.h"

namespace zk::strike_setup {
namespace {

// Names the teams from 1 upwards, so three teams are \"Team 1\" to \"Team 3\" at pool indices 0 to
// 2. The same bytes serve as stored pool and as the team file in the game folder.
std::vector<std::uint8_t> pool_bytes(std::size_t teams) {
  std::vector<testkit::TeamRecordContent> contents(teams);
  for (std::size_t t = 0; t < teams; ++t) contents[t].name = "Team " + std::to_string(t + 1);
  return testkit::write_team_pool(contents);
}

// A profile that passes validation and that the tests break one field at a time. The options file
// and the game configuration are left absent, so the absent form is covered as well as the present
// one.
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
  // The accented letter takes two bytes in UTF-8, so the text has more bytes than characters.
  content.stored.setup_notes = "Two teams, \u00e9 and more";
  content.stored.team_pool = pool_bytes(3);
  content.stored.weapons_file = testkit::write_playable_weapon_scheme();
  // Slots hold indices into the three-team pool and -1 for an empty slot: two teams are selected,
  // and in an order that differs from the pool's.
  content.stored.pool_slots = {2, 0, -1, -1, -1, -1};
  // The cases further down address these bytes by index: tumbet counts sit in 0 to 5, the starting
  // team in 6 and the fuse in 8.
  content.hotseat_setup = {4, 4, 0, 0, 0, 0, 1, 0, 3};
  return content;
}

// The same profile in an older format: version 2 keeps two tumbet counts of the nine setup bytes,
// version 1 has no contents either.
std::vector<std::uint8_t> older_profile(const std::vector<std::uint8_t>& current, std::uint32_t version) {
  std::size_t at = 12;
  // The walk starts behind the 8 magic bytes and the 4-byte version. A text is a 4-byte length and
  // its bytes, so a 14-byte folder moves the offset from 12 to 30.
  for (std::size_t text = 0; text < kProfileTexts; ++text) at += 4 + base::read_u32_le(current, at);
  // Copies the header, the texts and the three bytes that follow them; the setup bytes come next
  // in the file.
  std::vector<std::uint8_t> older(current.begin(), current.begin() + static_cast<std::ptrdiff_t>(at + 3));
  base::put_u32_le(older, 8, version);
  const std::size_t block = at + 3;
  // Counts 2 to 5 are dropped, so {4, 4, 0, 0, 0, 0, 1, 0, 3} becomes {4, 4, 1, 0, 3}. Only a
  // profile whose dropped counts are 0 can come back equal.
  for (const std::size_t keep : {0U, 1U, 6U, 7U, 8U}) older.push_back(current[block + keep]);
  const auto slots = current.begin() + static_cast<std::ptrdiff_t>(block + kHotseatSetupBytes);
  // The 24 bytes are the six slots at four bytes apiece. What follows them is the stored contents,
  // which version 1 ends without.
  older.insert(older.end(), slots, slots + 24);
  if (version >= 2) older.insert(older.end(), slots + 24, current.end());
  return older;
}

// A failed encoding is recorded as a test failure and yields an empty vector, so the caller goes
// on; callers that index into the bytes check the size first.
std::vector<std::uint8_t> encoded(const SetupProfileContent& content) {
  auto bytes = encode_setup_profile(content);
  EXPECT_TRUE(bytes.has_value()) << bytes.error();
  return bytes.value_or(std::vector<std::uint8_t>{});
}

// Turns a success into the word \"read\", so one string comparison covers both outcomes and a
// damaged file that decodes shows up as a mismatch.
std::string refusal(const std::expected<SetupProfileContent, std::string>& decoded) {
  return decoded ? std::string("read") : decoded.error();
}

TEST(SetupProfileCodec, AProfileComesBackFieldForField) {
  const SetupProfileContent content = sample_content("/games/tumbets");
  const std::vector<std::uint8_t> bytes = encoded(content);
  ASSERT_GE(bytes.size(), 12U);
  // The length 8 is given because the magic ends in a NUL byte; a string built from the literal
  // alone would stop after seven letters.
  EXPECT_EQ(std::string(bytes.begin(), bytes.begin() + 8), std::string("ZKSETUP\0", 8));
  EXPECT_EQ(base::read_u32_le(bytes, 8), 3U);
  // Text 1 follows the version, and the preview's archive entry is text 14.
  EXPECT_EQ(base::read_u32_le(bytes, 12), 14U);
  auto decoded = decode_setup_profile(base::Bytes(bytes));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_FALSE(decoded->migrated);
  // Encoding the decoded profile again compares the whole file at once and so also catches a field
  // that the single checks below do not name.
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
  // The sample does not set retained_team_slots: decoding fills them from the stored pool slots.
  EXPECT_EQ(decoded->profile.retained_team_slots, (setup_memory::RetainedTeamSlots{2, 0, -1, -1, -1, -1}));
  EXPECT_EQ(decoded->hotseat_setup, content.hotseat_setup);
}

TEST(SetupProfileCodec, EveryDamagedFileIsRefusedWithItsSentence) {
  // The cuts go from 0 bytes to one byte short of the end. A cut inside the magic is reported as
  // truncated too, not as a bad header.
  const std::vector<std::uint8_t> whole = encoded(sample_content("/games/tumbets"));
  // Every cut short of the whole file.
  for (std::size_t length = 0; length < whole.size(); ++length)
    ASSERT_EQ(refusal(decode_setup_profile(base::Bytes(whole.data(), length))), kProfileTruncated) << length;
  struct Case {
    std::string_view name;
    std::vector<std::uint8_t> bytes;
    std::string_view sentence;
  };
  std::vector<Case> cases;
  // Works on a copy, so the cases do not build on one another and the intact file stays available.
  auto changed = [&](std::size_t offset, std::uint8_t value) {
    std::vector<std::uint8_t> bytes = whole;
    bytes[offset] = value;
    return bytes;
  };
  std::vector<std::uint8_t> trailing = whole;
  trailing.push_back(0);
  cases.push_back({"a byte after the end", trailing, kProfileTrailingData});
  cases.push_back({"another magic", changed(0, 'X'), kProfileBadHeader});
  cases.push_back({"the magic letters and a wrong eighth byte", changed(7, 'X'), kProfileBadHeader});
  cases.push_back(
      {"seven bytes", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 7), kProfileTruncated});
  cases.push_back(
      {"the magic alone", std::vector<std::uint8_t>(whole.begin(), whole.begin() + 8), kProfileTruncated});
  // The version is a little-endian 32-bit number at offset 8. Changing its low byte from 3 to 0 or
  // 4 tries both sides of the readable versions 1 to 3.
  cases.push_back({"version 0", changed(8, 0), kProfileUnsupportedVersion});
  cases.push_back({"version 4", changed(8, 4), kProfileUnsupportedVersion});
  std::vector<std::uint8_t> long_text = whole;
  // Offset 12 holds the length of the first text, the game data folder. One more than the bound is
  // the smallest length that must be refused.
  base::put_u32_le(long_text, 12, kProfileTextBytes + 1);
  cases.push_back({"a text over its bound", long_text, kProfileOversizedField});
  std::vector<std::uint8_t> huge = whole;
  // This length exceeds both the bound and the file. The expected sentence shows that the bound is
  // tested before the remaining bytes are counted.
  base::put_u32_le(huge, 12, 0xFFFFFFFFU);
  cases.push_back({"a length far past the end", huge, kProfileOversizedField});
  // The folder's bytes start at 16, behind its length, so offset 17 is its second character. The
  // byte 0xFF does not occur in UTF-8.
  cases.push_back({"a text that is not UTF-8", changed(17, 0xFF), kProfileTextNotUtf8});
  // The one-MiB bound comes before the magic; a file of exactly one MiB is looked at.
  std::vector<std::uint8_t> over = whole;
  // The resized file still starts with a valid header, so the size is the first thing wrong with
  // it; 1,048,577 is 2 to the power 20 plus one.
  over.resize(1'048'577, 0);
  cases.push_back({"one byte over one MiB", over, kProfileOverStorageLimit});
  cases.push_back({"exactly one MiB", std::vector<std::uint8_t>(1'048'576, 0), kProfileBadHeader});
  // Version 2 keeps two tumbet counts of 1 to 8; version 3 accepts a count of 0.
  std::vector<std::uint8_t> older = older_profile(whole, 2);
  // The offset is found in the version 3 file but also holds for the older one, because everything
  // before the setup bytes is copied at the same length.
  std::size_t block = 12;
  for (std::size_t text = 0; text < kProfileTexts; ++text) block += 4 + base::read_u32_le(whole, block);
  block += 3;
  // With the two counts at block and block + 1, this clears the second and leaves the first at 4.
  older[block + 1] = 0;
  cases.push_back({"a version 2 second count of 0", older, kProfileInvalidFields});
  for (const Case& c : cases)
    EXPECT_EQ(refusal(decode_setup_profile(base::Bytes(c.bytes))), c.sentence) << c.name;

  SetupProfileContent none = sample_content("/games/tumbets");
  // Six counts of 0 with the starting byte at 0 and the fuse still at 3: in version 3 a count of 0
  // is a legal value, so the profile has to be read.
  none.hotseat_setup = {0, 0, 0, 0, 0, 0, 0, 0, 3};
  EXPECT_EQ(refusal(decode_setup_profile(base::Bytes(encoded(none)))), "read");
}

// Both older files are cut from the same current one, so what they read back can be compared with
// the sample directly.
TEST(SetupProfileCodec, OlderVersionsAreRead) {
  const SetupProfileContent content = sample_content("/games/tumbets");
  const std::vector<std::uint8_t> current = encoded(content);

  const auto second = decode_setup_profile(base::Bytes(older_profile(current, 2)));
  ASSERT_TRUE(second.has_value()) << second.error();
  EXPECT_FALSE(second->migrated);
  EXPECT_EQ(second->stored.team_pool, content.stored.team_pool);
  // The five kept bytes {4, 4, 1, 0, 3} are spread over nine again, with zeros for the four counts
  // that version 2 does not store.
  EXPECT_EQ(second->hotseat_setup, (std::array<std::uint8_t, kHotseatSetupBytes>{4, 4, 0, 0, 0, 0, 1, 0, 3}));

  // Version 1 has no team pool, yet its slots name pool teams: only validated, never rebuilt, on reading.
  const auto first = decode_setup_profile(base::Bytes(older_profile(current, 1)));
  ASSERT_TRUE(first.has_value()) << first.error();
  EXPECT_TRUE(first->migrated);
  EXPECT_FALSE(first->stored.team_pool.has_value());
  EXPECT_EQ(first->stored.pool_slots, content.stored.pool_slots);
  // The sample's slots name teams 2 and 0, which need a pool. Decoding lets that through and
  // check_setup_profile refuses it, so a caller that wants to apply a profile has to run the check
  // as well.
  EXPECT_EQ(check_setup_profile(*first).error(), shell::kStoredSlotsWithoutPool);
}

// The format has no separate mark for a present but empty content: both forms give the same bytes,
// and decoding returns the absent one.
TEST(SetupProfileCodec, AnEmptyContentIsAnAbsentOne) {
  SetupProfileContent absent = sample_content("/games/tumbets");
  SetupProfileContent empty = absent;
  empty.stored.options_file = std::vector<std::uint8_t>{};
  EXPECT_EQ(encoded(empty), encoded(absent));
  const auto decoded = decode_setup_profile(base::Bytes(encoded(empty)));
  ASSERT_TRUE(decoded.has_value()) << decoded.error();
  EXPECT_FALSE(decoded->stored.options_file.has_value());
}

// A case changes one thing in a valid sample, so the sentence it gets belongs to that change.
TEST(SetupProfileCodec, ValidationNamesTheFirstBrokenRule) {
  struct Case {
    std::string_view name;
    std::function<void(SetupProfileContent&)> change;
    std::string_view sentence;  // empty: accepted
  };
  // 512 accented letters are 1024 bytes. The first notes case accepts them and the second refuses
  // one character more, so the limit counts characters and not bytes.
  std::string accented;
  for (int i = 0; i < 512; ++i) accented += "\u00e9";
  // The seed cases sit around the largest 32-bit value, 4294967295, which has ten digits. Eleven
  // digits are also too large, yet they get the fields sentence, so that rule is tested before the
  // seed is parsed.
  const std::vector<Case> cases = {
      {"a seed with a plus sign", [](auto& c) { c.stored.seed_text = "+12"; }, ""},
      {"the largest seed", [](auto& c) { c.stored.seed_text = "4294967295"; }, ""},
      {"a negative seed", [](auto& c) { c.stored.seed_text = "-1"; }, kProfileInvalidSeed},
      {"a seed past 32 bits", [](auto& c) { c.stored.seed_text = "4294967296"; }, kProfileInvalidSeed},
      {"a digit and a letter", [](auto& c) { c.stored.seed_text = "1a"; }, kProfileInvalidSeed},
      {"a plus sign alone", [](auto& c) { c.stored.seed_text = "+"; }, kProfileInvalidSeed},
      {"eleven digits", [](auto& c) { c.stored.seed_text = "12345678901"; }, kProfileInvalidFields},
      {"a parent folder inside", [](auto& c) { c.profile.game_data_folder = "/a/../b"; },
       kProfileInvalidFields},
      {"a relative folder", [](auto& c) { c.profile.game_data_folder = "games"; }, kProfileInvalidFields},
      {"no folder", [](auto& c) { c.profile.game_data_folder.clear(); }, kProfileInvalidFields},
      {"a drive folder", [](auto& c) { c.profile.game_data_folder = "C:\\Games\\Tumbets"; }, ""},
      {"a NUL in a file name", [](auto& c) { c.profile.files.team_pool_file = std::string("a\0b", 3); },
       kProfileInvalidFields},
      {"512 characters of notes", [&](auto& c) { c.stored.setup_notes = accented; }, ""},
      {"513 characters of notes", [&](auto& c) { c.stored.setup_notes = accented + "x"; },
       kProfileInvalidFields},
      {"a long archive entry", [](auto& c) { c.profile.files.preview_archive_entry.assign(256, 'e'); },
       kProfileInvalidFields},
      {"LND slot 4", [](auto& c) { c.profile.preview_image_slot = 4; }, kProfileInvalidFields},
      {"text size 99", [](auto& c) { c.profile.text_size_percent = 99; }, kProfileInvalidFields},
      {"text size 201", [](auto& c) { c.profile.text_size_percent = 201; }, kProfileInvalidFields},
      {"nine tumbets", [](auto& c) { c.hotseat_setup[5] = 9; }, kProfileInvalidFields},
      {"starting team 7", [](auto& c) { c.hotseat_setup[6] = 7; }, kProfileInvalidFields},
      {"fuse 0", [](auto& c) { c.hotseat_setup[8] = 0; }, kProfileInvalidFields},
      {"fuse 6", [](auto& c) { c.hotseat_setup[8] = 6; }, kProfileInvalidFields},
      {"slot -2", [](auto& c) { c.stored.pool_slots[3] = -2; }, kProfileInvalidFields},
      {"contents over one MiB",
       [](auto& c) {
         // The options file takes up what the pool and the weapon scheme leave of one MiB, plus
         // one byte, so the three together are a single byte over the limit.
         c.stored.options_file = std::vector<std::uint8_t>(1'048'576 - c.stored.team_pool->size() -
                                                           c.stored.weapons_file->size() + 1);
       },
       kProfileContentTooLarge},
  };
  for (const Case& c : cases) {
    // A fresh sample per case, so an earlier change cannot cause a later refusal.
    SetupProfileContent content = sample_content("/games/tumbets");
    c.change(content);
    const auto valid = validate_setup_profile(content);
    // An accepted profile becomes the empty string, which is how the table marks acceptance.
    EXPECT_EQ(valid ? std::string() : valid.error(), c.sentence) << c.name;
  }
  // A relative path the game data refuses is refused with the path check's own sentence.
  SetupProfileContent climbing = sample_content("/games/tumbets");
  climbing.profile.files.option_scheme_file = "../outside.opt";
  const auto valid = validate_setup_profile(climbing);
  ASSERT_FALSE(valid.has_value());
  // The exact wording belongs to the path check, so the test asks just for some sentence other
  // than the general one.
  EXPECT_NE(valid.error(), kProfileInvalidFields);
  EXPECT_FALSE(valid.error().empty());
}

TEST(SetupProfileCodec, ContentsOverOneMebibyteAreNeverEncoded) {
  SetupProfileContent content = sample_content("/games/tumbets");
  // The options file alone fills the limit, and the sample's pool and weapon scheme push the sum
  // over it.
  content.stored.options_file = std::vector<std::uint8_t>(1'048'576, 1);
  EXPECT_EQ(encode_setup_profile(content).error(), kProfileContentTooLarge);

  // The field primitive keeps the file within one MiB.
  base::ByteWriter out;
  // Leaves room for exactly one field: 4 bytes of length and 10 of content bring the writer to
  // 1,048,576 bytes, which is still accepted.
  out.zeros(1'048'576 - 4 - 10);
  const std::vector<std::uint8_t> ten(10, 1);
  EXPECT_TRUE(append_profile_field(out, base::Bytes(ten)).has_value());
  EXPECT_EQ(out.size(), 1'048'576U);
  // Even an empty field needs its 4 length bytes, and the writer is already full, so it is
  // refused.
  EXPECT_EQ(append_profile_field(out, base::Bytes()).error(), kProfileOverStorageLimit);
}

// Six empty slots need no pool. A single 0 in slot 4 names the first pool team and is enough to be
// refused, by the check and by the encoder alike.
TEST(SetupProfileCodec, SlotsNeedAStoredPool) {
  SetupProfileContent content = sample_content("/games/tumbets");
  content.stored.team_pool.reset();
  content.stored.pool_slots = {-1, -1, -1, -1, -1, -1};
  EXPECT_TRUE(check_setup_profile(content).has_value());
  content.stored.pool_slots[4] = 0;
  EXPECT_EQ(check_setup_profile(content).error(), shell::kStoredSlotsWithoutPool);
  EXPECT_EQ(encode_setup_profile(content).error(), shell::kStoredSlotsWithoutPool);
}

// A game folder the desktop opens, holding the fixture's team file, and a user folder beside it.
struct ProfileFolders {
  // The game folder and the user folder are separate because the save refuses a profile file that
  // lies inside the game data folder the profile names.
  testkit::GameFolder game;
  testkit::GameFolder user;
  profile_content::ProfileContentFile file;
  ProfileRestoreServices services{std::make_shared<const shell::testing::FakeTeamPoolService>(), {}};

  ProfileFolders() {
    game.add_required_files();
    game.add_file("Teams/ZKTEAM.st1", pool_bytes(3));
    file.directory = user.path("pelmora");
    file.name = "setup-profile.zk";
    // The limit travels with the file description, so reads and writes through it are given the
    // profile's own bound.
    file.limit = kProfileFileBytes;
  }
};

TEST(SetupProfileJobs, ASavedProfileIsRestoredIntoTheSameSetup) {
  ProfileFolders f;
  const SetupProfileContent content = sample_content(f.game.root());
  const data_source::DataJobContext context;
  const std::vector<std::uint8_t> bytes = encoded(content);
  // The worker encodes the content itself; the bytes made above are the yardstick for what it puts
  // on disk.
  const auto saved = setup_profile_save_worker(f.file, content, context);
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileSaved>(saved))
      << std::get<data_source::Failed>(saved).text;
  // A cancel seen after the replace does not turn the save into a failure: the disk holds the new file.
  context.cancel->store(true);
  // The save marked the context as committed when it replaced the file, and the cancel set just
  // now must not undo that.
  EXPECT_TRUE(context.is_committed()) << "a replaced file is reported even when cancelled afterwards";
  EXPECT_EQ(std::filesystem::file_size(f.file.path()), bytes.size());
  auto stored = load_setup_profile(f.file);
  // The result has two layers: an error for a file that cannot be read as a profile, and an empty
  // optional inside a success when there is no value to return. Both are ruled out before the
  // double dereference.
  ASSERT_TRUE(stored.has_value() && stored->has_value());
  EXPECT_EQ(encode_setup_profile(**stored), bytes);
  // The same context is used for the restore, which would otherwise stop as cancelled.
  context.cancel->store(false);

  const auto restored = restore_setup_profile_job(f.file, f.services, context);
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileLoaded>(restored))
      << std::get<data_source::Failed>(restored).text;
  const auto& loaded = std::get<data_source::SetupProfileLoaded>(restored);
  EXPECT_EQ(loaded.flags, 0);
  ASSERT_NE(loaded.store, nullptr);
  // The game folder's path is made canonical before the comparison, since the store holds the
  // resolved root and a temporary folder may be reached through a symbolic link.
  EXPECT_EQ(loaded.store->root, std::filesystem::canonical(f.game.root()).string());
  // The message carries the profile and the shell state without their types. The static cast
  // checks nothing, so the types named here must be the ones the restore job stored.
  const auto& profile = *std::static_pointer_cast<const SetupProfileContent>(loaded.profile);
  EXPECT_EQ(encode_setup_profile(profile), bytes);
  const auto& shell = *std::static_pointer_cast<const shell::ShellState>(loaded.shell_state);
  EXPECT_EQ(shell.page, shell::ShellPage::Setup);
  EXPECT_EQ(shell.seed_text, "4242");
  EXPECT_EQ(shell.setup_notes, content.stored.setup_notes);
  EXPECT_EQ(shell.pool_slots, content.stored.pool_slots);
  ASSERT_TRUE(shell.team_pool.has_value());
  EXPECT_EQ(shell.team_pool->record_count(), 3U);
  // The pool keeps its three records, while the draft gets just the two teams that the slots
  // select.
  EXPECT_EQ(shell.app->setup_draft().teams.size(), 2U);
  EXPECT_EQ(shell.weapons_file, *content.stored.weapons_file);
  // The stored text \"4242\" has been parsed as well as kept: the draft holds the number.
  EXPECT_EQ(shell.app->setup_draft().seed, std::optional<std::uint32_t>(4242));
}

TEST(SetupProfileJobs, AVersionOneProfileIsRestoredAsMigrated) {
  ProfileFolders f;
  SetupProfileContent content = sample_content(f.game.root());
  // Version 1 carries no pool, so the slots are emptied first; with the sample's own slots the
  // restore would be refused, as the second half shows.
  content.stored.pool_slots = {-1, -1, -1, -1, -1, -1};
  const auto older = older_profile(encoded(content), 1);
  // Written straight to disk, because the encoder writes the current version and the file has to
  // hold version 1 bytes.
  ASSERT_TRUE(profile_content::write_profile_content(f.file, older).has_value());
  const auto restored = restore_setup_profile_job(f.file, f.services, {});
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileLoaded>(restored))
      << std::get<data_source::Failed>(restored).text;
  // The flag tells the receiver that the profile came from the oldest format; the restore of a
  // current profile above reports 0.
  EXPECT_EQ(std::get<data_source::SetupProfileLoaded>(restored).flags, setup_memory::kProfileMigratedFlag);

  // Its slots without a pool are refused by the check before the rebuild.
  content.stored.pool_slots = {0, -1, -1, -1, -1, -1};
  ASSERT_TRUE(profile_content::write_profile_content(f.file, older_profile(encoded(content), 1)).has_value());
  const auto refused = restore_setup_profile_job(f.file, f.services, {});
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(refused));
  EXPECT_EQ(std::get<data_source::Failed>(refused).text, shell::kStoredSlotsWithoutPool);
}

// The stored GAME block goes through the setup import: a block whose landscape path fills its whole
// span with no terminator is refused by the writer, and a file that holds one (as another program
// version may have left it) refuses the restore with the import's sentence, before any of it is
// applied.
TEST(SetupProfileJobs, AStoredGameBlockIsCheckedByTheSetupImport) {
  constexpr std::string_view kNoTerminator =
      "The setup landscape path has no terminator within its supported bounds";
  ProfileFolders f;
  SetupProfileContent content = sample_content(f.game.root());
  std::vector<std::uint8_t> block = testkit::write_game_block({});
  const std::string_view landscape = "Data\\land.dat";
  const std::string_view session = "Sessions\\Night";
  // The landscape path starts at offset 3182 and the session name at 3231. Both are filled in so
  // that the block passes the setup import and the first encoding succeeds.
  std::copy(landscape.begin(), landscape.end(), block.begin() + 3182);
  std::copy(session.begin(), session.end(), block.begin() + 3231);
  content.stored.game_configuration = block;
  std::vector<std::uint8_t> bytes = encoded(content);
  ASSERT_FALSE(bytes.empty());

  std::vector<std::uint8_t> unterminated = block;
  // The 48 letters cover offsets 3182 to 3229 and stop before the session name, so the landscape
  // path is the one field that breaks.
  std::fill_n(unterminated.begin() + 3182, 48, static_cast<std::uint8_t>('A'));
  SetupProfileContent refused_content = content;
  refused_content.stored.game_configuration = unterminated;
  // The encoder runs the import's check too, which is why the damaged file below cannot be made by
  // encoding this content.
  EXPECT_EQ(encode_setup_profile(refused_content).error(), kNoTerminator);

  // The good block is looked up inside the encoded file and overwritten with the broken one. Both
  // have the same size, so the lengths stored around it stay right and the decoder gets as far as
  // the block.
  const auto at = std::ranges::search(bytes, block).begin();
  ASSERT_NE(at, bytes.end());
  std::copy(unterminated.begin(), unterminated.end(), at);
  // This job takes finished bytes and does not pass them through the encoder, so it can put the
  // broken block on disk.
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileSaved>(
      run_setup_profile_save_job(f.file, base::Bytes(bytes), {})));
  const auto refused = restore_setup_profile_job(f.file, f.services, {});
  ASSERT_TRUE(std::holds_alternative<data_source::Failed>(refused));
  EXPECT_EQ(std::get<data_source::Failed>(refused).text, kNoTerminator);
}

TEST(SetupProfileJobs, TheSaveWorkerWritesNothingItRefuses) {
  ProfileFolders f;
  // The cancel flag is set before the worker starts, so this covers a save that has not written
  // yet; a cancel after the write is covered by the restore test above.
  const data_source::DataJobContext cancelled;
  cancelled.cancel->store(true);
  // A save that goes through becomes the word \"saved\", which matches none of the expected
  // sentences.
  const auto text = [](const data_source::DataJobMessage& message) {
    return std::holds_alternative<data_source::Failed>(message) ? std::get<data_source::Failed>(message).text
                                                                : std::string("saved");
  };
  EXPECT_EQ(text(setup_profile_save_worker(f.file, sample_content(f.game.root()), cancelled)),
            "Loading cancelled. Previous resources retained.");
  SetupProfileContent bad = sample_content(f.game.root());
  bad.profile.text_size_percent = 250;
  EXPECT_EQ(text(setup_profile_save_worker(f.file, bad, {})), kProfileInvalidFields);
  SetupProfileContent huge = sample_content(f.game.root());
  huge.stored.options_file = std::vector<std::uint8_t>(1'048'576, 1);
  EXPECT_EQ(text(setup_profile_save_worker(f.file, huge, {})), kProfileContentTooLarge);
  // Checked after the three refusals together: a cancel, a broken field and oversized content must
  // not leave a file behind, not even an empty one.
  EXPECT_FALSE(std::filesystem::exists(f.file.path()));

  // The profile's own game-data folder is guarded too: a user folder inside it is refused.
  SetupProfileContent inside = sample_content(f.user.root());
  // The profile file lies below the user folder, and this profile names that same folder as its
  // game data. The content is valid, so it is the location that is refused.
  EXPECT_NE(text(setup_profile_save_worker(f.file, inside, {})), "saved");
  EXPECT_FALSE(std::filesystem::exists(f.file.path()));
}

TEST(SetupProfileJobs, ARestoreSaysWhyItBroughtNothing) {
  ProfileFolders f;
  const data_source::DataJobContext context;
  // The lambda refers to the folders and runs the job anew at each call, so one sentence after
  // another reflects what is on disk at that moment.
  const auto text = [&](const data_source::DataJobContext& with) {
    const auto message = restore_setup_profile_job(f.file, f.services, with);
    return std::holds_alternative<data_source::Failed>(message) ? std::get<data_source::Failed>(message).text
                                                                : std::string("restored");
  };
  // Has to come first, while no profile has been written yet.
  EXPECT_EQ(text(context), "No saved setup profile was found.");

  // The path is well formed and so passes the encoder; that the folder does not exist comes to
  // light when the restore tries to open it.
  SetupProfileContent gone = sample_content(f.game.root() + "/missing");
  // The save worker guards the folder the profile names, which must resolve; the file is written as
  // another program version left it.
  ASSERT_TRUE(std::holds_alternative<data_source::SetupProfileSaved>(
      run_setup_profile_save_job(f.file, base::Bytes(encoded(gone)), context)));
  EXPECT_NE(text(context), "restored") << "a folder that is gone is not opened";

  const data_source::DataJobContext cancelled;
  cancelled.cancel->store(true);
  // The file on disk still names the missing folder, yet the answer is the cancel's sentence.
  EXPECT_EQ(text(cancelled), "Loading cancelled. Previous resources retained.");

  // Twenty bytes hold the magic, the version, the first length and 4 bytes of the folder text, so
  // the text ends before its stated length.
  std::filesystem::resize_file(f.file.path(), 20);
  EXPECT_EQ(text(context), kProfileTruncated);
  // Loading the file without a job gives the same sentence, so the restore passes the reader's
  // error on unchanged.
  EXPECT_EQ(load_setup_profile(f.file).error(), kProfileTruncated);
}

}  // namespace
}  // namespace zk::strike_setup
