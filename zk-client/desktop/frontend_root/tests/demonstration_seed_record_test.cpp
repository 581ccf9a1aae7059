// The demonstration's parking of the stored next-match seed, through its desktop services alone (no
// frames): the record is read at the launch and put back through the record writer, byte for byte,
// when the demonstration stores the seed back or stops. A failed write leaves the file that was
// there, and a link at the record's name is never followed, replaced or removed.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <span>
#include <vector>

#include "hotseat_fixture.h"
#include "shell_arrangement.h"
#include "zk/demonstration_desktop/demonstration_desktop.h"
#include "zk/desktop_match/desktop_match.h"
#include "zk/frontend_root/frontend_root.h"
#include "zk/frontend_ui/demonstration.h"
#include "zk/hotseat/local_match_flow.h"
#include "zk/hotseat/match_seed_record.h"
#include "zk/settings_file/temporary_sibling.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/shell_state.h"

namespace zk::frontend_root {
namespace {

namespace fs = std::filesystem;

// The seed record for the next seed 4242 as every earlier version wrote it: "ZKSEED", format 1.0,
// then the seed in little-endian order.
constexpr std::array<std::uint8_t, 12> kSeedRecordFixture = {'Z',  'K',  'S',  'E',  'E',  'D',
                                                             0x01, 0x00, 0x92, 0x10, 0x00, 0x00};

std::vector<std::uint8_t> seed_test_bytes(const fs::path& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

void seed_test_write(const fs::path& path, std::span<const std::uint8_t> bytes) {
  std::ofstream out(path, std::ios::binary | std::ios::trunc);
  out.write(reinterpret_cast<const char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
}

// Every name in the user folder, to show that nothing of a save is left behind.
std::vector<std::string> seed_test_names(const fs::path& folder) {
  std::vector<std::string> names;
  for (const auto& entry : fs::directory_iterator(folder)) names.push_back(entry.path().filename().string());
  std::sort(names.begin(), names.end());
  return names;
}

class DemonstrationSeedRecordTest : public ::testing::Test {
 protected:
  void SetUp() override {
    fs::create_directories(d_.user_folder());
    flow_ = desktop_match::desktop_local_match_flow(std::nullopt);
    flow_->state().seed = d_.hotseat.seed;
    ASSERT_TRUE(flow_->state().seed.user_folder.has_value());
    // The launch happens on Home only; the setup stands for a launch that starts nothing.
    services_ = demonstration_desktop::desktop_demonstration(
        *d_.desktop, flow_,
        [](shell::DesktopState&, hotseat::LocalMatchFlow&,
           std::uint32_t) -> std::expected<void, std::string> { return {}; });
    shell::ShellState& shell = shell::testing::arrange_shell(*d_.desktop);
    while (d_.desktop->page() != shell::ShellPage::Home) ASSERT_TRUE(shell::shell_back(shell));
  }

  [[nodiscard]] fs::path record() const { return d_.record_path(); }
  // What the demonstration's own match stores while it runs.
  void demonstration_stores_a_seed() const {
    const auto bytes = hotseat::encode_seed_record(99);
    seed_test_write(record(), bytes);
  }

  hotseat::test::HotseatDesktop d_;
  std::shared_ptr<hotseat::LocalMatchFlow> flow_;
  std::unique_ptr<frontend_ui::DemonstrationServices> services_;
};

TEST_F(DemonstrationSeedRecordTest, TheRecordIsPutBackByteForByte) {
  ASSERT_EQ(hotseat::encode_seed_record(4242), kSeedRecordFixture) << "the fixture is the record's layout";
  // The fixture as an earlier version left it, and a longer file that is not a record at all: both
  // come back exactly, through the store-back and through the stop.
  std::vector<std::uint8_t> long_file(70, 0x5A);
  const std::vector<std::vector<std::uint8_t>> stored = {
      {kSeedRecordFixture.begin(), kSeedRecordFixture.end()}, {0x01, 0x02, 0x03}, long_file};
  for (const std::vector<std::uint8_t>& bytes : stored) {
    seed_test_write(record(), bytes);
    ASSERT_TRUE(services_->launch(1));
    demonstration_stores_a_seed();
    ASSERT_TRUE(services_->store_saved_seed());
    // Up to 65 bytes are parked, as before: a longer file is not a seed record.
    const std::size_t kept = std::min<std::size_t>(bytes.size(), 65);
    EXPECT_EQ(seed_test_bytes(record()), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kept));
    demonstration_stores_a_seed();
    services_->stop();
    EXPECT_EQ(seed_test_bytes(record()), std::vector<std::uint8_t>(bytes.begin(), bytes.begin() + kept));
    EXPECT_EQ(seed_test_names(d_.user_folder()), std::vector<std::string>{"logic-seed-v1.bin"});
  }
  // No record at the launch: the one the demonstration's match stored goes again.
  fs::remove(record());
  ASSERT_TRUE(services_->launch(1));
  demonstration_stores_a_seed();
  services_->stop();
  EXPECT_FALSE(fs::exists(record()));
}

TEST_F(DemonstrationSeedRecordTest, AFailedWriteLeavesTheFileThatWasThere) {
  seed_test_write(record(), kSeedRecordFixture);
  ASSERT_TRUE(services_->launch(1));
  demonstration_stores_a_seed();
  const std::vector<std::uint8_t> before = seed_test_bytes(record());
  {
    // Every temporary name beside the record is held by another writer: the write cannot start.
    std::vector<settings_file::TemporarySibling> held;
    for (std::uint32_t slot = 0; slot < settings_file::kTemporarySlots; ++slot)
      held.push_back(settings_file::TemporarySibling::create(record().string()).value());
    const auto stored = services_->store_saved_seed();
    ASSERT_FALSE(stored);
    EXPECT_EQ(stored.error(), "the stored next-match seed could not be put back");
    EXPECT_EQ(seed_test_bytes(record()), before);
  }
  EXPECT_EQ(seed_test_names(d_.user_folder()), std::vector<std::string>{"logic-seed-v1.bin"});
  services_->stop();
  EXPECT_EQ(seed_test_bytes(record()),
            std::vector<std::uint8_t>(kSeedRecordFixture.begin(), kSeedRecordFixture.end()));
}

TEST_F(DemonstrationSeedRecordTest, ALinkAtTheRecordsNameIsNeverFollowed) {
  const fs::path outside = fs::path(d_.user_folder()) / "outside.bin";
  const std::vector<std::uint8_t> outside_bytes = {1, 2, 3, 4};
  seed_test_write(outside, outside_bytes);

  // A link at the launch is not read through, and the stop leaves it as it was.
  fs::create_symlink(outside, record());
  ASSERT_TRUE(services_->launch(1));
  services_->stop();
  EXPECT_TRUE(fs::is_symlink(record()));
  EXPECT_EQ(seed_test_bytes(outside), outside_bytes);
  fs::remove(record());

  // A link put at the name while the record was parked: the record writer refuses it, and neither
  // the link nor the file it leads to changes.
  seed_test_write(record(), kSeedRecordFixture);
  ASSERT_TRUE(services_->launch(1));
  fs::remove(record());
  fs::create_symlink(outside, record());
  const auto stored = services_->store_saved_seed();
  ASSERT_FALSE(stored);
  EXPECT_EQ(stored.error(), "the stored next-match seed could not be put back");
  services_->stop();
  EXPECT_TRUE(fs::is_symlink(record()));
  EXPECT_EQ(seed_test_bytes(outside), outside_bytes);
  EXPECT_EQ(seed_test_names(d_.user_folder()),
            (std::vector<std::string>{"logic-seed-v1.bin", "outside.bin"}));

  // With no record at the launch, a link found at the stop is not removed either.
  fs::remove(record());
  ASSERT_TRUE(services_->launch(1));
  fs::create_symlink(outside, record());
  services_->stop();
  EXPECT_TRUE(fs::is_symlink(record()));
  EXPECT_EQ(seed_test_bytes(outside), outside_bytes);
}

}  // namespace
}  // namespace zk::frontend_root
