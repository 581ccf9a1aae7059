/*
 * Finds, checks and loads the installed font files behind fixed family and style slots, plus two
 * bitmap slots. The first use of an outline slot looks its file name up in one shared index of the
 * font roots, reserves the file's size from a shared byte budget, reads the file, and accepts it
 * only if its own tables agree with the slot's family, weight and style. The table readers check
 * each extent before they read, because u16_be and u32_be do no checking themselves. Slots are
 * filled under call_once and keep failures as well as faces, so a missing font is not searched for
 * again.
 */
#include "zk/ui/frontend_faces.h"

#include <cstdlib>
#include <fstream>
#include <limits>
#include <set>
#include <string>
#include <system_error>
#include <utility>

#include "zk/base/ascii.h"
#include "zk/base/crash.h"
#include "zk/ui/bitmap_font_file.h"

namespace zk::ui {

namespace {

using Bytes = std::span<const std::uint8_t>;

// The column is the style number, in which bit 0 is bold and bit 1 is italic, so column 3 is bold
// italic.
struct FamilyRow {
  std::string_view name;
  std::array<std::string_view, kFaceStyleCount> files;  // empty: no file for the style
};

// The row index is the family number written into "zk-frontend/" names and used by the
// substitution chains, so moving a row would make existing numbers mean another family. The name
// is also what the font's own name table must contain.
constexpr std::array<FamilyRow, kFrontendFamilyCount> kFamilies{{
    {"Microsoft Sans Serif", {"micross.ttf", "", "", ""}},
    {"Tahoma", {"tahoma.ttf", "tahomabd.ttf", "", ""}},
    {"Arial", {"arial.ttf", "arialbd.ttf", "ariali.ttf", "arialbi.ttf"}},
    {"Times New Roman", {"times.ttf", "timesbd.ttf", "timesi.ttf", "timesbi.ttf"}},
    {"Courier New", {"cour.ttf", "courbd.ttf", "couri.ttf", "courbi.ttf"}},
    {"Symbol", {"symbol.ttf", "", "", ""}},
    {"Liberation Sans",
     {"LiberationSans-Regular.ttf", "LiberationSans-Bold.ttf", "LiberationSans-Italic.ttf",
      "LiberationSans-BoldItalic.ttf"}},
    {"Liberation Serif",
     {"LiberationSerif-Regular.ttf", "LiberationSerif-Bold.ttf", "LiberationSerif-Italic.ttf",
      "LiberationSerif-BoldItalic.ttf"}},
    {"Liberation Mono",
     {"LiberationMono-Regular.ttf", "LiberationMono-Bold.ttf", "LiberationMono-Italic.ttf",
      "LiberationMono-BoldItalic.ttf"}},
    {"DejaVu Sans",
     {"DejaVuSans.ttf", "DejaVuSans-Bold.ttf", "DejaVuSans-Oblique.ttf", "DejaVuSans-BoldOblique.ttf"}},
    {"DejaVu Serif",
     {"DejaVuSerif.ttf", "DejaVuSerif-Bold.ttf", "DejaVuSerif-Italic.ttf", "DejaVuSerif-BoldItalic.ttf"}},
    {"DejaVu Sans Mono",
     {"DejaVuSansMono.ttf", "DejaVuSansMono-Bold.ttf", "DejaVuSansMono-Oblique.ttf",
      "DejaVuSansMono-BoldOblique.ttf"}},
}};

constexpr std::size_t kMaxNameRecords = 1'024;
constexpr std::size_t kNameRecordBytes = 12;
constexpr std::size_t kMaxNameBytes = 512;
constexpr std::uint16_t kFamilyNameId = 1;
constexpr std::uint16_t kTypographicFamilyNameId = 16;
// Each minimum reaches just past the last field read: the OS/2 flags at 62 need 64 bytes, and the
// head style at 44 needs 46.
constexpr std::size_t kMinOs2Bytes = 64;
constexpr std::size_t kMinHeadBytes = 46;
constexpr std::uint16_t kRegularWeight = 400;
constexpr std::uint16_t kBoldWeight = 700;
constexpr std::size_t kMaxCmapRecords = 64;
constexpr char32_t kSymbolMapBase = 0xF000;

// Reads big-endian without a bounds check, so the caller must know that two bytes exist at the
// offset: 0x01 0x90 gives 400.
std::uint16_t u16_be(Bytes bytes, std::size_t offset) {
  return static_cast<std::uint16_t>((bytes[offset] << 8) | bytes[offset + 1]);
}
std::uint32_t u32_be(Bytes bytes, std::size_t offset) {
  return (std::uint32_t{u16_be(bytes, offset)} << 16) | u16_be(bytes, offset + 2);
}
// Compares against the room left instead of adding, so a huge offset or count cannot wrap round.
// With 100 bytes, offset 90 and count 20 fail because only 10 remain.
bool sfnt_fits(Bytes bytes, std::uint64_t offset, std::uint64_t count) {
  return offset <= bytes.size() && count <= bytes.size() - offset;
}

// Whitespace and case are ignored when names are compared, so "Times New Roman" and
// "timesnewroman" are equal.
std::string normalised_name(std::string_view text) {
  std::string out;
  for (const char c : text) {
    if (c == '\t' || c == '\n' || c == '\f' || c == '\r' || c == ' ') continue;
    out += base::ascii_lower(c);
  }
  return out;
}

// The ASCII text of a name record's string; none when it has another character or does not decode.
std::optional<std::string> ascii_name(std::uint16_t platform, Bytes text) {
  std::string out;
  // Platform 1 stores one byte per character; platforms 0 and 3 store big-endian 16-bit units,
  // which is why an odd length is refused further down.
  if (platform == 1) {
    for (const std::uint8_t b : text) {
      if (b >= 0x80) return std::nullopt;
      out += static_cast<char>(b);
    }
    return out;
  }
  if (platform != 0 && platform != 3) return std::nullopt;
  if (text.size() % 2 != 0) return std::nullopt;
  for (std::size_t i = 0; i < text.size(); i += 2) {
    const std::uint16_t unit = u16_be(text, i);
    // A surrogate (paired or not) stands for a character beyond ASCII, and an unpaired one does not
    // decode: either way the record cannot match.
    if (unit >= 0x80) return std::nullopt;
    out += static_cast<char>(unit);
  }
  return out;
}

// The glyph of one character in a format-4 subtable; none when a read leaves it.
std::optional<std::uint16_t> format4_glyph(Bytes sub, char32_t c) {
  // The subtable is four parallel arrays: end codes from 14, then two bytes of padding, start
  // codes, deltas and range offsets. With two segments seg_x2 is 4, so they begin at 14, 20, 24
  // and 28. The caller must supply at least 8 bytes for this first read.
  const std::size_t seg_x2 = u16_be(sub, 6);
  const std::size_t segments = seg_x2 / 2;
  for (std::size_t i = 0; i < segments; ++i) {
    const std::size_t end_at = 14 + 2 * i;
    if (!sfnt_fits(sub, end_at, 2)) continue;
    // Segments are sorted by end code, so the first one that ends at or after c is the only one
    // that can hold it. If it starts above c, the character lies in a gap and has glyph 0.
    if (u16_be(sub, end_at) < c) continue;
    const std::size_t start_at = 16 + seg_x2 + 2 * i;
    if (!sfnt_fits(sub, start_at, 2)) return std::nullopt;
    const std::uint16_t start = u16_be(sub, start_at);
    if (start > c) return std::uint16_t{0};
    const std::size_t delta_at = 16 + 2 * seg_x2 + 2 * i;
    const std::size_t range_at = 16 + 3 * seg_x2 + 2 * i;
    if (!sfnt_fits(sub, delta_at, 2) || !sfnt_fits(sub, range_at, 2)) return std::nullopt;
    const std::uint16_t delta = u16_be(sub, delta_at);
    const std::uint16_t range = u16_be(sub, range_at);
    // The sum is meant to wrap at 16 bits: U+F020 with delta 0x0FE3 gives 0x10003, which is glyph
    // 3.
    if (range == 0) return static_cast<std::uint16_t>(c + delta);
    // A range offset is counted from its own position in the table. At 28 with value 4, a
    // character three places past the start is read at 28 + 4 + 6 = 38.
    const std::uint64_t glyph_at = std::uint64_t{range_at} + range + 2 * (c - start);
    if (!sfnt_fits(sub, glyph_at, 2)) return std::nullopt;
    const std::uint16_t glyph = u16_be(sub, static_cast<std::size_t>(glyph_at));
    // A stored zero means no glyph and must stay zero; adding the delta would turn it into some
    // unrelated glyph.
    return glyph == 0 ? std::uint16_t{0} : static_cast<std::uint16_t>(glyph + delta);
  }
  return std::uint16_t{0};
}

std::optional<std::string> environment_variable(const char* name) {
  const char* value = std::getenv(name);  // NOLINT(concurrency-mt-unsafe): read once, at start
  if (value == nullptr) return std::nullopt;
  // The text is copied because a later change to the environment may invalidate the pointer.
  return std::string(value);
}

}  // namespace

std::string_view frontend_family_name(std::uint8_t family) {
  ZK_CHECK(family < kFrontendFamilyCount, "a front-end family index is below 12");
  return kFamilies[family].name;
}

// An index out of range is a program fault, but an empty entry is an ordinary answer: Tahoma with
// style 2 has no file and gives none.
std::optional<std::string_view> frontend_face_file(std::uint8_t family, std::uint8_t style) {
  ZK_CHECK(family < kFrontendFamilyCount && style < kFaceStyleCount, "a front-end face slot is below 48");
  const std::string_view file = kFamilies[family].files[style];
  if (file.empty()) return std::nullopt;
  return file;
}

// Returns a view into the font's bytes, valid only as long as those bytes stay in place.
std::optional<Bytes> find_sfnt_table(Bytes font, std::string_view tag) {
  if (font.size() < 6 || tag.size() != 4) return std::nullopt;
  const std::uint32_t version = u32_be(font, 0);
  // Only single-font files pass: a font collection starts with another tag and is refused.
  if (version != 0x00010000U && version != 0x74727565U /* true */ && version != 0x4F54544FU /* OTTO */)
    return std::nullopt;
  const std::size_t count = u16_be(font, 4);
  if (count == 0 || count > 256) return std::nullopt;
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 12 + 16 * i;
    // Records lie at rising offsets, so once one does not fit, no later one can.
    if (!sfnt_fits(font, record, 16)) break;
    if (std::string_view(reinterpret_cast<const char*>(font.data() + record), 4) != tag) continue;
    const std::uint32_t offset = u32_be(font, record + 8);
    const std::uint32_t length = u32_be(font, record + 12);
    // The first record with the tag decides; if its extent leaves the file, the table counts as
    // absent.
    if (!sfnt_fits(font, offset, length)) return std::nullopt;
    return font.subspan(offset, length);
  }
  return std::nullopt;
}

