// A scheme file put into the setup: the option checks before the shell, the file's name as the
// selector's label while the setup holds that scheme, and a refusal that changes nothing.
#include "zk/setup_modern/scheme_application.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "setup_rig.h"
#include "zk/shell/setup_shell.h"
#include "zk/shell/shell_state.h"
#include "zk/testkit/scheme_writer.h"

namespace zk::setup_modern {
namespace {

using setup_selectors::SchemeKind;

// Puts option and weapon scheme bytes into the setup and checks what its selectors show
// afterwards. The first test calls the option check alone, while the others go through
// select_setup_scheme with a shell standing on the setup page. An accepted scheme leaves a record
// in schemes, through the callback from record_choice, and a notice in origins. The label helper
// sets that record against the shell's current draft, so a test selects first and reads the label
// after.
std::vector<std::uint8_t> signed_bytes(std::size_t size) {
  std::vector<std::uint8_t> bytes(size, 0);
  const std::string_view signature = "OPTFILE";
  // Size 6 yields the cut-off "OPTFIL", size 7 the whole signature, and a larger size leaves zeros
  // after it.
  for (std::size_t i = 0; i < std::min(size, signature.size()); ++i)
    bytes[i] = static_cast<std::uint8_t>(signature[i]);
  return bytes;
}

TEST(OptionSelectionCheck, SizeLengthAndSignatureComeBeforeTheShell) {
  struct Case {
    const char* name;
    std::vector<std::uint8_t> bytes;
    std::string error;  // empty: the check passes
  };
  std::vector<std::uint8_t> wrong = signed_bytes(135);
  // At 135 bytes the file is neither too short nor too long, so the changed first letter alone
  // must cause the refusal.
  wrong[0] = 'X';
  const std::vector<Case> cases{
      {"exactly 4,096 bytes", signed_bytes(4096), ""},
      {"4,097 bytes", signed_bytes(4097), "Option import has 4097 bytes; limit is 4096"},
      {"a 6-byte file", signed_bytes(6), "invalid or unsupported opaque scheme: Truncated("},
      {"a 7-byte OPTFILE", signed_bytes(7), ""},
      {"another signature", wrong, "invalid or unsupported opaque scheme: WrongSignature"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    const auto checked = check_option_selection(base::Bytes(c.bytes));
    if (c.error.empty()) {
      EXPECT_TRUE(checked.has_value());
    } else {
      // Stops the test here if the check passed, because the next line may read an error only when
      // there is one.
      ASSERT_FALSE(checked.has_value());
      // Compares just the expected beginning, so the details after "Truncated(" stay open. A
      // message shorter than the expected text compares unequal, since substr stops at the end of
      // the string.
      EXPECT_EQ(checked.error().substr(0, c.error.size()), c.error);
    }
  }
}

class SchemeApplicationTest : public ::testing::Test {
 protected:
  // Built anew for each selection from pointers to the fixture's members, so what one selection
  // leaves behind is there for the next.
  SchemeSelectionDesktop desktop() { return {&setup_shell, record_choice(), &origins}; }
  setup_selectors::SchemeChoiceRecorder record_choice() {
    return [this](SchemeKind kind, setup_selectors::SchemeChoiceRecord record) {
      setup_selectors::record_scheme_choice(schemes, kind, std::move(record));
    };
  }
  // Works the label out from the record and the draft at each call, so a draft that changes
  // without a new record shows up here.
  std::string label(SchemeKind kind) const {
    const app::SetupDraft& draft = shell.app->setup_draft();
    return kind == SchemeKind::Weapons
               ? setup_selectors::scheme_choice_label(schemes.weapon_record, draft.weapons)
               : setup_selectors::scheme_choice_label(schemes.option_record, draft.options);
  }

  shell::ShellState shell = testing::shell_on_setup();
  // Takes shell, which must stay declared above it because members are initialised in declaration
  // order.
  shell::StateSetupShell setup_shell{shell};
  setup_selectors::SetupSchemeFields schemes;
  SchemeOrigins origins;
};

TEST_F(SchemeApplicationTest, ANamedFileLabelsTheSchemeUntilTheSetupChangesIt) {
  EXPECT_EQ(label(SchemeKind::Options), setup_selectors::kChooseAScheme);
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  ASSERT_TRUE(
      select_setup_scheme(desktop(), SchemeKind::Options, "Schemes/Tournament.opt", base::Bytes(options)));
  // The label loses the folder and the extension, while origins keeps the name exactly as it was
  // given.
  EXPECT_EQ(label(SchemeKind::Options), "Tournament");
  EXPECT_EQ(origins.options_notice, kOptionSchemeSelected);
  EXPECT_EQ(origins.options_file_name, "Schemes/Tournament.opt");
  // An edit in the setup gives the scheme a new identity: the name no longer applies.
  ASSERT_TRUE(shell::apply_options_file_to_setup(shell, base::Bytes(options)));
  // The same bytes were applied a second time, so the label must follow the scheme's identity and
  // not its content.
  EXPECT_EQ(label(SchemeKind::Options), setup_selectors::kCustomScheme);
}

TEST_F(SchemeApplicationTest, AWeaponFileKeepsAllButItsLastExtension) {
  const std::vector<std::uint8_t> weapons = testkit::write_playable_weapon_scheme();
  ASSERT_TRUE(select_setup_scheme(desktop(), SchemeKind::Weapons, "a.b.wep", base::Bytes(weapons)));
  EXPECT_EQ(label(SchemeKind::Weapons), "a.b");
  EXPECT_EQ(origins.weapons_notice, kWeaponSchemeSelected);
  // Nothing stands before the only dot here, so the whole name stays as the label instead of an
  // empty one.
  ASSERT_TRUE(select_setup_scheme(desktop(), SchemeKind::Weapons, ".wep", base::Bytes(weapons)));
  EXPECT_EQ(label(SchemeKind::Weapons), ".wep");
}

TEST_F(SchemeApplicationTest, ANamelessSchemeReadsCustom) {
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  ASSERT_TRUE(select_setup_scheme(desktop(), SchemeKind::Options, "Tournament.opt", base::Bytes(options)));
  // The bytes match the first selection, so the missing name alone turns "Tournament" into the
  // custom label.
  ASSERT_TRUE(select_setup_scheme(desktop(), SchemeKind::Options, std::nullopt, base::Bytes(options)));
  EXPECT_EQ(label(SchemeKind::Options), setup_selectors::kCustomScheme);
  EXPECT_EQ(origins.options_file_name, "Tournament.opt") << "the editors' file name stays";
}

TEST_F(SchemeApplicationTest, ARefusalChangesNothing) {
  const std::vector<std::uint8_t> options = testkit::write_default_option_scheme();
  ASSERT_TRUE(select_setup_scheme(desktop(), SchemeKind::Options, "Tournament.opt", base::Bytes(options)));
  // Taken after an accepted selection, so the checks below compare against a setup that already
  // holds a named scheme.
  const shell::ShellState before = shell;
  const setup_selectors::SchemeChoiceRecord record = schemes.option_record;
  // An accepted selection writes its own notice. Replacing it with a marker makes a write by one
  // of the refused selections visible.
  origins.options_notice = "kept";
  const auto too_large =
      select_setup_scheme(desktop(), SchemeKind::Options, "Big.opt", base::Bytes(signed_bytes(4097)));
  ASSERT_FALSE(too_large.has_value());
  EXPECT_EQ(too_large.error(), "Option import has 4097 bytes; limit is 4096");
  // A 7-byte file passes the size check and is refused by the shell's own rules.
  EXPECT_FALSE(
      select_setup_scheme(desktop(), SchemeKind::Options, "Short.opt", base::Bytes(signed_bytes(7))));
  EXPECT_FALSE(
      select_setup_scheme(desktop(), SchemeKind::Weapons, "Bad.wep", base::Bytes(signed_bytes(100))));
  // These checks follow all three refusals, so the refused weapon file must leave the option
  // scheme alone too.
  EXPECT_EQ(shell.options_file, before.options_file);
  EXPECT_EQ(shell.options_identity, before.options_identity);
  EXPECT_EQ(schemes.option_record, record);
  EXPECT_EQ(origins.options_notice, "kept");
  EXPECT_EQ(origins.options_file_name, "Tournament.opt");
  EXPECT_EQ(label(SchemeKind::Options), "Tournament");
}

}  // namespace
}  // namespace zk::setup_modern
