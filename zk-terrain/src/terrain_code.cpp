// Terrain request validation, the readers of the four code kinds, the canonical form, blank codes,
// the random landscape descriptor and the drafts-to-request routine.
#include "zk/terrain/terrain_code.h"

#include <fmt/format.h>

#include "text_failure.h"
#include "zk/assets/asset_error.h"
#include "zk/assets/asset_path.h"
#include "zk/base/debug_text.h"
#include "zk/base/decimal_seed.h"
#include "zk/base/try.h"
#include "zk/base/windows_1252.h"

namespace zk::terrain {
namespace {

constexpr std::string_view kPercentMessage = "Terrain amount and roughness must be between 0 and 100.";
constexpr std::string_view kNameLengthMessage = "Choose a theme and water directory of at most 255 bytes.";
constexpr std::string_view kProvenanceMessage =
    "Terrain code provenance exceeds the saved metadata limit. Previous terrain retained.";
constexpr std::string_view kOriginalLengthMessage =
    "Original landscape codes contain at most 32 encoded bytes. Previous terrain retained.";
constexpr std::string_view kNonAsciiMessage =
    "Select Original text (Windows-1252) for supported non-ASCII characters. Previous terrain retained.";
constexpr std::string_view kUnrepresentableMessage =
    "This character cannot be represented in Windows-1252. Previous terrain retained.";
constexpr std::string_view kNulMessage =
    "Terrain codes cannot contain a NUL byte. Previous terrain retained.";
constexpr std::string_view kEmptyOriginalMessage =
    "An empty original code requires the frontend random stream. Enter a nonempty code; previous terrain "
    "retained.";
constexpr std::string_view kBlankCodeMessage =
    "Invalid resolved blank landscape code. Previous terrain retained.";

// The sentence of a code reader's typed refusal.
constexpr auto code_text = [](auto error) { return base::TextError(message(error)); };

// The byte-to-percentage reduction of canonical codes: 0 ..= 100 stay, larger values wrap.
std::uint8_t reduce_percent(std::uint32_t value) {
  // 100 itself is kept instead of becoming 0, while 101 gives 1 and 255 gives 55.
  return static_cast<std::uint8_t>(value <= 100 ? value : value % 100);
}

int hex_digit(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  return -1;
}

// Only the verdict of the path check is used. The normalised form is dropped, so the request keeps
// the name as it was spelled.
std::expected<void, base::TextError> check_request_name(const std::string& name) {
  if (name.empty() || name.size() > kMaxTerrainNameBytes) return fail(kNameLengthMessage);
  ZK_TRY_WITH(assets::normalize_asset_path(name), message_text);
  return {};
}

std::string_view trim_unicode(std::string_view text) {
  // Starting begin at the text's size marks that no visible character has been seen yet; text made
  // of white space alone leaves it there and gives an empty view.
  std::size_t begin = text.size();
  std::size_t end = 0;
  std::size_t position = 0;
  while (position < text.size()) {
    const std::size_t start = position;
    const char32_t c = zk::base::next_utf8(text, position);
    if (!base::is_unicode_white_space(c)) {
      if (begin == text.size()) begin = start;
      // End moves past each visible character, so inner white space survives and only the trailing
      // run is cut. For "  42 " begin is 2 and end is 4.
      end = position;
    }
  }
  if (begin == text.size()) return {};
  return text.substr(begin, end - begin);
}

// The value of an original code's bytes (non-empty, at most 32): a canonical code keeps its meaning,
// anything else is hashed to an even seed with the roughness pair (50, 50).
std::expected<CanonicalCodeValue, base::TextError> original_code_value(std::string_view bytes) {
  if (bytes.find('\0') != std::string_view::npos) return fail(kNulMessage);
  // Twelve hexadecimal digits typed as an original code are therefore read as seed and roughness
  // and never hashed, so an odd seed can come from this path.
  if (const auto canonical = terrain_code_hex_value(bytes)) return *canonical;
  std::uint32_t h = 0;
  for (const char c : bytes) {
    // The byte is taken as signed, so values from 0x80 up lower the sum: 0xE9 counts as -23.
    // Treating it as unsigned would change the seed of every hashed code with such a byte.
    const auto b = static_cast<std::int8_t>(c);
    // Rotates the hash left by four bits, then adds the byte modulo 2^32. For "AB" it goes from
    // 0x41 to 0x410 + 0x42 = 0x452.
    h = ((h << 4) | (h >> 28)) + static_cast<std::uint32_t>(static_cast<std::int32_t>(b));
  }
  return CanonicalCodeValue{h & 0xFFFFFFFEu, RoughnessPair{50, 50}};
}

TerrainCode code_from(std::string_view provenance, const CanonicalCodeValue& value, TerrainCodeKind kind) {
  return TerrainCode{std::string(provenance), value.shape_seed, value.roughness, kind};
}

// Stands in for the hash when an original code is left empty. The seed is even and at most 0x7FFE,
// both percentages are 0 to 99, and the empty provenance marks the code as blank.
TerrainCode draw_blank_code(TerrainCodeKind kind, FrontendRandom& stream) {
  // The draws are separate statements so that their order is fixed; inside one argument list it
  // could vary, and the same stream would give other codes.
  const std::uint32_t r1 = stream.next();
  const std::uint32_t r2 = stream.next();
  const std::uint32_t r3 = stream.next();
  return TerrainCode{std::string(), r1 & 0x7FFEu,
                     RoughnessPair{static_cast<std::uint8_t>(r2 % 100), static_cast<std::uint8_t>(r3 % 100)},
                     kind};
}

}  // namespace

std::string_view message(CanonicalCodeError error) noexcept {
  switch (error) {
    case CanonicalCodeError::Length:
      return "A canonical terrain code contains exactly twelve hexadecimal characters.";
    case CanonicalCodeError::Characters:
      return "A canonical terrain code contains only hexadecimal characters.";
  }
  return {};
}

std::string_view message(ShapeCodeError error) noexcept {
  switch (error) {
    case ShapeCodeError::Format:
      return "Enter a decimal shape code (signed 32-bit or 0–4294967295). Other code formats are "
             "unsupported.";
    case ShapeCodeError::Range:
      return "Shape code is outside its 32-bit range.";
  }
  return {};
}

// The percentages are checked before the names, and the theme before the water, which decides the
// message shown when several fields are wrong.
std::expected<void, base::TextError> validate_terrain_request(const TerrainRequest& request) {
  if (request.object_amount > kMaxTerrainPercent || request.roughness_short > kMaxTerrainPercent ||
      request.roughness_long > kMaxTerrainPercent) {
    return fail(kPercentMessage);
  }
  ZK_TRY(check_request_name(request.theme));
  return check_request_name(request.water);
}

// Eight digits of seed, then two for each roughness: seed 0x1234 with 50 and 7 gives
// "000012343207". With percentages up to 100, terrain_code_hex_value reads the same values back.
std::string format_terrain_code(const TerrainRequest& request) {
  return fmt::format("{:08X}{:02X}{:02X}", request.shape_seed, request.roughness_short,
                     request.roughness_long);
}

// Length is judged before content, so a short text with bad characters reports Length.
std::expected<CanonicalCodeValue, CanonicalCodeError> terrain_code_hex_value(std::string_view text) noexcept {
  if (text.size() != kCanonicalCodeLength) return std::unexpected(CanonicalCodeError::Length);
  std::uint64_t value = 0;
  for (const char c : text) {
    const int digit = hex_digit(c);
    if (digit < 0) return std::unexpected(CanonicalCodeError::Characters);
    // Twelve digits fill 48 bits, which fit the 64-bit value without loss. The top 32 are the seed
    // and the two low bytes the roughness pair: "00001234FF32" gives seed 0x1234, short 55 (255
    // wrapped) and long 50.
    value = (value << 4) | static_cast<std::uint64_t>(digit);
  }
  return CanonicalCodeValue{static_cast<std::uint32_t>(value >> 16),
                            RoughnessPair{reduce_percent(static_cast<std::uint32_t>((value >> 8) & 0xFF)),
                                          reduce_percent(static_cast<std::uint32_t>(value & 0xFF))}};
}

// Accepts signed and unsigned spellings of the same 32 bits, so "-1" and "4294967295" give one
// value. A leading plus sign is refused as Format.
std::expected<std::uint32_t, ShapeCodeError> shape_code_value(std::string_view text) noexcept {
  const std::string_view trimmed = trim_unicode(text);
  // Eleven characters are just enough for "-2147483648". The limit also keeps the magnitude below
  // 10^11, so the sum further down cannot overflow 64 bits. It applies after trimming, but leading
  // zeros count.
  if (trimmed.empty() || trimmed.size() > 11) return std::unexpected(ShapeCodeError::Format);
  const bool negative = trimmed.front() == '-';
  const std::string_view digits = negative ? trimmed.substr(1) : trimmed;
  for (const char c : digits) {
    if (c < '0' || c > '9') return std::unexpected(ShapeCodeError::Format);
  }
  // Only a lone "-" gets here without digits, and it reports Range, not Format.
  if (digits.empty()) return std::unexpected(ShapeCodeError::Range);
  std::uint64_t magnitude = 0;
  for (const char c : digits) magnitude = magnitude * 10 + static_cast<std::uint64_t>(c - '0');
  if (negative) {
    // A negative number may reach 2^31, one more than the positive signed limit, because that is
    // the magnitude of the lowest 32-bit value.
    if (magnitude > 2147483648ull) return std::unexpected(ShapeCodeError::Range);
    // Unsigned subtraction gives the two's complement pattern without signed overflow; "-0"
    // becomes 0.
    return static_cast<std::uint32_t>(0u - static_cast<std::uint32_t>(magnitude));
  }
  if (magnitude > 0xFFFFFFFFull) return std::unexpected(ShapeCodeError::Range);
  return static_cast<std::uint32_t>(magnitude);
}

// The length limit applies to the text as typed, surrounding white space included, because that
// whole text is stored as provenance. The roughness stays unset, as a shape code carries none.
std::expected<TerrainCode, base::TextError> parse_shape_code(std::string_view text) {
  if (text.size() > kMaxTerrainCodeProvenanceBytes) return fail(kProvenanceMessage);
  const std::uint32_t value = ZK_TRY_WITH(shape_code_value(text), code_text);
  return TerrainCode{std::string(text), value, std::nullopt, TerrainCodeKind::ShapeCode};
}

// No provenance limit is tested here, since the reader accepts a single fixed length.
std::expected<TerrainCode, base::TextError> parse_canonical_terrain_code(std::string_view text) {
  return code_from(text, ZK_TRY_WITH(terrain_code_hex_value(text), code_text), TerrainCodeKind::Canonical);
}

// Length is counted in bytes before the ASCII test, so a long text with accented characters
// reports its length first.
std::expected<TerrainCode, base::TextError> resolve_original_landscape_code(std::string_view text) {
  if (text.empty()) return fail(kEmptyOriginalMessage);
  if (text.size() > kMaxOriginalCodeBytes) return fail(kOriginalLengthMessage);
  for (const char c : text) {
    if (static_cast<std::uint8_t>(c) >= 0x80) return fail(kNonAsciiMessage);
  }
  return code_from(text, ZK_TRY(original_code_value(text)), TerrainCodeKind::OriginalAscii);
}

// Differs from the ASCII reader in that the limit counts encoded bytes, not UTF-8 bytes, so 32
// accented characters still fit.
std::expected<TerrainCode, base::TextError> encode_windows1252_code(std::string_view text) {
  if (text.empty()) return fail(kEmptyOriginalMessage);
  std::string encoded;
  std::size_t position = 0;
  while (position < text.size()) {
    // Tested before the next character is read: the 32nd is still accepted, and a 33rd is refused.
    if (encoded.size() == kMaxOriginalCodeBytes) return fail(kOriginalLengthMessage);
    const std::size_t start = position;
    (void)zk::base::next_utf8(text, position);
    // next_utf8 has moved position past one character, so the slice holds exactly that one, and it
    // must encode to a single byte.
    const auto bytes = zk::base::encode_windows_1252(text.substr(start, position - start));
    if (!bytes || bytes->size() != 1) return fail(kUnrepresentableMessage);
    encoded.push_back(static_cast<char>((*bytes)[0]));
  }
  // The value comes from the encoded bytes, while the provenance keeps the UTF-8 text. A lone "é"
  // is the byte 0xE9, hashes to 0xFFFFFFE9 and ends as seed 0xFFFFFFE8.
  return code_from(text, ZK_TRY(original_code_value(encoded)), TerrainCodeKind::OriginalWindows1252);
}

// The stream moves only for an empty code of an original kind, and then by three draws. Any other
// input leaves it where it was, so later draws do not depend on refused or typed codes.
std::expected<TerrainCode, base::TextError> parse_terrain_code_of_kind(TerrainCodeKind kind,
                                                                       std::string_view text,
                                                                       FrontendRandom& stream) {
  if (text.empty()) {
    switch (kind) {
      case TerrainCodeKind::OriginalAscii:
      case TerrainCodeKind::OriginalWindows1252:
        return draw_blank_code(kind, stream);
      case TerrainCodeKind::Canonical:
        return fail(message(CanonicalCodeError::Length));
      case TerrainCodeKind::ShapeCode:
        return fail(message(ShapeCodeError::Format));
    }
  }
  switch (kind) {
    case TerrainCodeKind::ShapeCode:
      return parse_shape_code(text);
    case TerrainCodeKind::Canonical:
      return parse_canonical_terrain_code(text);
    case TerrainCodeKind::OriginalAscii:
      return resolve_original_landscape_code(text);
    case TerrainCodeKind::OriginalWindows1252:
      return encode_windows1252_code(text);
  }
  // Reached only by a kind value outside the cases above.
  return fail(message(ShapeCodeError::Format));
}

// Rebuilds a blank code from known numbers instead of drawing it. The tests mirror
// draw_blank_code: an even seed and percentages below 100, so a roughness of 100 is refused here
// although a request may hold it.
std::expected<TerrainCode, base::TextError> checked_blank_landscape_code(TerrainCodeKind kind,
                                                                         std::uint32_t shape_seed,
                                                                         RoughnessPair roughness) {
  const bool original_kind =
      kind == TerrainCodeKind::OriginalAscii || kind == TerrainCodeKind::OriginalWindows1252;
  if (!original_kind || (shape_seed & 1u) != 0 || shape_seed > kMaxBlankCodeSeed ||
      roughness.short_roughness >= 100 || roughness.long_roughness >= 100) {
    return fail(kBlankCodeMessage);
  }
  return TerrainCode{std::string(), shape_seed, roughness, kind};
}

TerrainRequest random_terrain_descriptor(const TerrainRequest& template_request, std::uint32_t multiplier,
                                         LandscapeMode mode, FrontendRandom& stream) {
  // Theme, water, border, drawing mode and object amount come from the template; the seeds, the
  // roughness pair and the cavern flag are set below.
  TerrainRequest request;
  request.theme = template_request.theme;
  request.water = template_request.water;
  request.top_border = template_request.top_border;
  request.drawing_mode = template_request.drawing_mode;
  request.object_amount = template_request.object_amount;
  // These four draws happen in every mode, and Random takes a fifth. Reordering them would change
  // the landscape that a given stream state produces.
  const std::uint32_t r1 = stream.next();
  const std::uint32_t r2 = stream.next();
  const std::uint32_t r3 = stream.next();
  const std::uint32_t r4 = stream.next();
  request.decoration_seed = r2;
  // The product wraps at 32 bits before the remainder is taken, so a large multiplier does not
  // give the remainder of the full product.
  request.roughness_short = static_cast<std::uint8_t>((r3 * multiplier) % 100);
  request.roughness_long = static_cast<std::uint8_t>((r4 * multiplier) % 100);
  switch (mode) {
    case LandscapeMode::Cavern:
      request.cavern = 1;
      break;
    case LandscapeMode::Open:
      request.cavern = 0;
      break;
    case LandscapeMode::Random:
      (void)stream.next();
      // The choice reads bit 16 of the state left by the extra draw, not the value drawn; a clear
      // bit means a cavern.
      request.cavern = (stream.state & 0x10000u) == 0 ? 1 : 0;
      break;
  }
  // The lowest bit of the seed is replaced by the cavern flag. With r1 = 7 and multiplier 3 the
  // product is 21, giving seed 21 for a cavern and 20 for open land.
  request.shape_seed = ((r1 * multiplier) & 0xFFFFFFFEu) | request.cavern;
  return request;
}

// Works on a copy of the current request, so a refusal at any step leaves the caller's one
// unchanged.
std::expected<TerrainRequest, base::TextError> parse_terrain_code(const TerrainCodeDrafts& drafts) {
  TerrainRequest request = drafts.current;
  const TerrainCode* source = drafts.source_code;
  // A blank code has no text to read again, and the readers below refuse an empty draft. When the
  // source is such a code of the same kind and its seed and roughness still match the request,
  // those values are kept.
  const bool keep_blank =
      drafts.code.empty() && source != nullptr && source->provenance.empty() && source->kind == drafts.kind &&
      source->shape_seed == request.shape_seed && source->roughness.has_value() &&
      *source->roughness == RoughnessPair{request.roughness_short, request.roughness_long};
  if (!keep_blank) {
    switch (drafts.kind) {
      case TerrainCodeKind::ShapeCode: {
        const std::uint32_t value = ZK_TRY_WITH(shape_code_value(drafts.code), code_text);
        request.shape_seed = value;
        // The low bit of a shape code also selects the cavern: 21 sets it and 20 clears it. The
        // roughness stays that of the current request.
        request.cavern = static_cast<std::uint8_t>(value & 1u);
        break;
      }
      case TerrainCodeKind::Canonical: {
        const CanonicalCodeValue value = ZK_TRY_WITH(terrain_code_hex_value(drafts.code), code_text);
        request.shape_seed = value.shape_seed;
        request.roughness_short = value.roughness.short_roughness;
        request.roughness_long = value.roughness.long_roughness;
        break;
      }
      case TerrainCodeKind::OriginalAscii:
      case TerrainCodeKind::OriginalWindows1252: {
        const TerrainCode original = ZK_TRY(drafts.kind == TerrainCodeKind::OriginalAscii
                                                ? resolve_original_landscape_code(drafts.code)
                                                : encode_windows1252_code(drafts.code));
        request.shape_seed = original.shape_seed;
        // Both original readers set the roughness on success, so the optional holds a value here.
        request.roughness_short = original.roughness->short_roughness;
        request.roughness_long = original.roughness->long_roughness;
        break;
      }
    }
  }
  // Read even when a blank code is kept, and by the same number rules as a shape code, so an empty
  // decoration draft is refused.
  request.decoration_seed = ZK_TRY_WITH(shape_code_value(drafts.decoration), code_text);
  ZK_TRY(validate_terrain_request(request));
  return request;
}

bool terrain_code_agrees(const TerrainCode& code, const TerrainRequest& request) noexcept {
  if (code.kind == TerrainCodeKind::ShapeCode) {
    // A shape code carries the cavern choice in its low bit, so the request's seed gets its own
    // flag there before comparing: code 21 agrees with seed 20 and cavern 1. Roughness is not
    // compared.
    return code.shape_seed == ((request.shape_seed & 0xFFFFFFFEu) | request.cavern);
  }
  // For the other kinds the seed must match bit for bit, and a code without roughness never
  // agrees.
  return code.shape_seed == request.shape_seed && code.roughness.has_value() &&
         *code.roughness == RoughnessPair{request.roughness_short, request.roughness_long};
}

}  // namespace zk::terrain