// One matching family record is enough. A record that is out of bounds, too long or undecodable is
// skipped, so a good one after it still counts.
bool font_names_family(Bytes font, std::string_view family_name) {
  const std::optional<Bytes> table = find_sfnt_table(font, "name");
  if (!table || table->size() < 6) return false;
  const Bytes name = *table;
  const std::size_t count = u16_be(name, 2);
  if (count > kMaxNameRecords) return false;
  const std::size_t storage = u16_be(name, 4);
  const std::string wanted = normalised_name(family_name);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 6 + kNameRecordBytes * i;
    if (!sfnt_fits(name, record, kNameRecordBytes)) continue;
    const std::uint16_t platform = u16_be(name, record);
    const std::uint16_t name_id = u16_be(name, record + 6);
    const std::size_t length = u16_be(name, record + 8);
    // String offsets are relative to the storage area. The sum is taken in size_t because two
    // 16-bit values can add up to more than 65535.
    const std::size_t offset = storage + std::size_t{u16_be(name, record + 10)};
    if (name_id != kFamilyNameId && name_id != kTypographicFamilyNameId) continue;
    if (length > kMaxNameBytes || !sfnt_fits(name, offset, length)) continue;
    const std::optional<std::string> text = ascii_name(platform, name.subspan(offset, length));
    if (text && normalised_name(*text) == wanted) return true;
  }
  return false;
}

