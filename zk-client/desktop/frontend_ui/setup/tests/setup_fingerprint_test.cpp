// The setup fingerprint: its twenty length-prefixed fields, the worked values of single fields, and
// which changes of the setup move the digest.
#include "zk/frontend_setup/setup_fingerprint.h"

#include <functional>
#include <string>
#include <vector>

#include <gtest/gtest.h>

namespace zk::frontend_setup {
namespace {

// The message split back into its fields; fails the test on a short or trailing message.
std::vector<std::string> split_fields(const std::string& message) {
  std::vector<std::string> fields;
  std::size_t at = 0;
  while (at < message.size()) {
    EXPECT_LE(at + 8, message.size());
    // EXPECT only records the failure, and ASSERT cannot be used in a function that returns a
    // value, so the early return is what keeps the reads below inside the message.
    if (at + 8 > message.size()) return fields;
    std::uint64_t length = 0;
    // Reads from the highest byte down, undoing the little-endian order: 0A followed by seven
    // zeros gives 10. The cast to unsigned char stops bytes from 0x80 up being sign-extended into
    // the length.
    for (int i = 7; i >= 0; --i) length = length << 8 | static_cast<unsigned char>(message[at + i]);
    at += 8;
    EXPECT_LE(length, message.size() - at);
    // Compares with what is left rather than adding to the position, since a huge length could
    // wrap the sum around and pass.
    if (length > message.size() - at) return fields;
    fields.emplace_back(message.substr(at, length));
    at += length;
  }
  return fields;
}

// The indices checked are positions in the message. Fields left unset still take their place as a
// length and their text, so the bank folder stays at 17 whatever is empty before it.
TEST(SetupFingerprint, TwentyLengthPrefixedFieldsInTheirOrder) {
  SetupFingerprintFields setup;
  setup.page = 2;
  setup.setup_notes = "notes";
  setup.seed_text = "42";
  setup.game_data_folder_text = "/games/t2";
  setup.preview_image_slot = 0;
  setup.scene_anchor = {-3, 120};
  setup.speech_bank_folder = "Banks/Mine";
  const std::vector<std::string> fields = split_fields(setup_fingerprint_message(setup));
  ASSERT_EQ(fields.size(), kFingerprintFields);
  EXPECT_EQ(fields[0], "Setup");
  EXPECT_EQ(fields[2], "notes");
  EXPECT_EQ(fields[3], "42");
  EXPECT_EQ(fields[4], "/games/t2");
  EXPECT_EQ(fields[7], "0");
  EXPECT_EQ(fields[11], "SceneAnchor(-3, 120)");
  EXPECT_EQ(fields[17], "Banks/Mine");
}

TEST(SetupFingerprint, TextSizeFactorOneIsTheDigitsOfItsBitPattern) {
  SetupFingerprintFields setup;
  setup.text_size_factor = 1.0F;
  const std::string message = setup_fingerprint_message(setup);
  const std::vector<std::string> fields = split_fields(message);
  ASSERT_EQ(fields.size(), kFingerprintFields);
  EXPECT_EQ(fields[18], "1065353216");
  // The length in front of it is ten, written as eight little-endian bytes.
  const std::size_t at = message.find("1065353216");
  ASSERT_NE(at, std::string::npos);
  // Guards the subtraction below, which would wrap around if the digits stood within the first
  // eight bytes.
  ASSERT_GE(at, 8u);
  // The explicit length 8 is needed because the literal contains zero bytes; without it the string
  // would end after the first byte.
  EXPECT_EQ(message.substr(at - 8, 8), std::string("\x0A\0\0\0\0\0\0\0", 8));
}

TEST(SetupFingerprint, ShellPageTexts) {
  struct Case {
    std::uint8_t page, sub_page;
    std::string_view text;
  };
  // Covers both sides of each boundary: 9 is the last plain page, 10 and 11 carry an editor kind,
  // and 12 is the first number past the table.
  const Case cases[] = {
      {0, 0, "Home"},
      {3, 0, "ScenePreview"},
      {8, 0, "ResourceViewer"},
      {9, 0, "Settings"},
      {10, 2, "Editor(Weapons)"},
      {11, 0, "LibraryFeature(Teams)"},
      {10, 4, "Editor(SoundBanks)"},
      {12, 0, "Page(12)"},
  };
  // The page is widened to int so that a failure prints a number and not a character.
  for (const Case& c : cases) EXPECT_EQ(shell_page_text(c.page, c.sub_page), c.text) << int{c.page};
}

TEST(SetupFingerprint, UnchangedStateGivesTheSameDigest) {
  app::SetupDraft draft;
  draft.teams.push_back({std::uint64_t{7}, app::TeamId{3}});
  const std::vector<std::uint8_t> weapons(5344, 0x11);
  SetupFingerprintFields setup;
  setup.draft = &draft;
  setup.weapon_scheme = weapons;
  setup.seed_text = "123";
  EXPECT_EQ(setup_fingerprint(setup), setup_fingerprint(setup));
  // The same values in other buffers give the same digest too: only values count.
  const app::SetupDraft copy = draft;
  const std::vector<std::uint8_t> weapons_copy = weapons;
  const std::string seed = "123";
  // The copy still refers to the first setup's buffers, so each of the three is replaced by an
  // equal one stored elsewhere. A digest that took in an address would differ here.
  SetupFingerprintFields again = setup;
  again.draft = &copy;
  again.weapon_scheme = weapons_copy;
  again.seed_text = seed;
  EXPECT_EQ(setup_fingerprint(again), setup_fingerprint(setup));
}

// The values the cases switch to are static so that the lambdas can name them without a capture,
// and so that the pointers and views placed in the setup stay valid.
TEST(SetupFingerprint, EachUserVisibleChangeMovesTheDigest) {
  static const app::SetupDraft kDraft{.options = std::nullopt,
                                      .weapons = std::uint64_t{2},
                                      .terrain = std::nullopt,
                                      .teams = {{std::uint64_t{7}, app::TeamId{3}}},
                                      .seed = std::nullopt};
  static const std::vector<std::uint8_t> kWeapons(5344, 0x11);
  static std::vector<std::uint8_t> changed_weapons = [] {
    std::vector<std::uint8_t> bytes(5344, 0x11);
    // The length stays 5344, so only the content of the scheme can move the digest.
    bytes[4000] = 0x12;
    return bytes;
  }();
  static app::SetupDraft seeded = [] {
    app::SetupDraft draft = kDraft;
    // Zero is a set seed: the draft text goes from "seed: None" to "seed: Some(0)".
    draft.seed = 0;
    return draft;
  }();
  static app::SetupDraft other_team = [] {
    app::SetupDraft draft = kDraft;
    draft.teams[0].team_id = app::TeamId{4};
    return draft;
  }();
  SetupFingerprintFields base;
  base.page = 2;
  base.draft = &kDraft;
  base.weapon_scheme = kWeapons;
  base.seed_text = "1234";
  base.scene_anchor = {10, 20};
  struct Case {
    std::string_view what;
    std::function<void(SetupFingerprintFields&)> change;
  };
  // Each row changes one thing, except the editor kind, which also moves to page 10, because the
  // sub page has no effect on the base's page 2.
  const Case cases[] = {
      {"one character of the seed text", [](auto& s) { s.seed_text = "1235"; }},
      {"the page from Setup to Play", [](auto& s) { s.page = 1; }},
      {"the scene anchor by one point", [](auto& s) { s.scene_anchor.y = 21; }},
      {"one byte of the weapon scheme", [](auto& s) { s.weapon_scheme = changed_weapons; }},
      {"the draft's seed from none to zero", [](auto& s) { s.draft = &seeded; }},
      {"a team of the draft", [](auto& s) { s.draft = &other_team; }},
      {"the editor kind", [](auto& s) { s.page = 10, s.sub_page = 1; }},
      {"the text size", [](auto& s) { s.text_size_factor = 1.25F; }},
      {"the fuse of the match options", [](auto& s) { s.match_options.fuse_seconds = 4; }},
      {"the preview image slot", [](auto& s) { s.preview_image_slot = 1; }},
      {"the weapon scheme file", [](auto& s) { s.weapon_scheme_file = "Schemes/Mine.wep"; }},
  };
  const base::Digest before = setup_fingerprint(base);
  for (const Case& c : cases) {
    // Starts from the base again for each row, so a change that has no effect cannot hide behind
    // an earlier one.
    SetupFingerprintFields changed = base;
    c.change(changed);
    EXPECT_NE(setup_fingerprint(changed), before) << c.what;
  }
}

// Without lengths both setups would run together as "ab". With them the first gives 2, "ab", 0 and
// the second 1, "a", 1, "b".
TEST(SetupFingerprint, FieldBoundariesAreExplicit) {
  SetupFingerprintFields joined;
  joined.setup_notes = "ab";
  joined.seed_text = "";
  SetupFingerprintFields split;
  split.setup_notes = "a";
  split.seed_text = "b";
  EXPECT_NE(setup_fingerprint(joined), setup_fingerprint(split));
}

TEST(SetupFingerprint, SchemeBytesCannotPassForTheTextAroundThem) {
  // A weapon scheme whose bytes spell the rest of the draft's text still gives another digest
  // than the shorter scheme, because its length is part of the text.
  static const std::string kTail = " }, terrain: None, seed: None }";
  // Both setups have no draft, so their text really ends with the 31 characters of the tail. The
  // plain scheme is announced as 2 bytes and the spelled one as 33, so the two texts part at the
  // number, before the first scheme byte.
  const std::vector<std::uint8_t> plain = {1, 2};
  std::vector<std::uint8_t> spelled = plain;
  spelled.insert(spelled.end(), kTail.begin(), kTail.end());
  SetupFingerprintFields a;
  a.weapon_scheme = plain;
  SetupFingerprintFields b;
  b.weapon_scheme = spelled;
  EXPECT_NE(setup_fingerprint(a), setup_fingerprint(b));
}

}  // namespace
}  // namespace zk::frontend_setup
