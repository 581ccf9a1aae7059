// The fonts of the earlier game's dialogs: a Windows font description (face name, size in
// half-points, character set, bold, italic) resolved to a `FontId` of an installed, checked face.
// The exact face is preferred, then a fixed chain of substitutes; the two raster faces use their
// bitmap files at their one native size. Every substitution comes with a sentence saying so.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <optional>
#include <string>
#include <string_view>

#include "zk/ui/text.h"

namespace zk::ui {

class FrontendFaceSlots;
struct BitmapFace;

inline constexpr std::size_t kMaxFrontendFontNameBytes = 128;
inline constexpr std::uint16_t kMaxFrontendFontHalfPoints = 1'024;
inline constexpr std::uint8_t kMsSansSerifBitmapFamily = 12;
inline constexpr std::uint8_t kSystemBitmapFamily = 13;

struct FrontendFontRequest {
  std::string name;
  std::uint16_t size = 0;  // half-points
  std::uint8_t charset = 0;
  bool bold = false;
  bool italic = false;
};

struct ResolvedFrontendFont {
  FontId font_id{};  // a front-end family, size in points
  std::string face_name;
  std::optional<std::string> substitution_note;
  bool italic = false;
  friend bool operator==(const ResolvedFrontendFont&, const ResolvedFrontendFont&) = default;
};

struct FrontendFontError {
  enum class Kind : std::uint8_t {
    InvalidName,
    UnsupportedFamily,
    UnsupportedCharset,
    AliasCharsetMismatch,
    UnsupportedSize,
    NoInstalledFace,
    InvalidMetrics,
  };
  Kind kind = Kind::InvalidName;
  std::string name{};         // UnsupportedFamily, AliasCharsetMismatch, NoInstalledFace: as requested
  std::uint8_t charset = 0;   // UnsupportedCharset; AliasCharsetMismatch: the one received
  std::uint8_t required = 0;  // AliasCharsetMismatch
  std::uint16_t size = 0;     // UnsupportedSize, half-points
  bool bold = false;          // NoInstalledFace
  bool italic = false;        // NoInstalledFace

  [[nodiscard]] std::string message() const;
  friend bool operator==(const FrontendFontError&, const FrontendFontError&) = default;
};

// The sentence of an error.
[[nodiscard]] std::string frontend_font_error_display(const FrontendFontError& error);

// Resolves over the process's installed faces; the slots form is for callers with their own folders.
[[nodiscard]] std::expected<ResolvedFrontendFont, FrontendFontError> resolve_frontend_font(
    const FrontendFontRequest& request);
[[nodiscard]] std::expected<ResolvedFrontendFont, FrontendFontError> resolve_frontend_font(
    const FrontendFontRequest& request, FrontendFaceSlots& slots);

// The bitmap face at a registry index: family "zk-frontend-bitmap/{index}/{0 or 1}" at the face's
// pixel height, named by the face name without its terminating NUL, with no note and upright.
[[nodiscard]] ResolvedFrontendFont build_bitmap_font_id(const BitmapFace& face, std::string_view face_name,
                                                        std::size_t index, bool embolden);

}  // namespace zk::ui