// Maps each byte value to the glyph at U+F000 plus that byte. The result is all or nothing: a
// single read outside the subtable discards the map, and so does a map with no glyph in it.
std::optional<SymbolGlyphMap> symbol_glyph_map(Bytes font) {
  const std::optional<Bytes> table = find_sfnt_table(font, "cmap");
  if (!table || table->size() < 4) return std::nullopt;
  const Bytes cmap = *table;
  const std::size_t count = std::min<std::size_t>(u16_be(cmap, 2), kMaxCmapRecords);
  for (std::size_t i = 0; i < count; ++i) {
    const std::size_t record = 4 + 8 * i;
    if (!sfnt_fits(cmap, record, 8)) continue;
    // Platform 3 with encoding 0 is the Windows symbol encoding, the one whose characters sit at
    // U+F000.
    if (u16_be(cmap, record) != 3 || u16_be(cmap, record + 2) != 0) continue;
    const std::uint32_t offset = u32_be(cmap, record + 4);
    // Only the first (3, 0) record is tried; its subtable runs to the end of the table.
    if (offset >= cmap.size() || cmap.size() - offset < 8) return std::nullopt;
    // At least 8 bytes remain at this point, enough for the format at 0 and for the segment count
    // at 6 that format4_glyph reads without a check.
    const Bytes sub = cmap.subspan(offset);
    if (u16_be(sub, 0) != 4) return std::nullopt;
    SymbolGlyphMap map{};
    bool any = false;
    for (std::size_t b = 0; b < map.size(); ++b) {
      const std::optional<std::uint16_t> glyph =
          format4_glyph(sub, kSymbolMapBase + static_cast<char32_t>(b));
      if (!glyph) return std::nullopt;
      map[b] = *glyph;
      any = any || *glyph != 0;
    }
    if (!any) return std::nullopt;
    return map;
  }
  return std::nullopt;
}

