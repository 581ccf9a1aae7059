// The multiplayer settings record: its five lines, the start-up load with each refusal in its own
// sentence, the defaults written once on the first run, a stored nation above 49 written back as
// none, and the player card's name and nation kept across a restart of the desktop; the nations'
// names from the front end's strings.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "zk/frontend_languages/desktop_language.h"
#include "zk/multiplayer/multiplayer_state.h"
#include "zk/settings_file/record_storage.h"
#include "zk/shell/desktop_state.h"
#include "zk/shell/multiplayer_settings.h"
#include "zk/testkit/game_folder.h"

namespace zk::shell {
namespace {

// Chars are converted one at a time to unsigned bytes, so "\xFF" reaches the parser as 255, the
// byte the UTF-8 case needs.
std::vector<std::uint8_t> bytes_of(std::string_view text) {
  return {text.begin(), text.end()};
}

// Without binary mode some platforms would turn line endings round and the exact comparisons would
// not hold. A missing file gives an empty text.
std::string read_text(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  return {std::istreambuf_iterator<char>(in), std::istreambuf_iterator<char>()};
}

settings_file::OpenedStorage storage_in(const testkit::GameFolder& folder) {
  return settings_file::open_record_storage(folder.root(), settings_file::kMultiplayerRecord);
}

// The desktop gets a user folder but no game data. Calling this twice with one folder stands for a
// restart, since the second desktop can learn the player only from the files there.
std::unique_ptr<DesktopState> desktop_on(const std::string& user_folder) {
  DataFolderDiscovery discovery = DataFolderDiscovery::none();
  discovery.user_folder = user_folder;
  return DesktopState::new_desktop(std::nullopt, discovery);
}

TEST(MultiplayerSettings, TheRecordIsItsFiveLinesAndReadsBack) {
  const MultiplayerSettings settings{.name = "a.b", .connection = 2, .nation = 14};
  // Encoding can fail, unlike that of the servers record: it checks the values first, so a record
  // its own parser would refuse is not produced.
  const auto text = encode_multiplayer_settings(settings);
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, "zk-multiplayer\nversion=1\nname=a.b\nconnection=2\nnation=14\n");
  const auto parsed = parse_multiplayer_settings(bytes_of(*text));
  ASSERT_TRUE(parsed.has_value()) << parsed.error().message();
  EXPECT_EQ(*parsed, settings);
  // A blank inside the name is refused, not removed or replaced. The parser gives the same
  // sentence for a stored name of this kind.
  EXPECT_EQ(encode_multiplayer_settings({.name = "a b"}).error().message(),
            "The multiplayer player name is not canonical.");
}

TEST(MultiplayerSettings, EachRefusedRecordSaysWhy) {
  struct Case {
    std::string text;
    std::string_view message;
  };
  const std::string head = "zk-multiplayer\nversion=1\n";
  // The first record has 25 + 176 + 13 + 9 = 223 bytes against the limit of 192. Leading zeros
  // fall to different checks: "connection=01" is already an invalid connection, while "nation=014"
  // is read as 14 and fails only because the writer would give "14". A line too many is also
  // reported as noncanonical, not as a wrong layout.
  const Case cases[] = {
      {head + "name=" + std::string(170, 'a') + "\nconnection=0\nnation=0\n",
       "Multiplayer settings exceed 192 bytes."},
      {head + "name=\xFF\nconnection=0\nnation=0\n", "Multiplayer settings are not UTF-8."},
      {"zk-multiplayer\nversion=2\nname=\nconnection=0\nnation=0\n",
       "Multiplayer settings have an invalid version or record layout."},
      {head + "name=Ann\nnation=0\n", "Multiplayer settings lack connection."},
      {head + "name=Ann\nconnection=0\n", "Multiplayer settings lack nation."},
      {head + "name=Ann\nconnection=3\nnation=0\n", "Multiplayer settings hold an invalid connection."},
      {head + "name=Ann\nconnection=01\nnation=0\n", "Multiplayer settings hold an invalid connection."},
      {head + "name=Ann\nconnection=0\nnation=256\n", "Multiplayer settings hold an invalid Nation."},
      {head + "name=Ann\nconnection=0\nnation=-1\n", "Multiplayer settings hold an invalid Nation."},
      {head + "name=A b\nconnection=0\nnation=0\n", "The multiplayer player name is not canonical."},
      {head + "name=Ann\nconnection=0\nnation=014\n",
       "Multiplayer settings have a noncanonical record layout."},
      {head + "name=Ann\nconnection=0\nnation=14\nextra=1\n",
       "Multiplayer settings have a noncanonical record layout."},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.text);
    const auto parsed = parse_multiplayer_settings(bytes_of(c.text));
    ASSERT_FALSE(parsed.has_value());
    EXPECT_EQ(parsed.error().message(), c.message);
  }
}

