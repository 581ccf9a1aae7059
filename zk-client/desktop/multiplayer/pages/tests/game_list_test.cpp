// The game and room table: rows made from lobby directory entries with their counts and suffixes,
// the order by rank and by either column, and the table driven headless: header buttons that
// re-sort every list, status icons, grey rows that cannot be chosen, and choosing by the pointer
// and the keyboard.
#include "zk/multiplayer_pages/game_list.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <numeric>
#include <optional>
#include <string>
#include <variant>
#include <vector>

#include "zk/multiplayer_pages/row_list.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/network_discovery/lobby_jobs.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/text.h"
#include "zk/ui/texture.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace zk::multiplayer_pages {
namespace {

using network_discovery::LobbyGame;
using ui::Role;
using ui_testkit::UiHarness;

// Gives an entry the protocol and rules constants of this build, which makes its row compatible.
// Counts, lock and password keep their LobbyGame defaults, so a test spoils just the field it is
// about.
LobbyGame ours(std::string name) {
  LobbyGame game;
  game.name = std::move(name);
  game.protocol = network_discovery::kLobbyProtocolVersion;
  game.rules = network_discovery::kLobbyRulesRevision;
  return game;
}

// Builds a row by hand, past game_row_from_lobby_entry, so that order and keyboard tests can set
// the rank directly. Rank 0 goes with an incompatible row. Without `players` the row has
// has_players false and a count of 0, which keeps "no count" apart from a real zero.
GameListRow ranked(std::string name, std::uint8_t rank, std::optional<std::uint8_t> players = std::nullopt) {
  GameListRow row;
  // The label is copied before `name` is moved from; the other way round it would get a moved-from
  // string.
  row.label = name;
  row.name = std::move(name);
  row.rank = rank;
  row.compatible = rank != 0;
  row.has_players = players.has_value();
  row.players = players.value_or(0);
  return row;
}

// Returns row indices in the order shown, not the rows themselves. The sort is stable, so rows
// that game_list_order calls equal stay in input order, and the expected results with ties rely on
// that.
std::vector<std::size_t> sorted(const std::vector<GameListRow>& rows, std::uint8_t column) {
  std::vector<std::size_t> order(rows.size());
  std::iota(order.begin(), order.end(), std::size_t{0});
  std::stable_sort(order.begin(), order.end(),
                   [&](std::size_t i, std::size_t j) { return game_list_order(rows, column, i, j); });
  return order;
}

TEST(GameListRows, LabelEachEntryByItsCountsAndState) {
  struct Case {
    LobbyGame entry;
    std::string label;
    std::uint8_t rank;
    bool compatible;
  };
  LobbyGame open = ours("Friday");
  open.players = 2;
  open.capacity = 6;
  // Copied after the counts are set, so this entry has (2/6) as well and differs in the password
  // alone.
  LobbyGame protected_game = open;
  protected_game.is_protected = true;
  // Both closed and of another protocol: the label must name the closing, and the version suffix
  // must not appear.
  LobbyGame locked_other = ours("Old");
  locked_other.locked = true;
  locked_other.protocol = 10;
  LobbyGame other_rules = ours("New");
  other_rules.rules = 28;
  LobbyGame no_protocol = ours("Bare");
  // An entry that states no protocol counts as another version, even though its rules match.
  no_protocol.protocol.reset();
  LobbyGame no_capacity = ours("Half");
  // A count without a capacity adds nothing to the label, yet the row still carries has_players
  // and, as checked after the loop, the count 4.
  no_capacity.players = 4;
  const std::vector<Case> cases = {
      {open, "Friday (2/6)", kOpenRank, true},
      {protected_game, "Friday (2/6) \u2014 password", kProtectedRank, true},
      {locked_other, "Old \u2014 closed", 0, false},
      {other_rules, "New \u2014 other version", 0, false},
      {no_protocol, "Bare \u2014 other version", 0, false},
      {no_capacity, "Half", kOpenRank, true},
  };
  for (const Case& c : cases) {
    const GameListRow row = game_row_from_lobby_entry(c.entry, true);
    EXPECT_EQ(row.label, c.label);
    EXPECT_EQ(row.name, c.entry.name);
    EXPECT_EQ(row.rank, c.rank) << c.label;
    EXPECT_EQ(row.compatible, c.compatible) << c.label;
    EXPECT_TRUE(row.selected);
    EXPECT_EQ(row.has_players, c.entry.players.has_value());
  }
  EXPECT_EQ(game_row_from_lobby_entry(no_capacity, false).players, 4);
}

TEST(GameListRows, SortByRankThenNameOrPlayers) {
  // Ranks 0, 2, 1 and 2 named b, a, c and a: c first, the two a in their order, then b.
  const std::vector<GameListRow> names = {ranked("b", 0), ranked("a", 2), ranked("c", 1), ranked("a", 2)};
  // Rank 1 comes before rank 2 and rank 0 goes last, so this is not plain numeric order. The rank
  // also outweighs the name: "b" would otherwise come ahead of "c".
  EXPECT_EQ(sorted(names, kSortByName), (std::vector<std::size_t>{2, 1, 3, 0}));

  const std::vector<GameListRow> players = {ranked("x", 1), ranked("y", 1, 3), ranked("z", 1),
                                            ranked("w", 1, 5)};
  // Larger counts come first: w with 5, then y with 3. The rows without a count follow in input
  // order, x before z.
  EXPECT_EQ(sorted(players, kSortByPlayers), (std::vector<std::size_t>{3, 1, 0, 2}));

  const std::vector<GameListRow> cases = {ranked("alpha", 1), ranked("Alpha", 1), ranked("abc", 1),
                                          ranked("Ab", 1)};
  // Letter case is ignored: "Ab" is a prefix of "abc" and leads, then come both alphas as a tie in
  // input order. A comparison by bytes would give 3, 1, 2, 0 instead.
  EXPECT_EQ(sorted(cases, kSortByName), (std::vector<std::size_t>{3, 2, 0, 1}));
  // Neither row may come before the other. If both directions were true, the comparator would
  // break the strict weak ordering that std::stable_sort requires.
  EXPECT_FALSE(game_list_order(cases, kSortByName, 0, 1));
  EXPECT_FALSE(game_list_order(cases, kSortByName, 1, 0));
}

// Ties the icon strips to their texture: the strips in `status` and the entry in `textures` must
// use the same number.
constexpr std::uint16_t kTableStatusBitmap = 340;

// A page with a games list above a rooms list, both working on the one `sort` value. The harness
// closure captures `this`, so a page must stay where it was built, and `harness` is declared last
// so that the members its closure uses exist before it.
struct TablePage {
  std::vector<GameListRow> games;
  std::vector<GameListRow> rooms;
  std::uint8_t sort = kSortByName;
  bool with_icons = false;
  std::vector<IconStrip> status;
  std::map<std::uint16_t, ui::TextureHandle> textures;
  std::vector<std::optional<std::size_t>> games_chosen;
  UiHarness harness{[this](ui::Ui& ui) {
    // The texture needs a ui context, so it is loaded on the first pass and not in the
    // constructor. The empty map is the guard that keeps later passes from loading it again and
    // from appending the strips twice.
    if (textures.empty()) {
      textures.emplace(
          kTableStatusBitmap,
          ui::load_ui_texture(ui.context(), "status",
                              ui::color_image_new({572, 18}, std::vector<ui::Color32>(572 * 18)), {}));
      // The sheet is 26 cells of 22 pixels, 572 in all, so cell 10 starts at x = 220.
      for (std::uint16_t i = 0; i < 26; ++i)
        status.push_back({kTableStatusBitmap, static_cast<std::uint16_t>(i * 22), 22, 18, 572});
    }
    const MultiplayerIcons icons{status, {}, &textures};
    // Records a result on each pass, chosen or not. The rooms list below is drawn without icons
    // and its result is dropped, so frame() and click() report choices in the games list only.
    games_chosen.push_back(multiplayer_game_list(ui, with_icons ? &icons : nullptr,
                                                 ui::Rect{{20.0F, 20.0F}, {320.0F, 220.0F}}, kGamesListKey,
                                                 games, sort));
    (void)multiplayer_game_list(ui, nullptr, ui::Rect{{20.0F, 240.0F}, {320.0F, 440.0F}}, kRoomsListKey,
                                rooms, sort);
  }};