// Returns an empty result unless the file proves to be the family and style of the slot; the file
// name alone is not relied on. A Symbol face without a usable map is still accepted.
FrontendFace frontend_face_from_bytes(std::vector<std::uint8_t> bytes, std::uint8_t family,
                                      std::uint8_t style) {
  ZK_CHECK(family < kFrontendFamilyCount && style < kFaceStyleCount, "a front-end face slot is below 48");
  const Bytes font = bytes;
  const bool named = font_names_family(font, kFamilies[family].name);
  const std::optional<Bytes> os2 = find_sfnt_table(font, "OS/2");
  const std::optional<Bytes> head = find_sfnt_table(font, "head");
  if (!named || !os2 || os2->size() < kMinOs2Bytes || !head || head->size() < kMinHeadBytes) return {};
  const std::uint16_t weight = u16_be(*os2, 4);
  const std::uint16_t selection = u16_be(*os2, 62);
  const std::uint16_t mac_style = u16_be(*head, 44);
  const bool want_bold = (style & 1U) != 0;
  const bool want_italic = (style & 2U) != 0;
  // The weight must match exactly: a 600 file is refused for both the regular and the bold slot.
  if (weight != (want_bold ? kBoldWeight : kRegularWeight)) return {};
  // Either table may declare bold or italic, so a flag set in just one of them also rules the file
  // out of a slot that does not want it.
  const bool bold = (selection & (1U << 5)) != 0 || (mac_style & 1U) != 0;
  const bool italic = (selection & 1U) != 0 || (mac_style & 2U) != 0;
  if (bold != want_bold || italic != want_italic) return {};
  FrontendFace out;
  // The map has to be built before the bytes are moved away in the next step, because font and the
  // table views point into them.
  if (family == kSymbolFrontendFamily) out.symbol_map = symbol_glyph_map(font);
  out.face = outline_face_from_bytes(std::move(bytes));
  if (!out.face) return {};
  return out;
}