TEST(MultiplayerSettings, TheFirstRunWritesTheDefaultsAndARefusedRecordKeepsThem) {
  testkit::GameFolder user;
  MultiplayerSettingsState state;
  // With no file yet, the load itself creates the record, so a mere start of the program leaves a
  // file in the user folder.
  load_multiplayer_settings(state, storage_in(user), {});
  EXPECT_EQ(state.settings, MultiplayerSettings{});
  EXPECT_TRUE(state.status.empty());
  EXPECT_EQ(read_text(user.path("multiplayer-v1.conf")),
            "zk-multiplayer\nversion=1\nname=\nconnection=0\nnation=0\n");

  user.add_file("multiplayer-v1.conf", "zk-multiplayer\nversion=1\nname=Ann\nconnection=9\nnation=3\n");
  load_multiplayer_settings(state, storage_in(user), {});
  // One bad value discards the whole record: the valid name "Ann" and nation 3 are not taken over
  // either.
  EXPECT_EQ(state.settings, MultiplayerSettings{});
  EXPECT_EQ(state.status,
            "Multiplayer settings not loaded: Multiplayer settings hold an invalid connection.");

  // A nation past the flags is kept as none and written back so.
  user.add_file("multiplayer-v1.conf", "zk-multiplayer\nversion=1\nname=Ann\nconnection=1\nnation=60\n");
  // Nation 60 passes the parser, which refuses 256 but not this, and is then corrected by the
  // load. The correction touches the nation alone; name and connection stay as stored.
  load_multiplayer_settings(state, storage_in(user), {});
  EXPECT_EQ(state.settings, (MultiplayerSettings{.name = "Ann", .connection = 1, .nation = 0}));
  EXPECT_EQ(read_text(user.path("multiplayer-v1.conf")),
            "zk-multiplayer\nversion=1\nname=Ann\nconnection=1\nnation=0\n");

  // A nation of 50 or more is never written.
  state.settings.nation = 50;
  // The writer is stricter than the parser: it refuses 50 where the load would turn it into 0.
  // Nation 0, meaning none, is still written, although the sentence speaks of 1 to 49.
  save_multiplayer_settings(state, {});
  EXPECT_EQ(state.status, "Multiplayer settings not saved: The multiplayer Nation is outside 1 to 49.");
  EXPECT_EQ(read_text(user.path("multiplayer-v1.conf")),
            "zk-multiplayer\nversion=1\nname=Ann\nconnection=1\nnation=0\n");
}

TEST(MultiplayerSettings, WithoutAUserFolderThePlayerHoldsForTheRunOnly) {
  MultiplayerSettingsState state;
  load_multiplayer_settings(state, std::unexpected(base::TextError("no folder here")), {});
  // A missing folder is reported here, whereas the load of the servers passes over the same error
  // in silence.
  EXPECT_EQ(state.status, "Multiplayer settings not loaded: no folder here");
  state.settings.name = "Ann";
  // With no storage behind the state, the save must neither fail hard nor undo the name just set.
  save_multiplayer_settings(state, {});
  EXPECT_EQ(state.settings.name, "Ann");
}

TEST(MultiplayerSettings, ThePlayerCardsNameAndNationComeBackAfterARestart) {
  testkit::GameFolder user;
  {
    const auto desktop = desktop_on(user.root());
    EXPECT_EQ(desktop->player_name(), "");
    desktop->store_player("a.b", 14);
    EXPECT_EQ(desktop->player_name(), "a.b");
  }
  EXPECT_EQ(read_text(user.path("multiplayer-v1.conf")),
            "zk-multiplayer\nversion=1\nname=a.b\nconnection=0\nnation=14\n");
  const auto again = desktop_on(user.root());
  EXPECT_EQ(again->player_name(), "a.b");
  EXPECT_EQ(again->player_nation(), 14);
  // An empty status shows that the second start read the record without a refusal.
  EXPECT_TRUE(again->multiplayer_settings().status.empty());
}

