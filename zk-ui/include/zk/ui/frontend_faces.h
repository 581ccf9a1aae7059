// The named front-end faces: the outline faces of twelve known families in four styles each, read
// from the Windows font folder and checked against their family name, weight and style flags before
// they are handed out, with the byte-to-glyph table of the Symbol family. Also the folder the
// Windows fonts are found in, and the once-only slots that hold every face and both bitmap faces.
#pragma once

#include <array>
#include <atomic>
#include <cstddef>
#include <cstdint>
#include <filesystem>
#include <memory>
#include <mutex>
#include <optional>
#include <span>
#include <string_view>
#include <vector>

#include "zk/ui/font.h"
#include "zk/ui/font_discovery.h"

namespace zk::ui {

struct BitmapFaceSpec;

inline constexpr std::uint8_t kFrontendFamilyCount = 12;
inline constexpr std::uint8_t kFaceStyleCount = 4;  // bit 0 bold, bit 1 italic
inline constexpr std::size_t kFrontendFaceSlots = std::size_t{kFrontendFamilyCount} * kFaceStyleCount;
inline constexpr std::uint8_t kSymbolFrontendFamily = 5;
// All face files held by the front-end slots together, in bytes.
inline constexpr std::uint64_t kFrontendFaceBudgetBytes = 67'108'864;

// The family name a face file must carry ("Times New Roman"); family below kFrontendFamilyCount.
[[nodiscard]] std::string_view frontend_family_name(std::uint8_t family);
// The file of a family in a style, or none when the family has no file for it.
[[nodiscard]] std::optional<std::string_view> frontend_face_file(std::uint8_t family, std::uint8_t style);

// Entry b is the glyph of byte b in a Symbol face (through its U+F000 + b mapping).
using SymbolGlyphMap = std::array<std::uint16_t, 256>;

struct FrontendFace {
  std::shared_ptr<const OutlineFace> face;
  std::optional<SymbolGlyphMap> symbol_map;  // only for the Symbol family, and only with a face
};

// The bytes of the first table with the tag, when the data is a single TrueType/OpenType font (not a
// collection) with 1 to 256 tables and the table lies wholly within the data.
[[nodiscard]] std::optional<std::span<const std::uint8_t>> find_sfnt_table(std::span<const std::uint8_t> font,
                                                                           std::string_view tag);

// Whether the font's "name" table names the family (name ids 1 and 16, ASCII after decoding,
// compared without blanks and ASCII case).
[[nodiscard]] bool font_names_family(std::span<const std::uint8_t> font, std::string_view family_name);
// The glyph of every byte in the font's (3, 0) format-4 character map; none when it has no such
// map, a read would leave the subtable, or every entry is 0.
[[nodiscard]] std::optional<SymbolGlyphMap> symbol_glyph_map(std::span<const std::uint8_t> font);

// Checks the bytes of a face file against its family and style (name, weight, bold and italic
// flags), builds the Symbol map and parses the face; an empty result when any check refuses.
[[nodiscard]] FrontendFace frontend_face_from_bytes(std::vector<std::uint8_t> bytes, std::uint8_t family,
                                                    std::uint8_t style);

// A byte count that several loads share and none may push past its limit; additions are
// compare-and-exchange, so concurrent loads cannot exceed it together.
class FaceByteBudget {
 public:
  explicit FaceByteBudget(std::uint64_t limit) : limit_(limit) {}
  [[nodiscard]] bool reserve(std::uint64_t bytes);
  void release(std::uint64_t bytes);
  [[nodiscard]] std::uint64_t used() const { return used_.load(); }

 private:
  std::uint64_t limit_;
  std::atomic<std::uint64_t> used_{0};
};

// Reads a face file (a regular, non-empty file of at most kMaxFontFileBytes whose size fits the
// budget) and checks it as frontend_face_from_bytes does; the reservation stays with an accepted face
// and is given back on every refusal.
[[nodiscard]] FrontendFace load_frontend_face_file(const std::filesystem::path& path, std::uint8_t family,
                                                   std::uint8_t style, FaceByteBudget& budget);

// The folders the Windows font files are looked for in. Where "C:/Windows/Fonts" is a real folder
// (Windows) that is WINDIR joined with "Fonts", or "C:/Windows/Fonts" when WINDIR is unset. Elsewhere
// there is no Windows font folder: an absolute WINDIR's "Fonts" comes first (a Wine prefix, say),
// then the system's font folders: HOME's ".local/share/fonts" and ".fonts", "/usr/local/share/fonts"
// and "/usr/share/fonts". A relative or empty variable never names a folder, since it would be read
// against the working folder.
[[nodiscard]] std::vector<std::filesystem::path> windows_font_roots(EnvironmentLookup lookup);
[[nodiscard]] std::vector<std::filesystem::path> windows_font_roots();

// Every file the front-end faces and bitmap faces may be read from, found once in the roots by the
// bounded walk of the system discovery (lower-cased names, the first found wins), and the 48 face
// slots and two bitmap slots, each filled once on first request and kept. Safe to share between
// threads; each slot has its own once-only initialiser.
class FrontendFaceSlots {
 public:
  explicit FrontendFaceSlots(std::vector<std::filesystem::path> roots,
                             std::uint64_t budget_bytes = kFrontendFaceBudgetBytes);
  FrontendFaceSlots(const FrontendFaceSlots&) = delete;
  FrontendFaceSlots& operator=(const FrontendFaceSlots&) = delete;
  ~FrontendFaceSlots();

  // family below kFrontendFamilyCount, style below kFaceStyleCount.
  [[nodiscard]] const FrontendFace& face(std::uint8_t family, std::uint8_t style);
  // The registry index of the described bitmap face (one of the two known faces), or none.
  [[nodiscard]] std::optional<std::size_t> bitmap_face(const BitmapFaceSpec& spec);
  // The path of a face or bitmap font file by its name, ignoring ASCII case.
  [[nodiscard]] std::optional<std::filesystem::path> find_file(std::string_view file_name);
  [[nodiscard]] std::uint64_t budget_used() const { return budget_.used(); }

 private:
  struct Slot {
    std::once_flag once;
    FrontendFace face;
  };
  struct BitmapSlot {
    std::once_flag once;
    std::optional<std::size_t> index;
  };
  std::vector<std::filesystem::path> roots_;
  std::once_flag index_once_;
  std::vector<FoundFontFile> files_;
  FaceByteBudget budget_;
  std::array<Slot, kFrontendFaceSlots> slots_;
  std::array<BitmapSlot, 2> bitmap_slots_;
};

// The process's slots over windows_font_roots(), made on first use.
[[nodiscard]] FrontendFaceSlots& installed_frontend_faces();
// The process's face of a family in a style (an empty face when the file is missing or refused).
[[nodiscard]] const FrontendFace& load_frontend_face(std::uint8_t family, std::uint8_t style);

}  // namespace zk::ui