// Takes the bytes only if they fit under the limit, without a lock. With limit 100 and 70 used, a
// request for 40 fails since 70 exceeds 60. Testing bytes against the limit first keeps the
// subtraction from wrapping.
bool FaceByteBudget::reserve(std::uint64_t bytes) {
  std::uint64_t current = used_.load();
  for (;;) {
    if (bytes > limit_ || current > limit_ - bytes) return false;
    // A failed exchange reloads current, so the next round tests the limit against the newest
    // total.
    if (used_.compare_exchange_weak(current, current + bytes)) return true;
  }
}

// Must give back exactly what a successful reserve took; more would wrap the unsigned total and
// block later loads.
void FaceByteBudget::release(std::uint64_t bytes) {
  used_.fetch_sub(bytes);
}

// The reservation is kept for as long as the budget exists when a face loads, and is returned when
// the load fails.
FrontendFace load_frontend_face_file(const std::filesystem::path& path, std::uint8_t family,
                                     std::uint8_t style, FaceByteBudget& budget) {
  std::error_code error;
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  // symlink_status does not follow links, so a symbolic link is refused even when it leads to a
  // regular file.
  if (error || !std::filesystem::is_regular_file(status)) return {};
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size == 0 || size > kMaxFontFileBytes) return {};
  if (!budget.reserve(size)) return {};
  FrontendFace face;
  {
    std::ifstream in(path, std::ios::binary);
    // The size plus one byte at most: a file that changed since its size was taken is refused.
    std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
    if (in) in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
    // Asking for one byte too many normally ends in end-of-file, which sets the fail bit, so
    // success is judged by the byte count. A 1000-byte file is asked for 1001 and accepted only if
    // exactly 1000 arrive.
    const bool read = in.is_open() && !in.bad() && static_cast<std::uintmax_t>(in.gcount()) == size;
    if (read) {
      bytes.resize(static_cast<std::size_t>(size));
      face = frontend_face_from_bytes(std::move(bytes), family, style);
    }
  }
  // The read buffer was freed at the end of the block above, so the budget is returned only after
  // the memory is.
  if (!face.face) budget.release(size);
  return face;
}

std::vector<std::filesystem::path> windows_font_roots(EnvironmentLookup lookup) {
  const auto absolute = [&](const char* name) -> std::optional<std::filesystem::path> {
    const std::optional<std::string> value = lookup(name);
    if (!value || value->empty()) return std::nullopt;
    std::filesystem::path path(*value);
    if (!path.is_absolute()) return std::nullopt;
    return path;
  };
  const std::filesystem::path windows_default("C:/Windows/Fonts");
  std::vector<std::filesystem::path> roots;
  // A path with a drive letter is absolute only under Windows path rules, so this test tells the
  // platforms apart.
  if (windows_default.is_absolute()) {
    const std::optional<std::string> windir = lookup("WINDIR");
    roots.push_back(windir ? std::filesystem::path(*windir) / "Fonts" : windows_default);
    // An empty or relative WINDIR yields a relative root, which is dropped here so that the
    // default takes its place.
    std::erase_if(roots, [](const std::filesystem::path& root) { return !root.is_absolute(); });
    if (roots.empty()) roots.push_back(windows_default);
    return roots;
  }
  // Elsewhere a relative or unset variable just contributes no root, while the two system
  // directories are added regardless.
  if (const auto windir = absolute("WINDIR")) roots.push_back(*windir / "Fonts");
  if (const auto home = absolute("HOME")) {
    roots.push_back(*home / ".local/share/fonts");
    roots.push_back(*home / ".fonts");
  }
  roots.emplace_back("/usr/local/share/fonts");
  roots.emplace_back("/usr/share/fonts");
  return roots;
}

