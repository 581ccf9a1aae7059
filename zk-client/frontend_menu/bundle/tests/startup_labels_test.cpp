// Startup labels, the landscape reserved code and the click sample.
#include "zk/menu_bundle/startup_labels.h"

#include <gtest/gtest.h>

#include "zk/frontend_menu/bundle_record.h"
#include "zk/testkit/frontend_writer.h"
#include "zk/testkit/menu_bundle_writer.h"

namespace zk::menu_bundle {
namespace {

// Checks how label tables yield the reserved code and how a click sample record is read from a
// bundle. Tables come from the testkit writer, set_unit then overwrites single 16-bit units in
// place, and code_of folds a value or an error message into one string so that both outcomes
// compare the same way. The sample test passes one position variable through its reads, since
// where the position ends up is part of what is checked.
void set_unit(std::vector<std::uint8_t>& labels, std::size_t label, std::size_t unit, std::uint16_t value) {
  labels[4 + 40 * label + 2 * unit] = static_cast<std::uint8_t>(value & 0xFF);
  labels[4 + 40 * label + 2 * unit + 1] = static_cast<std::uint8_t>(value >> 8);
}

std::string code_of(const std::vector<std::uint8_t>& labels) {
  const auto code = landscape_reserved_code(labels);
  return code ? *code : code.error().message();
}

TEST(StartupLabels, LandscapeReservedCode) {
  EXPECT_EQ(code_of(testkit::write_startup_labels("ABC")), "ABC");
  std::vector<std::uint8_t> unit = testkit::write_startup_labels("A");
  // Unit 0 of label 48 starts at byte 4 + 40 * 48 = 1924. The value 0x0141 is stored as 0x41 and
  // 0x01, whose sum 0x42 is 'B'; dropping the high byte would give 'A'.
  set_unit(unit, 48, 0, 0x0141);
  EXPECT_EQ(code_of(unit), "B") << "the unit's two bytes are summed";
  EXPECT_EQ(code_of(testkit::write_startup_labels("")), "Original landscape reserved code is empty.");
  std::vector<std::uint8_t> full = testkit::write_startup_labels("");
  // Fills the whole 40-byte label, so the code must end at 20 units without a terminator.
  for (std::size_t i = 0; i < 20; ++i) set_unit(full, 48, i, 'Z');
  EXPECT_EQ(code_of(full), std::string(20, 'Z'));
  std::vector<std::uint8_t> control = testkit::write_startup_labels("A");
  set_unit(control, 48, 1, 0x07);
  EXPECT_EQ(code_of(control), "Original landscape reserved code is outside its ASCII profile.");
  std::vector<std::uint8_t> long_table = testkit::write_startup_labels("ABC");
  long_table.push_back(0);
  EXPECT_EQ(code_of(long_table), "Original frontend startup labels have an unsupported size.");
  // Labels 0 to 49 fill the body, as 50 * 40 = 2000, so 50 is the first index outside.
  EXPECT_EQ(startup_label(testkit::write_startup_labels("A"), 50).error().message(),
            "Original frontend startup label index is outside its 2000-byte body.");
}

TEST(ClickSample, EnvelopeAndRecord) {
  const std::vector<std::uint8_t> smallest = {'R', 'I', 'F', 'F', 4, 0, 0, 0, 'W', 'A', 'V', 'E'};
  std::vector<std::uint8_t> bundle;
  frontend_menu::append_bundle_record(bundle, kClickSampleTag, smallest);
  std::size_t position = 0;
  const auto click = read_click_sample(bundle, position);
  ASSERT_TRUE(click && *click);
  EXPECT_EQ(***click, smallest);
  EXPECT_EQ(position, bundle.size());

  std::vector<std::uint8_t> wrong = smallest;
  // The RIFF size counts the bytes after its own field: 12 - 8 = 4. Declaring 5 no longer matches
  // the data.
  wrong[4] = 5;
  std::vector<std::uint8_t> broken;
  frontend_menu::append_bundle_record(broken, kClickSampleTag, wrong);
  position = 0;
  EXPECT_EQ(read_click_sample(broken, position).error().message(),
            "Original frontend sample has a corrupt or unsupported WAVE envelope.");
  // A failed read leaves the position where it was.
  EXPECT_EQ(position, 0U);
  const auto other = read_click_sample(broken, position = broken.size());
  ASSERT_TRUE(other);
  // At the end of the bundle the read succeeds with an empty optional, which is distinct from an
  // error.
  EXPECT_FALSE(*other);
}

}  // namespace
}  // namespace zk::menu_bundle
