// The CD order's operations, its record and the playlist of a match.
#include "zk/frontend_cd/cd_order.h"

#include <algorithm>
#include <string_view>
#include <utility>

#include <fmt/format.h>

#include "zk/base/bytes.h"
#include "zk/settings_file/user_folder.h"

namespace zk::frontend_cd {
namespace {

// Both builders refuse a higher count before they read a word, which keeps the loops over
// `words[i]` inside the fixed array of CD words.
constexpr std::uint8_t kMaxTitles = 9;
// These four numbers are the results of `battle_music_action`: 5 for a toggled check, 9 for a
// shuffle, 4 for a move or the default order, and 6 for a refusal or a failed save.
constexpr std::uint8_t kSoundToggle = 5;
constexpr std::uint8_t kSoundShuffle = 9;
constexpr std::uint8_t kSoundChange = 4;
constexpr std::uint8_t kSoundFailure = 6;

// Only the check bit changes, so any other high bits of the word survive: 2 becomes 0x80000002
// when checked, and back again when not.
std::uint32_t with_checked(std::uint32_t word, bool checked) {
  return checked ? (word | kCheckedBit) : (word & ~kCheckedBit);
}

// Swaps the selected row with its neighbour at `other`; the row that moves down (at `lower` before
// the swap) must name a title.
void move_selected(CdOrderDesk& desk, std::size_t other, std::size_t lower) {
  // The callers have already tested that there is an order, that a row is selected and that
  // `other` is a row of the list; nothing is tested again here.
  CdOrder& order = *desk.order;
  const std::size_t selected = *order.selected;
  // The test comes before the swap, so a refused move changes nothing but the status.
  const std::uint32_t index = order.rows[lower].word & kMoveMask;
  if (index >= desk.title_count) {
    desk.status = unsupported_word_text(order.rows[lower].word, kMoveMask);
    return;
  }
  std::swap(order.rows[selected], order.rows[other]);
  // The words stay in step with the rows, position by position.
  std::swap(order.words[selected], order.words[other]);
  // After the swap the row that moved down sits one place lower.
  order.rows[lower + 1].word = index;
  // The selection follows the title that was moved, so repeated moves carry the same title along.
  order.selected = other;
}

// Only the flags of the rows change here; the check bit enters the words when the order is
// shuffled or saved.
void check_every_row(CdOrder& order, bool checked) {
  for (CdOrderRow& row : order.rows) row.checked = checked;
}

// `save_cd_order` returns nothing and reports through the status alone, so these two sentences
// stand for success. A further success sentence would have to be added here, or it would count as
// a failure.
bool save_failed(const CdOrderDesk& desk) {
  return desk.status != kSaved && desk.status != kAppliesForRun;
}

// This replaces the order being edited and leaves `applied` as it is until a save. On an error the
// previous order stays, unlike in `load_cd_order`.
void select_default(CdOrderDesk& desk) {
  auto order = default_cd_order(desk.title_count);
  if (!order) {
    desk.status = order.error();
    return;
  }
  desk.order = std::move(*order);
  desk.status = std::string(kDefaultSelected);
}

}  // namespace

// The width of ten counts the 0x prefix, so the word 7 is printed as 0x00000007.
std::string unsupported_word_text(std::uint32_t word, std::uint32_t mask) {
  return fmt::format("Original CD word {:#010x} has an unsupported title index under mask{:#010x}.", word,
                     mask);
}

// The first `title_count` words become the rows and each must name a title: with 4 titles,
// 0x80000005 gives index 5 and the whole order is refused. Only the range is tested, so two words
// may name the same title.
std::expected<CdOrder, std::string> build_cd_order(std::span<const std::uint32_t, kCdOrderWords> words,
                                                   std::uint8_t title_count) {
  if (title_count > kMaxTitles) return std::unexpected(std::string(kTooManyTitles));
  CdOrder order;
  order.title_count = title_count;
  // Every word is kept, also those past the title count, because `save_cd_order` starts from them
  // and replaces only the ones that have a row.
  std::ranges::copy(words, order.words.begin());
  for (std::size_t i = 0; i < title_count; ++i) {
    const std::uint32_t index = words[i] & kTitleMask;
    if (index >= title_count) return std::unexpected(unsupported_word_text(words[i], kTitleMask));
    order.rows.push_back(CdOrderRow{index, (words[i] & kCheckedBit) != 0});
  }
  // With no titles the order is empty and nothing is selected, which the move functions take as
  // nothing to do.
  if (!order.rows.empty()) order.selected = 0;
  return order;
}

// A row holds the bare index and keeps its check in the flag, so three titles give the words 0, 1
// and 2, all checked. Zero titles are an error here, while `build_cd_order` accepts them.
std::expected<CdOrder, std::string> default_cd_order(std::uint8_t title_count) {
  if (title_count == 0) return std::unexpected(std::string(kImportTitlesFirst));
  if (title_count > kMaxTitles) return std::unexpected(std::string(kTooManyTitles));
  CdOrder order;
  order.title_count = title_count;
  for (std::uint8_t i = 0; i < title_count; ++i) order.rows.push_back(CdOrderRow{i, true});
  order.selected = 0;
  return order;
}

void load_cd_order(CdOrderDesk& desk) {
  // The old order goes first, so that every failure below leaves no order to edit or save.
  desk.order.reset();
  // `applied` stays untouched here, so a later load with titles can still use it.
  if (desk.title_count == 0) {
    desk.status = std::string(kTitlesUnavailable);
    return;
  }
  // A default filled in by an earlier load is not read back but built again, because the title
  // count may have changed since: after 9 titles, a reload with 4 must give 4 rows and not refuse
  // index 4 or higher.
  if (desk.applied && desk.applied_origin != CdOrderOrigin::Default) {
    auto order = build_cd_order(*desk.applied, desk.title_count);
    if (!order) {
      // The reason is a sentence of its own: its full stop is the one that ends it here.
      std::string_view reason = order.error();
      if (reason.ends_with('.')) reason.remove_suffix(1);
      desk.status = fmt::format("CD order not loaded: {}. Choose Default to replace it explicitly.", reason);
      return;
    }
    desk.order = std::move(*order);
    desk.status = std::string(desk.applied_origin == CdOrderOrigin::Record ? kSavedLoaded : kAppliesForRun);
    return;
  }
  auto order = default_cd_order(desk.title_count);
  if (!order) {
    desk.status = order.error();
    return;
  }
  std::array<std::uint32_t, kCdOrderWords> words{};
  // Positions past the titles stay zero and so unchecked: 4 titles give 0x80000000 to 0x80000003,
  // and the playlist skips the rest.
  for (std::size_t i = 0; i < order->rows.size(); ++i) words[i] = order->rows[i].word | kCheckedBit;
  desk.applied = words;
  // This origin is what makes the next load rebuild the order instead of calling it saved.
  desk.applied_origin = CdOrderOrigin::Default;
  desk.order = std::move(*order);
  desk.status = std::string(kEveryTrackPlays);
}

void cd_order_move_up(CdOrderDesk& desk) {
  if (!desk.order || !desk.order->selected || *desk.order->selected == 0) return;
  const std::size_t selected = *desk.order->selected;
  // The row above is the one that moves down, so it is both the neighbour and the row to be
  // tested.
  move_selected(desk, selected - 1, selected - 1);
}

void cd_order_move_down(CdOrderDesk& desk) {
  // Adding one to the selection, rather than taking one from the size, keeps the comparison right
  // for an empty list, where the unsigned size would wrap.
  if (!desk.order || !desk.order->selected || *desk.order->selected + 1 >= desk.order->rows.size()) return;
  const std::size_t selected = *desk.order->selected;
  // Here the selected row itself moves down, so it is the one that must name a title.
  move_selected(desk, selected + 1, selected);
}

// The shuffle works on copies and writes rows, words and seed back together at the end, so a
// refused word leaves all three as they were. The selection keeps its position and may then stand
// on another title.
void cd_order_shuffle(CdOrderDesk& desk) {
  if (!desk.order || desk.random == nullptr) return;
  CdOrder& order = *desk.order;
  const std::size_t n = order.rows.size();
  if (n == 0) return;
  std::array<std::uint32_t, kCdOrderWords> words = order.words;
  // The check goes into the word so that it travels with its title through the swaps.
  for (std::size_t i = 0; i < n; ++i) words[i] = with_checked(order.rows[i].word, order.rows[i].checked);
  std::uint32_t s = *desk.random;
  // Each round draws the first position one step after `s` and the second two steps after it, then
  // continues from there. Nine rows take 36 rounds and move the seed 72 steps; a single row still
  // moves it 8.
  for (std::size_t round = 0; round < 4 * n; ++round) {
    const std::size_t first = random_value(random_step(s)) % n;
    const std::uint32_t s2 = random_step(random_step(s));
    const std::size_t second = random_value(s2) % n;
    std::swap(words[first], words[second]);
    s = s2;
  }
  std::vector<CdOrderRow> rows;
  for (std::size_t i = 0; i < n; ++i) {
    const std::uint32_t index = words[i] & kShuffleMask;
    if (index >= n) {
      desk.status = unsupported_word_text(words[i], kShuffleMask);
      return;
    }
    // The word is split again into a bare index and a flag, the form the other operations expect
    // of a row.
    rows.push_back(CdOrderRow{index, (words[i] & kCheckedBit) != 0});
  }
  order.rows = std::move(rows);
  order.words = words;
  *desk.random = s;
}

void save_cd_order(CdOrderDesk& desk) {
  if (!desk.order) {
    desk.status = std::string(kChooseOrderFirst);
    return;
  }
  // Starting from the kept words carries those without a row into the record unchanged.
  std::array<std::uint32_t, kCdOrderWords> words = desk.order->words;
  for (std::size_t i = 0; i < desk.order->rows.size(); ++i) {
    const CdOrderRow& row = desk.order->rows[i];
    // A checked row keeps its other bits, while an unchecked one is cut to the title index: row
    // word 1 unchecked is saved as 1, row word 2 checked as 0x80000002.
    words[i] = row.checked ? (row.word | kCheckedBit) : (row.word & kTitleMask);
  }
  // Without storage the order takes effect at once, and its origin lets a reload say that it holds
  // for this run and is not saved.
  if (!desk.storage) {
    desk.applied = words;
    desk.applied_origin = CdOrderOrigin::ThisRun;
    desk.status = std::string(kAppliesForRun);
    return;
  }
  // The folder is resolved against the protected folders before anything is written, and a refusal
  // leaves the applied words unchanged.
  if (auto allowed =
          settings_file::resolve_user_settings_path(desk.protected_folders, desk.storage->directory);
      !allowed) {
    desk.status = allowed.error().message();
    return;
  }
  const std::array<std::uint8_t, kCdOrderRecordBytes> bytes = encode_cd_order(words);
  if (auto written = settings_file::write_settings_atomically(*desk.storage, bytes); !written) {
    desk.status = written.error().message();
    return;
  }
  // The words are applied only after the write has succeeded, so a failed save leaves the earlier
  // order in force and the origin Record keeps matching the file.
  desk.applied = words;
  desk.applied_origin = CdOrderOrigin::Record;
  desk.status = std::string(kSaved);
}

// Moves, checks, shuffle and default change only the order being edited; action 6 must follow to
// apply it. `battle_music_action` differs in saving after each change.
void cd_order_action(CdOrderDesk& desk, std::uint8_t action) {
  // Actions 2 and 3 dereference the order without a test of their own and rely on this one.
  if (action <= 3 && !desk.order) {
    desk.status = std::string(kChooseOrderFirst);
    return;
  }
  switch (action) {
    case 0:
      cd_order_move_up(desk);
      return;
    case 1:
      cd_order_move_down(desk);
      return;
    case 2:
      check_every_row(*desk.order, true);
      return;
    case 3:
      check_every_row(*desk.order, false);
      return;
    case 4:
      if (!desk.order) {
        desk.status = std::string(kChooseShuffleFirst);
        return;
      }
      cd_order_shuffle(desk);
      return;
    case 5:
      select_default(desk);
      return;
    case 6:
      save_cd_order(desk);
      return;
    // Any number above 6 loads the applied order again and drops unsaved edits.
    default:
      load_cd_order(desk);
      return;
  }
}

// Each accepted change is saved at once, and the result is the number of the sound. If the save
// fails, the edit stays in the list but `applied` keeps its earlier words.
std::uint8_t battle_music_action(CdOrderDesk& desk, std::uint8_t action, std::size_t row) {
  auto fail = [&](std::string_view sentence) {
    desk.status = std::string(sentence);
    return kSoundFailure;
  };
  if (action == 3 && !desk.order) return fail(kChooseShuffleFirst);
  if (action <= 2 && !desk.order) return fail(kChooseBattleMusic);
  std::uint8_t sound = kSoundChange;
  switch (action) {
    case 0:
      if (row >= desk.order->rows.size()) return fail(kTrackNotInList);
      desk.order->rows[row].checked = !desk.order->rows[row].checked;
      sound = kSoundToggle;
      break;
    case 1:
    case 2: {
      if (row >= desk.order->rows.size()) return fail(kSelectionOutside);
      desk.order->selected = row;
      // A refused move shows only as a sentence in the status, so an old sentence left here would
      // be taken for a refusal. A move at the end of the list writes none and goes on to the save.
      desk.status.clear();
      if (action == 1) {
        cd_order_move_up(desk);
      } else {
        cd_order_move_down(desk);
      }
      if (!desk.status.empty()) return kSoundFailure;
      break;
    }
    case 3:
      // The status is cleared for the same reason as for a move: the shuffle returns nothing.
      desk.status.clear();
      cd_order_shuffle(desk);
      if (!desk.status.empty()) return kSoundFailure;
      sound = kSoundShuffle;
      break;
    // This needs no earlier order, so it also works after a load that failed.
    case 4: {
      auto order = default_cd_order(desk.title_count);
      if (!order) return fail(order.error());
      desk.order = std::move(*order);
      break;
    }
    default:
      return kSoundFailure;
  }
  save_cd_order(desk);
  return save_failed(desk) ? kSoundFailure : sound;
}

std::vector<std::uint8_t> cd_order_playlist(std::span<const std::uint32_t, kCdOrderWords> words,
                                            std::uint32_t& seed) {
  std::vector<std::uint8_t> tracks;
  // Words past `kPlaylistWords` are not looked at, even when checked.
  for (std::size_t i = 0; i < kPlaylistWords; ++i) {
    if ((words[i] & kCheckedBit) != 0)
      tracks.push_back(static_cast<std::uint8_t>((words[i] & kTitleMask) + kFirstTitleTrack));
  }
  // With nothing checked the seed stays as it is, and the remainder by `n` below never divides by
  // zero.
  if (tracks.empty()) return tracks;
  const std::size_t n = tracks.size();
  std::uint32_t s = seed;
  // There is one round for each track, against four for each row in `cd_order_shuffle`, and each
  // moves the seed two steps. A single track therefore still advances it by two.
  for (std::size_t round = 0; round < n; ++round) {
    const std::size_t first = random_value(random_step(s)) % n;
    s = random_step(random_step(s));
    const std::size_t second = random_value(s) % n;
    if (first != second) std::swap(tracks[first], tracks[second]);
  }
  seed = s;
  return tracks;
}

// The record is seven bytes of magic, one of version, then the words with the low byte first:
// 0x80000002 is stored as 02 00 00 80.
std::array<std::uint8_t, kCdOrderRecordBytes> encode_cd_order(
    std::span<const std::uint32_t, kCdOrderWords> words) {
  base::ByteWriter out(kCdOrderRecordBytes);
  out.text(std::string_view(kCdOrderMagic.data(), kCdOrderMagic.size())).u8(kCdOrderVersion);
  for (const std::uint32_t word : words) out.u32_le(word);
  std::array<std::uint8_t, kCdOrderRecordBytes> bytes{};
  // The copy is bounded by its source alone, so header and words together must come to exactly
  // `kCdOrderRecordBytes`.
  std::ranges::copy(out.bytes(), bytes.begin());
  return bytes;
}

std::expected<std::array<std::uint32_t, kCdOrderWords>, std::string> decode_cd_order(
    std::span<const std::uint8_t> bytes) {
  // The length is tested first, since the later conditions read the first eight bytes. Title
  // indices are not checked here; `build_cd_order` does that once the title count is known.
  if (bytes.size() != kCdOrderRecordBytes || !std::ranges::equal(bytes.first(7), kCdOrderMagic) ||
      bytes[7] != kCdOrderVersion) {
    return std::unexpected(std::string(kUnsupportedRecord));
  }
  std::array<std::uint32_t, kCdOrderWords> words{};
  for (std::size_t i = 0; i < kCdOrderWords; ++i) {
    // The words start after the eight header bytes, so word 1 lies at bytes 12 to 15.
    const std::size_t at = 8 + 4 * i;
    // Each byte is widened before its shift, so that a top byte such as 0x80 does not shift into
    // the sign bit of an int.
    words[i] = static_cast<std::uint32_t>(bytes[at]) | (static_cast<std::uint32_t>(bytes[at + 1]) << 8) |
               (static_cast<std::uint32_t>(bytes[at + 2]) << 16) |
               (static_cast<std::uint32_t>(bytes[at + 3]) << 24);
  }
  return words;
}

}  // namespace zk::frontend_cd