  // Runs one frame and returns the row chosen in it, as an index into `games` and not as a shown
  // position. The record is cleared first so that a choice from an earlier frame cannot be
  // reported again.
  std::optional<std::size_t> frame() {
    games_chosen.clear();
    (void)harness.frame();
    for (const std::optional<std::size_t>& chosen : games_chosen)
      if (chosen) return chosen;
    return std::nullopt;
  }
  // The upper edge of a button, for comparing which of two rows is shown higher: a smaller value
  // is nearer the top. It is -1 when no button has that label or the node has no bounds.
  [[nodiscard]] double top_of(std::string_view label) const {
    const ui::AccessNode* node = harness.find_node(Role::Button, label);
    return node != nullptr && node->bounds ? (*node->bounds)[1] : -1.0;
  }
  // Presses and releases the primary button at the middle of the labelled button, with a frame for
  // each, and accepts a choice made in either. An empty result means that nothing was chosen or
  // that no such button was found.
  std::optional<std::size_t> click(std::string_view label) {
    const ui::AccessNode* node = harness.find_node(Role::Button, label);
    if (node == nullptr || !node->bounds) return std::nullopt;
    const auto& b = *node->bounds;
    harness.move_to({static_cast<float>((b[0] + b[2]) / 2.0), static_cast<float>((b[1] + b[3]) / 2.0)});
    harness.press();
    std::optional<std::size_t> chosen = frame();
    harness.release();
    // A choice made on release replaces one made on the press; without one, the result of the
    // press stands.
    if (const std::optional<std::size_t> released = frame()) chosen = released;
    return chosen;
  }
  // The status icon painted for each row, by its texture coordinates.
  [[nodiscard]] std::vector<std::size_t> icons_painted() const {
    std::vector<std::size_t> out;
    for (const ui::ClippedShape& clipped : harness.output().shapes) {
      const auto* mesh = std::get_if<ui::MeshShape>(&clipped.shape.value);
      if (mesh == nullptr || !mesh->mesh || mesh->mesh->vertices.empty()) continue;
      // Compares the texture, because other parts of the page may paint meshes too.
      if (mesh->mesh->texture != textures.at(kTableStatusBitmap).id()) continue;
      // Turns the first vertex's u back into a cell number: u = 220/572 gives 220, divided by 22
      // is 10. The added 0.5 rounds to nearest, as the cast alone would turn 9.9999 into 9.
      out.push_back(static_cast<std::size_t>(mesh->mesh->vertices.front().uv.x * 572.0F / 22.0F + 0.5F));
    }
    return out;
  }
  // Every painted text with the colour it really gets: an override colour wins over the fallback
  // colour.
  [[nodiscard]] std::vector<std::pair<std::string, ui::Color32>> texts() const {
    std::vector<std::pair<std::string, ui::Color32>> out;
    for (const ui::ClippedShape& clipped : harness.output().shapes)
      if (const auto* text = std::get_if<ui::TextShape>(&clipped.shape.value);
          text != nullptr && text->galley)
        out.emplace_back(text->galley->job ? text->galley->job->text : std::string{},
                         text->override_color.value_or(text->fallback_color));
    return out;
  }
};

TEST(MultiplayerGameList, ShowsTheHeadersAndAnEmptyWellWithoutRows) {
  TablePage page;
  (void)page.frame();
  EXPECT_NE(page.harness.find_node(Role::Button, "Game"), nullptr);
  EXPECT_NE(page.harness.find_node(Role::Button, "Players"), nullptr);
  // A well is recognised as a white rectangle at least 290 points wide. The lists are 300 wide, so
  // the limit leaves some room for a border, and one well for each list makes two.
  int wells = 0;
  for (const ui::ClippedShape& clipped : page.harness.output().shapes)
    if (const auto* rect = std::get_if<ui::RectShape>(&clipped.shape.value);
        rect != nullptr && rect->fill == ui::Color32::rgba(255, 255, 255, 255) &&
        rect->rect.width() >= 290.0F)
      ++wells;
  EXPECT_EQ(wells, 2);
}

TEST(MultiplayerGameList, AProtectedOpenGameShowsIconTenAndItsPasswordSuffix) {
  TablePage page;
  page.with_icons = true;
  LobbyGame open = ours("Open");
  open.players = 3;
  open.capacity = 8;
  // Closed, protected and with counts at once: the closed icon must win over the password icon.
  LobbyGame locked = ours("Locked");
  locked.players = 1;
  locked.capacity = 2;
  locked.is_protected = true;
  locked.locked = true;
  // The closed game is put in first although it is shown last, so the icon order below proves the
  // sorted order and not the input order.
  page.games = {game_row_from_lobby_entry(locked, false), game_row_from_lobby_entry(open, false)};
  open.name = "Guarded";
  open.is_protected = true;
  page.games.push_back(game_row_from_lobby_entry(open, false));
  page.games.push_back(game_row_from_lobby_entry(ours("No count"), false));
  (void)page.frame();
  ASSERT_NE(page.harness.find_node(Role::Button, "Guarded (3/8) \u2014 password"), nullptr);
  // The description repeats the whole label, suffix included.
  EXPECT_EQ(page.harness.find_node(Role::Button, "Guarded (3/8) \u2014 password")->description,
            std::optional<std::string>("Guarded (3/8) \u2014 password"));
  // Shown open, protected, closed; the game without a count has no icon.
  EXPECT_EQ(page.icons_painted(), (std::vector<std::size_t>{9, 10, 17}));
}

TEST(MultiplayerGameList, ShowsAPlayerCountWithoutCapacityInItsColumnAndGreysIncompatibleRows) {
  TablePage page;
  LobbyGame half = ours("Half");
  half.players = 4;
  LobbyGame other = ours("Other");
  other.protocol = 9;
  page.games = {game_row_from_lobby_entry(half, false), game_row_from_lobby_entry(other, false)};
  (void)page.frame();
  ASSERT_NE(page.harness.find_node(Role::Button, "Half"), nullptr);
  const std::vector<std::pair<std::string, ui::Color32>> texts = page.texts();
  // The count is painted as a text of its own, "4", apart from the name.
  const auto count = std::ranges::find_if(texts, [](const auto& t) { return t.first == "4"; });
  ASSERT_NE(count, texts.end());
  EXPECT_EQ(count->second, ui::Color32::rgba(0, 0, 0, 255));
  // The painted text is the bare name "Other", while the button's accessible label carries the
  // suffix; that is why the click below looks for the longer string.
  const auto grey = std::ranges::find_if(texts, [](const auto& t) { return t.first == "Other"; });
  ASSERT_NE(grey, texts.end());
  EXPECT_EQ(grey->second, ui::Color32::rgba(166, 166, 166, 255));
  EXPECT_EQ(page.click("Other \u2014 other version"), std::nullopt);
  EXPECT_EQ(page.click("Half"), std::optional<std::size_t>(0));
}

TEST(MultiplayerGameList, ThePlaceholderRowIsNeverChosen) {
  TablePage page;
  page.games = {multiplayer::placeholder_game_row("Looking for games\u2026")};
  (void)page.frame();
  ASSERT_NE(page.harness.find_node(Role::Button, "Looking for games\u2026"), nullptr);
  // The row stays in the accessibility tree as a disabled button, so it can be found but not
  // chosen.
  EXPECT_TRUE(page.harness.find_node(Role::Button, "Looking for games\u2026")->disabled);
  EXPECT_EQ(page.click("Looking for games\u2026"), std::nullopt);
}

TEST(MultiplayerGameList, TheKeyboardChoosesRowsInTheirShownOrderSkippingGreyOnes) {
  TablePage page;
  // Shown as amy, zed, kim, old, which are the indices 2, 0, 3, 1. Input order and shown order
  // differ, so a walk through the input order would fail below.
  page.games = {ranked("zed", 1), ranked("old", 0), ranked("amy", 1), ranked("kim", 2)};
  (void)page.frame();
  const std::optional<ui::WidgetId> amy = page.harness.find_node_id(Role::Button, "amy");
  ASSERT_TRUE(amy.has_value());
  // Focus is requested by the id found in the first frame, and one more frame runs before a key is
  // sent.
  ui::request_focus(page.harness.context(), *amy);
  (void)page.frame();
  page.harness.key(ui::Key::ArrowDown);
  EXPECT_EQ(page.frame(), std::optional<std::size_t>(0));  // zed, shown after amy
  page.harness.key(ui::Key::End);
  EXPECT_EQ(page.frame(), std::optional<std::size_t>(3));  // kim; old is grey
  page.harness.key(ui::Key::ArrowDown);
  EXPECT_EQ(page.frame(), std::optional<std::size_t>(3));  // the walk never wraps
}

TEST(MultiplayerGameList, ClickingPlayersReSortsEveryList) {
  TablePage page;
  // Names and counts are picked so that the two columns give opposite orders: few, many by name
  // but 7 before 2 by players, and likewise attic, hall but 5 before 1.
  page.games = {ranked("few", 1, 2), ranked("many", 1, 7)};
  page.rooms = {ranked("hall", 1, 5), ranked("attic", 1, 1)};
  (void)page.frame();
  EXPECT_LT(page.top_of("few"), page.top_of("many"));
  EXPECT_LT(page.top_of("attic"), page.top_of("hall"));
  const ui::AccessNode* header = page.harness.find_node(Role::Button, "Players");
  ASSERT_NE(header, nullptr);
  // Both lists have a "Players" header. One click must change the shared sort value, and the next
  // frame then draws both lists by it.
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Players"));
  (void)page.frame();
  EXPECT_EQ(page.sort, kSortByPlayers);
  EXPECT_LT(page.top_of("many"), page.top_of("few"));
  EXPECT_LT(page.top_of("hall"), page.top_of("attic"));  // the rooms' list follows the games' header
  ASSERT_TRUE(page.harness.click_node(Role::Button, "Game"));
  (void)page.frame();
  EXPECT_EQ(page.sort, kSortByName);
  EXPECT_LT(page.top_of("few"), page.top_of("many"));
}

}  // namespace
}  // namespace zk::multiplayer_pages
