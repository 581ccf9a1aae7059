// The earlier game's sound-bank tool as the original-style bank editor reads it: the executable
// "Data/Wav/Voxwright.exe" of the game data, read whole within 4 MiB with the folder's inspection on
// the data worker and never run, gives the
// captions of a chosen text language, the hint texts (that language, else English (United Kingdom)),
// the background bitmap 130 decoded to RGBA, and the dialog templates 100, 102, 131, 144 and 30721.
// Every failure gives the unavailable state, without a message: the pages then use their built-in
// captions and rectangles. A missing optional piece (a language, the background, one dialog) is not
// a failure.
#pragma once

#include <array>
#include <cstdint>
#include <map>
#include <memory>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/data_detection/bank_tool_file.h"
#include "zk/frontend_menu/menu_resources.h"
#include "zk/ui/texture.h"

namespace zk::assets {
struct AssetStore;
}  // namespace zk::assets

namespace zk::bank_frontend {

using data_detection::kBankToolPath;
using data_detection::kMaxBankToolBytes;
inline constexpr std::size_t kMaxBankToolDialogBytes = 8'192;
inline constexpr std::uint32_t kMaxBankToolBackgroundSide = 1'024;
inline constexpr std::uint16_t kBankToolBackgroundBitmap = 130;
// The hint texts' language when no text language is chosen: English (United Kingdom).
inline constexpr std::uint16_t kBankToolHintLanguage = 2057;
// The neutral language of the dialogs, and English (United States), where only dialog 30721 is looked
// for as well.
inline constexpr std::uint16_t kBankToolNeutralLanguage = 1024;
inline constexpr std::uint16_t kBankToolUsEnglish = 1033;
inline constexpr std::uint16_t kBankToolUsEnglishDialog = 30721;
inline constexpr std::array<std::uint16_t, 5> kBankToolDialogs{100, 102, 131, 144, 30721};

// The front end's text language: none, or a chosen LANGID.
struct BankToolLanguage {
  bool chosen = false;
  std::uint16_t language = 0;
  friend bool operator==(const BankToolLanguage&, const BankToolLanguage&) = default;
};

// The decoded background: width × height RGBA pixels, rows from the top, each side 1 to 1024.
struct BankToolBackground {
  std::uint32_t width = 0;
  std::uint32_t height = 0;
  std::vector<std::uint8_t> rgba;
  friend bool operator==(const BankToolBackground&, const BankToolBackground&) = default;
};

struct BankToolResources {
  // The chosen language's strings; absent without a chosen language the tool has.
  std::optional<frontend_menu::OriginalStringTable> captions;
  // The chosen language's strings when the tool has them, else English (United Kingdom)'s.
  std::optional<frontend_menu::OriginalStringTable> hint_texts;
  std::optional<BankToolBackground> background;
  std::map<std::uint16_t, frontend_menu::DialogTemplate> dialogs;
};

// What the window keeps: the resources (absent: unavailable, the built-in layout) and the key they
// were read for, the opened game data compared by identity (the handle is held, so another store
// can never take its place) and the text language. A load that found the tool unavailable is kept as
// well and is not repeated until the key changes.
struct BankToolCache {
  std::optional<BankToolResources> resources;
  std::shared_ptr<const assets::AssetStore> game_data;
  BankToolLanguage language;
  // The background registered as the UI texture "original-bank-background" with repeating wrap, so
  // that a page tiles it one texture pixel per point; none without the background.
  std::optional<ui::TextureHandle> background_texture;
};

inline constexpr std::string_view kBankBackgroundTexture = "original-bank-background";
inline constexpr std::uint8_t kRepeatingWrap = 1;

// Registers the cache's background as its texture (nothing without one).
void register_bank_tool_background(BankToolCache& cache, const ui::UiContext& context);

// A caption without the tool's accelerator marks: "&&" gives "&", "&" before another character gives
// that character, a lone "&" at the end is dropped.
[[nodiscard]] std::string strip_accelerator_marks(std::string_view text);

// The little-endian 32-bit word at `offset`; none when fewer than 4 bytes remain there.
[[nodiscard]] std::optional<std::uint32_t> read_tool_u32(base::Bytes bytes, std::size_t offset);

// Bitmap 130 as the tool stores it (a DIB without a file header): a 40-byte header with one plane,
// 4 or 8 bits per pixel and no compression, each side 1 to 1024, colours used at most 2^bits (0 means
// 2^bits), the palette and then the rows, every size computed before anything is taken and checked
// against the resource's bytes. None for anything else.
[[nodiscard]] std::optional<BankToolBackground> decode_bank_tool_background(base::Bytes dib);

// The resources of an executable's bytes (at most 4 MiB); none when the tool is unavailable.
[[nodiscard]] std::optional<BankToolResources> read_bank_tool_resources(base::Bytes executable,
                                                                        BankToolLanguage language);

// The cache for this game data and language: the resources of the tool's bytes the folder's inspection
// read, or the unavailable state without game data or without those bytes. Only parsing happens
// here; the file was read on the data worker.
[[nodiscard]] BankToolCache load_bank_tool_resources(std::shared_ptr<const assets::AssetStore> store,
                                                     const data_detection::BankToolBytes& tool,
                                                     BankToolLanguage language);

// Whether the cache was read for this game data and language (the LANGID counts only when both
// have one chosen).
[[nodiscard]] bool bank_tool_cache_current(const BankToolCache& cache, const assets::AssetStore* store,
                                           BankToolLanguage language);

}  // namespace zk::bank_frontend
