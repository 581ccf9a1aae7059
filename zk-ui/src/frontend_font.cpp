/*
 * Turns a request for a named font into a FontId plus the name of the face really used, or into a
 * typed error. Size, charset and name are checked in that order; the name is then matched to a
 * family number, an installed bitmap face is tried for a few exact requests, and otherwise the
 * family's substitution chain is walked until an outline slot holds a face. The result is packed
 * into a "zk-frontend/family/style/charset" string that parse_frontend_family reads back, so the
 * numbers here must stay in step with that parser and with the row order of the face table.
 */
#include "zk/ui/frontend_font.h"

#include <algorithm>
#include <array>
#include <cmath>
#include <span>
#include <utility>

#include <fmt/format.h>

#include "zk/ui/bitmap_font.h"
#include "zk/ui/bitmap_font_file.h"
#include "zk/ui/frontend_faces.h"

#include "zk/base/ascii.h"

namespace zk::ui {

namespace {

// A charset outside this list is refused before the name is looked at.
constexpr std::array<std::uint8_t, 7> kCharsets{0, 2, 161, 162, 186, 204, 238};
constexpr std::uint8_t kSymbolCharsetCode = 2;
constexpr std::uint8_t kMicrosoftSansSerif = 0;
constexpr std::uint8_t kTahoma = 1;
constexpr std::uint8_t kArial = 2;
constexpr std::uint8_t kTimesNewRoman = 3;
constexpr std::uint8_t kCourierNew = 4;
constexpr std::uint8_t kSymbol = 5;
constexpr std::uint8_t kLiberationSans = 6;
constexpr std::uint8_t kLiberationSerif = 7;
constexpr std::uint8_t kLiberationMono = 8;
constexpr std::uint8_t kDejaVuSans = 9;
constexpr std::uint8_t kDejaVuSerif = 10;
constexpr std::uint8_t kDejaVuSansMono = 11;

struct FamilyEntry {
  std::string_view normalised;
  std::uint8_t family;
};
// Keys must be lower case without spaces, since they are compared with the output of
// normalised_request_name. The last two are bitmap families: their numbers steer bitmap_resolution
// and the choice of chain, and the chain's members are what reach the outline slots.
constexpr std::array<FamilyEntry, 14> kFamilyTable{{
    {"microsoftsansserif", kMicrosoftSansSerif},
    {"tahoma", kTahoma},
    {"arial", kArial},
    {"timesnewroman", kTimesNewRoman},
    {"couriernew", kCourierNew},
    {"symbol", kSymbol},
    {"liberationsans", kLiberationSans},
    {"liberationserif", kLiberationSerif},
    {"liberationmono", kLiberationMono},
    {"dejavusans", kDejaVuSans},
    {"dejavuserif", kDejaVuSerif},
    {"dejavusansmono", kDejaVuSansMono},
    {"mssansserif", kMsSansSerifBitmapFamily},
    {"system", kSystemBitmapFamily},
}};

struct AliasEntry {
  std::string_view normalised;
  std::uint8_t charset;
};
// All of these mean Tahoma, but each is accepted only with its own charset.
constexpr std::array<AliasEntry, 5> kTahomaAliases{{
    {"tahomace", 238},
    {"tahomacyr", 204},
    {"tahomatur", 162},
    {"tahomagreek", 161},
    {"tahomabaltic", 186},
}};

// Lists the outline families to try, best first. The arrays are static, so the returned span stays
// valid after the call.
std::span<const std::uint8_t> substitution_chain(std::uint8_t family) {
  static constexpr std::array<std::uint8_t, 5> kSansSerif{kMicrosoftSansSerif, kTahoma, kLiberationSans,
                                                          kArial, kDejaVuSans};
  static constexpr std::array<std::uint8_t, 5> kTahomaChain{kTahoma, kMicrosoftSansSerif, kLiberationSans,
                                                            kArial, kDejaVuSans};
  static constexpr std::array<std::uint8_t, 3> kArialChain{kArial, kLiberationSans, kDejaVuSans};
  static constexpr std::array<std::uint8_t, 3> kTimesChain{kTimesNewRoman, kLiberationSerif, kDejaVuSerif};
  static constexpr std::array<std::uint8_t, 3> kCourierChain{kCourierNew, kLiberationMono, kDejaVuSansMono};
  static constexpr std::array<std::uint8_t, 2> kSymbolChain{kSymbol, kDejaVuSans};
  static constexpr std::array<std::uint8_t, 2> kLiberationSansChain{kLiberationSans, kDejaVuSans};
  static constexpr std::array<std::uint8_t, 2> kLiberationSerifChain{kLiberationSerif, kDejaVuSerif};
  static constexpr std::array<std::uint8_t, 2> kLiberationMonoChain{kLiberationMono, kDejaVuSansMono};
  static constexpr std::array<std::uint8_t, 3> kDejaVu{kDejaVuSans, kDejaVuSerif, kDejaVuSansMono};
  switch (family) {
    case kTahoma:
      return kTahomaChain;
    case kArial:
      return kArialChain;
    case kTimesNewRoman:
      return kTimesChain;
    case kCourierNew:
      return kCourierChain;
    case kSymbol:
      return kSymbolChain;
    case kLiberationSans:
      return kLiberationSansChain;
    case kLiberationSerif:
      return kLiberationSerifChain;
    case kLiberationMono:
      return kLiberationMonoChain;
    case kDejaVuSans:
    case kDejaVuSerif:
    case kDejaVuSansMono:
      // A DejaVu family has no substitute, so its chain is itself alone: kDejaVuSerif is 10 - 9 =
      // 1, the second element. This needs the three numbers to stay consecutive and in the array's
      // order.
      return std::span<const std::uint8_t>(kDejaVu).subspan(family - kDejaVuSans, 1);
    default:  // Microsoft Sans Serif and both bitmap families
      return kSansSerif;
  }
}

// Indexed by the style number, where bold adds 1 and italic adds 2.
constexpr std::array<std::string_view, 4> kStyleNames{"regular", "bold", "italic", "bold italic"};

bool valid_name(std::string_view name) {
  // A name made only of blanks is refused, but the length limit counts the untrimmed name.
  if (base::trim_ascii_space(name).empty() || name.size() > kMaxFrontendFontNameBytes) return false;
  for (const char c : name) {
    // The cast makes bytes from 0x80 up compare as large values even where char is signed.
    const auto b = static_cast<unsigned char>(c);
    if (b >= 0x80 || b < 0x20 || b == 0x7F) return false;
  }
  return true;
}

std::string normalised_request_name(std::string_view name) {
  std::string out;
  for (const char c : name) {
    // Only the space needs dropping, since valid_name has already refused tabs and other controls.
    if (c == ' ') continue;
    out += base::ascii_lower(c);
  }
  return out;
}

// Aliases are looked up first, and the first name that matches settles the outcome: with the wrong
// charset the request fails instead of trying further entries.
std::expected<std::uint8_t, FrontendFontError> requested_family(const FrontendFontRequest& request) {
  const std::string key = normalised_request_name(request.name);
  for (const AliasEntry& alias : kTahomaAliases) {
    if (alias.normalised != key) continue;
    if (alias.charset == request.charset) return kTahoma;
    return std::unexpected(FrontendFontError{.kind = FrontendFontError::Kind::AliasCharsetMismatch,
                                             .name = request.name,
                                             .charset = request.charset,
                                             .required = alias.charset});
  }
  for (const FamilyEntry& entry : kFamilyTable) {
    if (entry.normalised != key) continue;
    // Symbol needs charset 2, and the other families take any accepted charset except 2. The 0
    // reported for them is therefore only one of the values that would do: Arial with 204 passes,
    // while Arial with 2 fails with required 0.
    const std::uint8_t required = entry.family == kSymbol ? kSymbolCharsetCode : 0;
    const bool matches = entry.family == kSymbol ? request.charset == kSymbolCharsetCode
                                                 : request.charset != kSymbolCharsetCode;
    if (matches) return entry.family;
    return std::unexpected(FrontendFontError{.kind = FrontendFontError::Kind::AliasCharsetMismatch,
                                             .name = request.name,
                                             .charset = request.charset,
                                             .required = required});
  }
  return std::unexpected(
      FrontendFontError{.kind = FrontendFontError::Kind::UnsupportedFamily, .name = request.name});
}

// The checked bitmap face of a native raster request, when its file is installed.
std::optional<ResolvedFrontendFont> bitmap_resolution(const FrontendFontRequest& request, std::uint8_t family,
                                                      FrontendFaceSlots& slots) {
  const BitmapFaceSpec* spec = nullptr;
  bool embolden = false;
  // Raster faces have one fixed size, so only the exact request qualifies: MS Sans Serif at 16
  // half-points, with bold made by emboldening, or System at 20 half-points, which must be asked
  // for as bold and is not emboldened. Anything else goes on to the outlines.
  if (family == kMsSansSerifBitmapFamily && request.size == 16 && request.charset == 0 && !request.italic) {
    spec = &kMsSansSerifBitmapSpec;
    embolden = request.bold;
  } else if (family == kSystemBitmapFamily && request.size == 20 && request.charset == 0 && request.bold &&
             !request.italic) {
    spec = &kSystemBitmapSpec;
  }
  if (spec == nullptr) return std::nullopt;
  const std::optional<std::size_t> index = slots.bitmap_face(*spec);
  if (!index) return std::nullopt;
  std::shared_ptr<const BitmapFace> face;
  {
    const BitmapRegistryGuard guard = lock_bitmap_face_registry();
    if (*index >= guard.registry.faces.size()) return std::nullopt;
    // The registry lock is held just long enough to take this shared pointer, which keeps the face
    // alive after the guard is gone.
    face = guard.registry.faces[*index];
  }
  std::string_view name = spec->face_name;
  // A face name may end in a NUL byte, which must not reach the name handed to the caller.
  if (name.ends_with('\0')) name.remove_suffix(1);
  return build_bitmap_font_id(*face, name, *index, embolden);
}

std::optional<std::string> substitution_note(const FrontendFontRequest& request, std::uint8_t family,
                                             std::uint8_t used, std::uint8_t style) {
  const std::string_view style_name = kStyleNames[style];
  const std::string_view used_name = frontend_family_name(used);
  const bool bitmap = family == kMsSansSerifBitmapFamily || family == kSystemBitmapFamily;
  // A bitmap family counts Microsoft Sans Serif as its expected outline, yet still gets a note,
  // because an outline was used in place of the raster face. An outline family served by its own
  // face gets none.
  const std::uint8_t expected = bitmap ? kMicrosoftSansSerif : family;
  if (used == expected) {
    if (family == kMsSansSerifBitmapFamily) {
      return std::string(
          "MS Sans Serif is a bitmap family; using checked Microsoft Sans Serif outline. Original control "
          "metrics remain unverified.");
    }
    if (family == kSystemBitmapFamily) {
      return fmt::format(
          "System is a bitmap family and vgasys.fon is not installed; using checked {} {}. Original System "
          "metrics remain unverified.",
          used_name, style_name);
    }
    return std::nullopt;
  }
  std::string_view extra = " Original control metrics remain unverified.";
  if (request.charset == kSymbolCharsetCode) {
    extra =
        " Only Symbol byte 0xB7 is supported by the Unicode U+2022 fallback; other Symbol bytes need an "
        "actual "
        "Symbol face.";
  } else if (used == kLiberationSans || used == kLiberationSerif || used == kLiberationMono) {
    extra = " Liberation is a metrically targeted substitute; original control metrics remain unverified.";
  }
  return fmt::format("Requested {} {} is unavailable; using checked {} {}.{}", request.name, style_name,
                     used_name, style_name, extra);
}

}  // namespace

std::string FrontendFontError::message() const {
  // Each text prints only fields that are filled in where its error is created; a new kind has to
  // keep to that.
  switch (kind) {
    case Kind::InvalidName:
      return "Frontend font name is empty, non-ASCII or longer than 128 bytes.";
    case Kind::UnsupportedFamily:
      return fmt::format("Unsupported frontend font family: {}.", name);
    case Kind::UnsupportedCharset:
      return fmt::format("Unsupported frontend font charset: {}.", charset);
    case Kind::AliasCharsetMismatch:
      return fmt::format("Font alias {} requires charset {}, received {}.", name, required, charset);
    case Kind::UnsupportedSize:
      return fmt::format("Unsupported frontend font size: {} half-points.", size);
    case Kind::NoInstalledFace:
      return fmt::format("No checked installed face is available for {} (bold={}, italic={}).", name, bold,
                         italic);
    case Kind::InvalidMetrics:
      return "Installed frontend font has invalid em or height metrics.";
  }
  return {};
}

std::string frontend_font_error_display(const FrontendFontError& error) {
  return error.message();
}

// The size is the face's pixel height, with no point conversion. The registry index and the
// embolden flag travel inside the family name, so the index must be the one that belongs to this
// face.
ResolvedFrontendFont build_bitmap_font_id(const BitmapFace& face, std::string_view face_name,
                                          std::size_t index, bool embolden) {
  ResolvedFrontendFont out;
  out.font_id = FontId{FontFamily{FontFamilyKind::Named, bitmap_family_name(index, embolden)},
                       static_cast<float>(face.pixel_height)};
  out.face_name = std::string(face_name);
  out.italic = false;
  return out;
}

std::expected<ResolvedFrontendFont, FrontendFontError> resolve_frontend_font(
    const FrontendFontRequest& request, FrontendFaceSlots& slots) {
  using Kind = FrontendFontError::Kind;
  if (request.size < 1 || request.size > kMaxFrontendFontHalfPoints) {
    return std::unexpected(FrontendFontError{.kind = Kind::UnsupportedSize, .size = request.size});
  }
  if (std::ranges::find(kCharsets, request.charset) == kCharsets.end()) {
    return std::unexpected(FrontendFontError{.kind = Kind::UnsupportedCharset, .charset = request.charset});
  }
  if (!valid_name(request.name)) return std::unexpected(FrontendFontError{.kind = Kind::InvalidName});
  const std::expected<std::uint8_t, FrontendFontError> family = requested_family(request);
  if (!family) return std::unexpected(family.error());

  if (std::optional<ResolvedFrontendFont> bitmap = bitmap_resolution(request, *family, slots)) return *bitmap;

  // Bold italic is 1 + 2 = 3, the same numbering as the columns of the face table.
  const auto style = static_cast<std::uint8_t>((request.bold ? 1U : 0U) + (request.italic ? 2U : 0U));
  std::optional<std::uint8_t> used;
  std::shared_ptr<const OutlineFace> face;
  // The style stays fixed along the chain, so a missing italic leads to another family's italic
  // and not to an upright face. Tahoma italic has no file, nor has Microsoft Sans Serif, so
  // Liberation Sans Italic is the first that can serve.
  for (const std::uint8_t member : substitution_chain(*family)) {
    face = slots.face(member, style).face;
    if (face) {
      used = member;
      break;
    }
  }
  if (!used) {
    return std::unexpected(FrontendFontError{
        .kind = Kind::NoInstalledFace, .name = request.name, .bold = request.bold, .italic = request.italic});
  }

  const FaceMetrics& metrics = face->metrics();
  if (!metrics.units_per_em || *metrics.units_per_em == 0) {
    return std::unexpected(FrontendFontError{.kind = Kind::InvalidMetrics});
  }
  // Converts half-points to pixels at 96 per inch: 24 half-points are 12 points, or 16 pixels.
  const float pixels = static_cast<float>(request.size) * 2.0F / 3.0F;
  const float span = metrics.ascent - metrics.descent;
  // A FontId size measures the ascent-to-descent span, while the request measures the em. With
  // 1000 units and a span of 1100, 16 pixels become 17.6, and space_advance turns that back into
  // an em of 16.
  const float size = pixels * span / static_cast<float>(*metrics.units_per_em);
  // This has to come before the minimum test below, because a NaN compares false with 1 and would
  // slip through.
  if (!std::isfinite(span) || !std::isfinite(size)) {
    return std::unexpected(FrontendFontError{.kind = Kind::InvalidMetrics});
  }
  // One half-point is about 0.67 pixels, so it is refused when the face's span equals its em.
  if (size < 1.0F)
    return std::unexpected(FrontendFontError{.kind = Kind::UnsupportedSize, .size = request.size});

  ResolvedFrontendFont out;
  out.font_id = FontId{
      FontFamily{FontFamilyKind::Named, fmt::format("zk-frontend/{}/{}/{}", *used, style, request.charset)},
      size};
  out.face_name = std::string(frontend_family_name(*used));
  out.substitution_note = substitution_note(request, *family, *used, style);
  out.italic = request.italic;
  return out;
}

std::expected<ResolvedFrontendFont, FrontendFontError> resolve_frontend_font(
    const FrontendFontRequest& request) {
  return resolve_frontend_font(request, installed_frontend_faces());
}

}  // namespace zk::ui