// The connection the multiplayer screen's tabs choose is saved with the player, and a desktop
// started again on a saved local-network choice opens the screen on that tab; the same choice again
// writes nothing.
TEST(MultiplayerSettings, TheConnectionChoiceIsSavedAndReopensItsTab) {
  testkit::GameFolder user;
  {
    const auto desktop = desktop_on(user.root());
    // The player is stored first so that the later saves of the connection can be seen to keep the
    // name and nation.
    desktop->store_player("a.b", 14);
    desktop->store_connection(2);
    EXPECT_EQ(desktop->multiplayer_state().connection_mode, 2);
    EXPECT_EQ(desktop->multiplayer_settings().settings.connection, 2);
    EXPECT_TRUE(desktop->multiplayer_state().status_text.empty()) << desktop->multiplayer_state().status_text;
    // Unchanged, the record is not written again: a record removed stays removed.
    std::filesystem::remove(user.path("multiplayer-v1.conf"));
    desktop->store_connection(2);
    EXPECT_FALSE(std::filesystem::exists(user.path("multiplayer-v1.conf")));
    // Going to 1 and back to 2 makes two real changes, so the record is written anew. Its name and
    // nation come from memory, since the file was gone.
    desktop->store_connection(1);
    desktop->store_connection(2);
  }
  EXPECT_EQ(read_text(user.path("multiplayer-v1.conf")),
            "zk-multiplayer\nversion=1\nname=a.b\nconnection=2\nnation=14\n");
  const auto again = desktop_on(user.root());
  EXPECT_EQ(again->multiplayer_state().connection_mode, 2);
  EXPECT_EQ(again->multiplayer_state().multiplayer_tab, multiplayer::kLocalNetworkTab);
}

// A choice that cannot be saved holds for the run and says why on the multiplayer status line; the
// next save that succeeds empties the record's status again.
TEST(MultiplayerSettings, AConnectionThatCannotBeSavedHoldsForTheRun) {
  testkit::GameFolder user;
  const auto desktop = desktop_on(user.root());
  // A folder where the record goes keeps every save from replacing it.
  const std::string path = user.path("multiplayer-v1.conf");
  // The desktop's first start has already written the default record, so that file must go before
  // a folder can take its name.
  std::filesystem::remove(path);
  ASSERT_TRUE(std::filesystem::create_directory(path));
  desktop->store_connection(2);
  EXPECT_EQ(desktop->multiplayer_state().connection_mode, 2);
  // This is a reference into the desktop's state, so it is read before the next choice changes the
  // line.
  const std::string& status = desktop->multiplayer_state().status_text;
  EXPECT_TRUE(status.starts_with("Multiplayer settings not saved: ")) << status;
  EXPECT_EQ(desktop->multiplayer_settings().status, status);

  std::filesystem::remove(path);
  // The choice has to differ from the 2 held for the run, because an unchanged one would skip the
  // save and leave the old failure in the status.
  desktop->store_connection(1);
  EXPECT_TRUE(desktop->multiplayer_settings().status.empty()) << desktop->multiplayer_settings().status;
  EXPECT_EQ(read_text(path), "zk-multiplayer\nversion=1\nname=\nconnection=1\nnation=0\n");

  // A connection the reader would refuse is never written.
  MultiplayerSettingsState state{.storage = desktop->multiplayer_settings().storage,
                                 .settings = {.connection = 3}};
  // The state borrows the desktop's working storage, so the refusal can only come from the value 3
  // and not from the folder.
  save_multiplayer_settings(state, {});
  EXPECT_EQ(state.status, "Multiplayer settings not saved: The multiplayer connection is outside 0 to 2.");
  EXPECT_EQ(read_text(path), "zk-multiplayer\nversion=1\nname=\nconnection=1\nnation=0\n");
}

TEST(NationStrings, TheImportedLanguageFirstThenTheFrontEndsTable) {
  // The language is left as constructed, with nothing imported into it, so the answers below come
  // from the table.
  frontend_languages::DesktopLanguage language;
  // Nations 0 and 1 are crossed in the table: 0 takes 392 and 1 takes 391. From there on the
  // number is 391 plus the nation, so nation 4 finds the empty text at 395 and nation 2 looks for
  // 393, which is absent.
  const frontend_menu::OriginalStringTable base{
      {392, "Unknown land"}, {391, "United Kingdom"}, {431, "Puertorico"}, {395, ""}};
  EXPECT_EQ(frontend_nation_string(language, base, 0), "Unknown land");
  EXPECT_EQ(frontend_nation_string(language, base, 1), "United Kingdom");
  EXPECT_EQ(frontend_nation_string(language, base, 40), "Puertorico") << "391 + 40";
  EXPECT_EQ(frontend_nation_string(language, base, 4), std::nullopt) << "an empty text is none";
  EXPECT_EQ(frontend_nation_string(language, base, 2), std::nullopt);
  // Without a table there is no name even for a nation the table above does hold, so callers must
  // be ready for none.
  EXPECT_EQ(frontend_nation_string(language, std::nullopt, 1), std::nullopt);
}

}  // namespace
}  // namespace zk::shell
