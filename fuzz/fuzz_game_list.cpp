// Listings, member names and chat lines as peers may send them, of any length and bytes, through the
// game table's rows, the row list and the chat panel into frames with random pointer and key input:
// no frame may crash, a chosen row is one of the rows given, and only a compatible game row is ever
// chosen.
#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "fuzz_reader.h"
#include "fuzz_seeds.h"
#include "zk/multiplayer_pages/game_list.h"
#include "zk/multiplayer_pages/page_parts.h"
#include "zk/multiplayer_pages/row_list.h"
#include "zk/network_discovery/lobby_game.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/harness.h"

namespace {

using namespace zk;

// Counts are taken as a byte modulo this value, so each list holds 0 to 63 entries: a byte of 64
// gives none, and 255 gives 63.
constexpr std::size_t kMaxEntries = 64;
constexpr std::size_t kMaxText = 512;
constexpr int kFrames = 4;

// Fixes the text limit at kMaxText, so that the entry point passes just the input.
struct Reader : FuzzReader {
  Reader(const std::uint8_t* data, std::size_t size) : FuzzReader(data, size, kMaxText) {}
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  // Bytes are consumed in sequence, so adding, removing or moving a read changes what the later
  // bytes of a stored input mean.
  Reader in(data, size);
  std::vector<network_discovery::LobbyGame> listing(in.byte() % kMaxEntries);
  for (network_discovery::LobbyGame& game : listing) {
    game.id = in.text();
    game.name = in.text();
    // The value byte is an argument and so is consumed before maybe() runs, even when the field
    // ends up without a value.
    game.players = in.maybe<std::uint8_t>(in.byte());
    game.capacity = in.maybe<std::uint8_t>(in.byte());
    game.protocol = in.maybe<std::uint16_t>(static_cast<std::uint16_t>(in.byte() | (in.byte() << 8)));
    game.rules = in.maybe<std::uint32_t>(in.byte());
    // The three low bits are independent, so contradictory games occur too: 5 gives a locked room
    // that isn't protected.
    const std::uint8_t flags = in.byte();
    game.locked = (flags & 1U) != 0;
    game.is_protected = (flags & 2U) != 0;
    game.room = (flags & 4U) != 0;
  }
  std::vector<multiplayer_pages::MultiplayerListRow> members(in.byte() % kMaxEntries);
  std::vector<multiplayer_pages::RowDecoration> decorations;
  for (multiplayer_pages::MultiplayerListRow& member : members) {
    member.label = in.text();
    member.selected = (in.byte() & 1U) != 0;
    member.enabled = (in.byte() & 1U) != 0;
    // One decoration is pushed per member, which keeps both lists equal in length and matched by
    // index. Braces evaluate left to right, so the four bytes are taken in the order written.
    decorations.push_back({in.byte() % 4U, in.byte(), static_cast<std::uint8_t>(in.byte() % 4U), in.byte()});
  }
  std::vector<std::string> chat(in.byte() % kMaxEntries);
  for (std::string& line : chat) line = in.text();
  std::vector<multiplayer_pages::ChatLogLine> lines;
  // Starts once every chat string is in place; chat isn't changed after this, so its strings stay
  // put while the frames run.
  for (std::size_t i = 0; i < chat.size(); ++i) lines.push_back({chat[i], static_cast<std::uint8_t>(i)});

  std::uint8_t sort = in.byte() % 3U;
  std::vector<multiplayer_pages::GameListRow> rows;
  // The second argument is true for entries 0, 3, 6 and so on, so a listing of two or more entries
  // mixes both cases.
  for (std::size_t i = 0; i < listing.size(); ++i)
    rows.push_back(multiplayer_pages::game_row_from_lobby_entry(listing[i], i % 3 == 0));
  const multiplayer_pages::RowListOptions options{
      static_cast<multiplayer_pages::PressMode>(in.byte() % 3U),
      (in.byte() & 1U) != 0 ? multiplayer_pages::KeyChoice::Confirms : multiplayer_pages::KeyChoice::Follows};
  // The lambda captures by reference and runs during the frames, so the rows, members, lines and
  // options must be declared before the harness and outlive it. The variable sort also lives
  // outside, shared by all frames.
  ui_testkit::UiHarness harness([&](ui::Ui& ui) {
    const std::optional<std::size_t> game =
        multiplayer_pages::multiplayer_game_list(ui, nullptr, ui::Rect{{10.0F, 10.0F}, {360.0F, 276.0F}},
                                                 multiplayer_pages::kGamesListKey, rows, sort);
    // The bound is tested first, so a wrong index fails the check before it's used to read a row.
    if (game) require(*game < rows.size() && rows[*game].compatible);
    const multiplayer_pages::RowListResult member = multiplayer_pages::multiplayer_row_list(
        ui, ui::Rect{{370.0F, 10.0F}, {630.0F, 200.0F}}, "multiplayer-in-lobby", members, decorations,
        nullptr, options);
    if (member.chosen) require(*member.chosen < members.size() && members[*member.chosen].enabled);
    multiplayer_pages::multiplayer_chat_panel(ui, ui::Rect{{370.0F, 210.0F}, {630.0F, 470.0F}}, lines);
  });
  for (int frame = 0; frame < kFrames; ++frame) {
    // A byte of 255 gives x 637.5 and y 484.5, a little past the largest panel coordinates, 630
    // and 470, so clicks can also miss every panel.
    const float x = static_cast<float>(in.byte()) * 2.5F;
    const float y = static_cast<float>(in.byte()) * 1.9F;
    harness.click_at({x, y});
    // Picks one of eight consecutive key values starting at ArrowDown. The click and the key are
    // both given before the frame is run.
    harness.key(static_cast<ui::Key>(in.byte() % 8U + static_cast<std::uint8_t>(ui::Key::ArrowDown)));
    (void)harness.frame();
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  std::vector<std::vector<std::uint8_t>> seeds;
  // Three games (one of this program, one closed, one room), two members and two chat lines.
  seeds.push_back({3,   1, 0,   'a', 3,   0, 'F', 'r', 'i', 1, 2, 1,   6,   1,   11,  0,  1,  27, 0, 1,  0,
                   'b', 1, 0,   'X', 0,   0, 0,   0,   1,   1, 0, 'c', 1,   0,   'R', 0,  0,  0,  0, 4,  2,
                   3,   0, 'A', 'n', 'n', 1, 1,   1,   2,   2, 3, 1,   0,   'B', 0,   1,  0,  0,  0, 60, 2,
                   2,   0, 'h', 'i', 3,   0, 'y', 'o', '!', 1, 2, 1,   100, 20,  3,   40, 40, 1,  0, 0,  0});
  seeds.push_back({});
  return seeds;
}