std::vector<std::filesystem::path> windows_font_roots() {
  return windows_font_roots(environment_variable);
}

FrontendFaceSlots::FrontendFaceSlots(std::vector<std::filesystem::path> roots, std::uint64_t budget_bytes)
    : roots_(std::move(roots)), budget_(budget_bytes) {}

FrontendFaceSlots::~FrontendFaceSlots() = default;

std::optional<std::filesystem::path> FrontendFaceSlots::find_file(std::string_view file_name) {
  // The roots are walked once, for all known names together. Fonts installed after the first
  // lookup are not seen by this object, and a name outside the wanted set is not found.
  std::call_once(index_once_, [&] {
    std::set<std::string, std::less<>> wanted;
    for (const FamilyRow& row : kFamilies) {
      for (const std::string_view file : row.files) {
        if (!file.empty()) wanted.insert(base::ascii_lowered(file));
      }
    }
    wanted.insert(std::string(kSystemBitmapSpec.file_name));
    wanted.insert(std::string(kMsSansSerifBitmapSpec.file_name));
    files_ = walk_font_roots(roots_, wanted, false).found;
  });
  const std::string name = base::ascii_lowered(file_name);
  for (const FoundFontFile& file : files_) {
    if (file.name == name) return file.path;
  }
  return std::nullopt;
}

const FrontendFace& FrontendFaceSlots::face(std::uint8_t family, std::uint8_t style) {
  ZK_CHECK(family < kFrontendFamilyCount && style < kFaceStyleCount, "a front-end face slot is below 48");
  // Slots are laid out family by family: family 3 with style 2 is slot 14.
  Slot& slot = slots_[std::size_t{family} * kFaceStyleCount + style];
  // Different slots may load at the same time; they share only the file index, which has its own
  // once flag, and the atomic budget. The returned reference stays good while this object lives.
  std::call_once(slot.once, [&] {
    const std::optional<std::string_view> file = frontend_face_file(family, style);
    if (!file) return;  // no file for the style: nothing is looked for
    const std::optional<std::filesystem::path> path = find_file(*file);
    if (!path) return;
    slot.face = load_frontend_face_file(*path, family, style, budget_);
  });
  return slot.face;
}

std::optional<std::size_t> FrontendFaceSlots::bitmap_face(const BitmapFaceSpec& spec) {
  const auto load = [&]() -> std::optional<std::size_t> {
    const std::optional<std::filesystem::path> path = find_file(spec.file_name);
    if (!path) return std::nullopt;
    return load_bitmap_face_file(*path, spec);
  };
  std::size_t which = 0;
  if (spec == kSystemBitmapSpec) {
    which = 0;
  } else if (spec == kMsSansSerifBitmapSpec) {
    which = 1;
  } else {
    // An unlisted spec repeats the lookup and load on each call.
    return load();  // not a known face: no slot keeps it
  }
  BitmapSlot& slot = bitmap_slots_[which];
  std::call_once(slot.once, [&] { slot.index = load(); });
  return slot.index;
}

FrontendFaceSlots& installed_frontend_faces() {
  // One set of slots serves the whole process; the roots are read from the environment at the
  // first call.
  static FrontendFaceSlots slots(windows_font_roots());
  return slots;
}

const FrontendFace& load_frontend_face(std::uint8_t family, std::uint8_t style) {
  return installed_frontend_faces().face(family, style);
}

}  // namespace zk::ui
