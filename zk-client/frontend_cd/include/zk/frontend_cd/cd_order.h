// The CD order: which of the original CD's music titles play in battles, and in which order. The
// player edits it as at most nine rows, each with its checked flag; applying it keeps it for the run
// and saves it in "cd-order-v1.bin". At the start of a match the checked rows become a shuffled
// playlist of CD track numbers. The shuffles draw from the desktop's frontend random state.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "zk/settings_file/record_storage.h"

namespace zk::frontend_cd {

inline constexpr std::size_t kCdOrderWords = 9;
inline constexpr std::size_t kCdOrderRecordBytes = 44;
inline constexpr std::uint32_t kCheckedBit = 0x8000'0000U;
inline constexpr std::uint32_t kTitleMask = 0xFF;
inline constexpr std::uint32_t kMoveMask = 0x3FFF'FFFF;
inline constexpr std::uint32_t kShuffleMask = 0x07FF'FFFF;
// The CD's track number of title 0; the titles follow in order.
inline constexpr std::uint8_t kFirstTitleTrack = 3;
// Only the first eight words ever contribute to a match's playlist.
inline constexpr std::size_t kPlaylistWords = 8;
inline constexpr std::array<char, 7> kCdOrderMagic = {'Z', 'K', 'C', 'D', 'O', 'R', 'D'};
inline constexpr std::uint8_t kCdOrderVersion = 1;
inline constexpr settings_file::RecordKind kCdOrderRecord{"cd-order-v1.bin", "ZKCDORD", "CD order", "record",
                                                          kCdOrderRecordBytes};

inline constexpr std::string_view kTooManyTitles = "Original CD editor supports at most nine active titles.";
inline constexpr std::string_view kImportTitlesFirst = "Import original CD titles first.";
inline constexpr std::string_view kDefaultSelected = "Default CD order selected. Apply to retain it.";
inline constexpr std::string_view kTitlesUnavailable =
    "Original CD titles are unavailable in this data import.";
inline constexpr std::string_view kSavedLoaded = "Saved CD order loaded.";
inline constexpr std::string_view kEveryTrackPlays = "Battles play every track until you choose your own.";
inline constexpr std::string_view kChooseOrderFirst = "Choose Default or load a saved CD order first.";
inline constexpr std::string_view kChooseShuffleFirst = "Choose a CD order first.";
inline constexpr std::string_view kAppliesForRun =
    "CD order applies for this run; user storage is unavailable.";
inline constexpr std::string_view kSaved = "CD order saved.";
inline constexpr std::string_view kChooseBattleMusic = "Choose the music for battles first.";
inline constexpr std::string_view kTrackNotInList = "That track is not in the list.";
inline constexpr std::string_view kSelectionOutside =
    "Original CD selection is outside the active title rows.";
inline constexpr std::string_view kUnsupportedRecord =
    "CD preferences have an unsupported version or length.";

struct CdOrderRow {
  std::uint32_t word = 0;
  bool checked = false;
  friend bool operator==(const CdOrderRow&, const CdOrderRow&) = default;
};

// The order being edited; an absent optional around it means no order has been chosen yet.
struct CdOrder {
  std::vector<CdOrderRow> rows;
  std::array<std::uint32_t, kCdOrderWords> words{};
  std::uint8_t title_count = 0;
  std::optional<std::size_t> selected;
};

// The frontend random step and its reading.
[[nodiscard]] constexpr std::uint32_t random_step(std::uint32_t s) noexcept {
  return s * 214'013U + 2'531'011U;
}
[[nodiscard]] constexpr std::uint32_t random_value(std::uint32_t s) noexcept {
  return (s >> 16) & 0x7FFF;
}

// The sentence for a word whose index is not a title under `mask`.
[[nodiscard]] std::string unsupported_word_text(std::uint32_t word, std::uint32_t mask);

[[nodiscard]] std::expected<CdOrder, std::string> build_cd_order(
    std::span<const std::uint32_t, kCdOrderWords> words, std::uint8_t title_count);
[[nodiscard]] std::expected<CdOrder, std::string> default_cd_order(std::uint8_t title_count);

// Where the applied words came from: the user's record (read from it or written to it), an order
// applied for this run only because it could not be saved, or the default order filled in while no
// record exists. Only the first is reported as a saved order, and the default is built again for the
// titles of every reload, so a later import with fewer titles still plays every track.
enum class CdOrderOrigin : std::uint8_t { Record, ThisRun, Default };

// What the desktop keeps of the CD order: the order being edited, the applied words and where they
// are saved. Every operation returns its status sentence, if any.
struct CdOrderDesk {
  std::optional<CdOrder> order;
  std::optional<std::array<std::uint32_t, kCdOrderWords>> applied;
  CdOrderOrigin applied_origin = CdOrderOrigin::Record;
  std::uint8_t title_count = 0;
  std::optional<settings_file::RecordStorage> storage;
  // The opened game-data folder, which the record is never written into.
  std::vector<std::string> protected_folders;
  std::uint32_t* random = nullptr;  // the desktop's frontend random state
  std::string status;
};

void load_cd_order(CdOrderDesk& desk);
void cd_order_move_up(CdOrderDesk& desk);
void cd_order_move_down(CdOrderDesk& desk);
void cd_order_shuffle(CdOrderDesk& desk);
void save_cd_order(CdOrderDesk& desk);
void cd_order_action(CdOrderDesk& desk, std::uint8_t action);
// The modern menu's variant on row `row`; the menu sound it asks for afterwards (5 toggle, 9 shuffle,
// 4 other successes, 6 failure).
[[nodiscard]] std::uint8_t battle_music_action(CdOrderDesk& desk, std::uint8_t action, std::size_t row);

// The CD track numbers of a match's playlist from the applied words, shuffled with `seed`.
[[nodiscard]] std::vector<std::uint8_t> cd_order_playlist(std::span<const std::uint32_t, kCdOrderWords> words,
                                                          std::uint32_t& seed);

[[nodiscard]] std::array<std::uint8_t, kCdOrderRecordBytes> encode_cd_order(
    std::span<const std::uint32_t, kCdOrderWords> words);
[[nodiscard]] std::expected<std::array<std::uint32_t, kCdOrderWords>, std::string> decode_cd_order(
    std::span<const std::uint8_t> bytes);

}  // namespace zk::frontend_cd
