/*
 * Loads outline fonts through FreeType and answers questions about their glyphs in unscaled font
 * units. A file is read whole, its bytes are handed to FreeType, and a face that passes the checks
 * is shared as a const object. Glyph ids, advances, kerning and boxes are kept in per-face caches
 * filled on demand, so const queries may come from several threads. The library's lock covers
 * opening and closing a face, while the face's own lock covers the queries that reach FreeType.
 */
#include "zk/ui/font.h"

#include <ft2build.h>
#include FT_FREETYPE_H
#include FT_OUTLINE_H

#include <atomic>
#include <bit>
#include <cmath>
#include <fstream>
#include <limits>
#include <mutex>
#include <system_error>
#include <utility>

namespace zk::ui {

namespace {

// FreeType's library object serialises face creation and destruction; each face has its own lock.
struct FreeTypeLibrary {
  FT_Library library = nullptr;
  std::mutex mutex;
  FreeTypeLibrary() {
    // A failed start leaves a null library, and outline_face_from_bytes then returns null for each
    // request.
    if (FT_Init_FreeType(&library) != 0) library = nullptr;
  }
  FreeTypeLibrary(const FreeTypeLibrary&) = delete;
  FreeTypeLibrary& operator=(const FreeTypeLibrary&) = delete;
  ~FreeTypeLibrary() {
    if (library != nullptr) FT_Done_FreeType(library);
  }
};

// Never destroyed: faces held by other statics (the process's front-end face slots) are released at
// exit after any function-local static made later, and each release needs the library alive.
FreeTypeLibrary& freetype() {
  static FreeTypeLibrary* const instance = new FreeTypeLibrary;
  return *instance;
}

// Marks an advance not asked for yet. Zero is a real advance, and a NaN would not do, since it
// compares unequal even to itself.
constexpr float kNoAdvance = -std::numeric_limits<float>::infinity();
// Glyph 0 is FreeType's answer for a character the font lacks, so zero cannot stand for "not
// asked".
constexpr std::uint32_t kUnknownGlyph = std::numeric_limits<std::uint32_t>::max();
constexpr std::size_t kLatinCacheSize = 256;
// Must stay a power of two, because the slot is chosen by masking with the size minus one.
constexpr std::size_t kKerningCacheSize = 4'096;
constexpr std::uint64_t kEmptyKerningEntry = ~std::uint64_t{0};

OutlinePoint outline_point(const FT_Vector* v) {
  return {static_cast<float>(v->x), static_cast<float>(v->y)};
}

// The four callbacks receive the command vector through `user`. Returning 0 lets
// FT_Outline_Decompose go on; another value would stop it.
int outline_move(const FT_Vector* to, void* user) {
  static_cast<std::vector<OutlineCommand>*>(user)->push_back({OutlineVerb::Move, outline_point(to), {}, {}});
  return 0;
}
int outline_line(const FT_Vector* to, void* user) {
  static_cast<std::vector<OutlineCommand>*>(user)->push_back({OutlineVerb::Line, outline_point(to), {}, {}});
  return 0;
}
// The control point comes first and the end point second; the curve starts where the previous
// command ended.
int outline_conic(const FT_Vector* control, const FT_Vector* to, void* user) {
  static_cast<std::vector<OutlineCommand>*>(user)->push_back(
      {OutlineVerb::Quad, outline_point(control), outline_point(to), {}});
  return 0;
}
int outline_cubic(const FT_Vector* c1, const FT_Vector* c2, const FT_Vector* to, void* user) {
  static_cast<std::vector<OutlineCommand>*>(user)->push_back(
      {OutlineVerb::Cubic, outline_point(c1), outline_point(c2), outline_point(to)});
  return 0;
}

}  // namespace

// Measures are cached after their first query. A cached measure is read without the face's lock (text
// layout asks for a few per character, every frame); only a miss takes the lock and asks FreeType.
struct OutlineFace::Impl {
  // FreeType reads from this buffer for as long as the face is open and makes no copy. It must not
  // be changed or freed before FT_Done_Face.
  std::vector<std::uint8_t> bytes;
  FT_Face face = nullptr;
  FaceMetrics metrics{};
  std::size_t glyph_count = 0;
  bool has_kerning = false;
  // FreeType keeps one glyph slot per face and overwrites it on each load, so the load and the
  // reading of its result must happen under one hold of this lock.
  mutable std::mutex mutex;
  mutable std::unique_ptr<std::atomic<std::uint32_t>[]> latin_ids;
  mutable std::unique_ptr<std::atomic<float>[]> advances;
  mutable std::unique_ptr<std::atomic<std::uint8_t>[]> box_known;  // written after the box, under the lock
  // An empty entry is also a valid answer, as for a space; box_known tells it from a glyph not yet
  // asked for.
  mutable std::vector<std::optional<GlyphBox>> boxes;
  // A direct-mapped cache of kerning pairs: the pair's key in the high half, the value's bits in the low.
  mutable std::unique_ptr<std::atomic<std::uint64_t>[]> kerning_pairs;

  Impl() = default;
  Impl(const Impl&) = delete;
  Impl& operator=(const Impl&) = delete;
  // The body runs before the members are destroyed, so `bytes` still exists while the face is
  // closed.
  ~Impl() {
    if (face != nullptr) {
      const std::lock_guard lock(freetype().mutex);
      FT_Done_Face(face);
    }
  }

  // Loads the glyph unscaled; the face lock is held.
  [[nodiscard]] bool load_unscaled(std::uint32_t glyph) const {
    // On success the outline and metrics lie in face->glyph until the next load.
    if (glyph >= glyph_count) return false;
    return FT_Load_Glyph(face, glyph, FT_LOAD_NO_SCALE | FT_LOAD_NO_HINTING | FT_LOAD_NO_BITMAP) == 0;
  }
};

OutlineFace::OutlineFace(std::unique_ptr<Impl> impl) : impl_(std::move(impl)) {}
// Defined here because destroying the pointer needs the complete Impl type.
OutlineFace::~OutlineFace() = default;

const FaceMetrics& OutlineFace::metrics() const {
  return impl_->metrics;
}
std::size_t OutlineFace::glyph_count() const {
  return impl_->glyph_count;
}
// The view is valid only as long as the face lives.
std::span<const std::uint8_t> OutlineFace::bytes() const {
  return impl_->bytes;
}

std::uint32_t OutlineFace::glyph_id(char32_t character) const {
  if (character < kLatinCacheSize) {
    std::atomic<std::uint32_t>& cached = impl_->latin_ids[character];
    // Relaxed order is enough, as the id is all that is passed on. Two threads that miss together
    // ask twice and store the same id.
    const std::uint32_t known = cached.load(std::memory_order_relaxed);
    if (known != kUnknownGlyph) return known;
    const std::lock_guard lock(impl_->mutex);
    const std::uint32_t id = FT_Get_Char_Index(impl_->face, character);
    cached.store(id, std::memory_order_relaxed);
    return id;
  }
  const std::lock_guard lock(impl_->mutex);
  return FT_Get_Char_Index(impl_->face, character);
}

float OutlineFace::advance(std::uint32_t glyph) const {
  if (glyph >= impl_->glyph_count) return 0.0F;
  std::atomic<float>& cached = impl_->advances[glyph];
  const float known = cached.load(std::memory_order_relaxed);
  if (known != kNoAdvance) return known;
  const std::lock_guard lock(impl_->mutex);
  const float value =
      impl_->load_unscaled(glyph) ? static_cast<float>(impl_->face->glyph->metrics.horiAdvance) : 0.0F;
  // A glyph that fails to load is stored as 0, so it is not tried again.
  cached.store(value, std::memory_order_relaxed);
  return value;
}

float OutlineFace::kerning(std::uint32_t left, std::uint32_t right) const {
  if (!impl_->has_kerning) return 0.0F;
  // Glyph ids of TrueType faces are 16-bit; the key of the empty entry is never a pair's key.
  const bool cacheable = left < 0xFFFFU && right <= 0xFFFFU;
  // Left glyph 3 and right glyph 5 give 3 * 65536 + 5 = 196613. The order of the pair matters.
  const std::uint64_t key = (std::uint64_t{left} << 16) | right;
  std::atomic<std::uint64_t>* entry = nullptr;
  if (cacheable) {
    // Pairs that share a slot replace each other, which costs only another question to FreeType.
    entry = &impl_->kerning_pairs[(key * 0x9E3779B1U >> 12) & (kKerningCacheSize - 1)];
    const std::uint64_t packed = entry->load(std::memory_order_relaxed);
    // Key and value travel in one atomic word, so a reader cannot see the key of one pair with the
    // value of another.
    if ((packed >> 32) == key) return std::bit_cast<float>(static_cast<std::uint32_t>(packed));
  }
  const std::lock_guard lock(impl_->mutex);
  FT_Vector delta{};
  const float value = FT_Get_Kerning(impl_->face, left, right, FT_KERNING_UNSCALED, &delta) == 0
                          ? static_cast<float>(delta.x)
                          : 0.0F;
  if (entry != nullptr)
    entry->store((key << 32) | std::bit_cast<std::uint32_t>(value), std::memory_order_relaxed);
  return value;
}

std::optional<GlyphBox> OutlineFace::glyph_box(std::uint32_t glyph) const {
  if (glyph >= impl_->glyph_count) return std::nullopt;
  // This acquire pairs with the release store below: whoever sees the flag set also sees the
  // finished box.
  if (impl_->box_known[glyph].load(std::memory_order_acquire) != 0) return impl_->boxes[glyph];
  const std::lock_guard lock(impl_->mutex);
  // Another thread may have filled the box while this one waited. Writing it again would race with
  // readers that no longer take the lock.
  if (impl_->box_known[glyph].load(std::memory_order_relaxed) == 0) {
    if (impl_->load_unscaled(glyph) && impl_->face->glyph->format == FT_GLYPH_FORMAT_OUTLINE &&
        impl_->face->glyph->outline.n_points > 0) {
      FT_BBox box{};
      // The control box encloses the control points as well, so it can be larger than the drawn
      // curve.
      FT_Outline_Get_CBox(&impl_->face->glyph->outline, &box);
      impl_->boxes[glyph] = GlyphBox{static_cast<float>(box.xMin), static_cast<float>(box.yMin),
                                     static_cast<float>(box.xMax), static_cast<float>(box.yMax)};
    }
    // Set even when no box was found, so blank glyphs are looked up just once.
    impl_->box_known[glyph].store(1, std::memory_order_release);
  }
  return impl_->boxes[glyph];
}

// Not cached: each call loads and walks the glyph under the lock. An empty result can mean an
// invalid id, a failed load or a glyph without contours.
std::vector<OutlineCommand> OutlineFace::glyph_outline(std::uint32_t glyph) const {
  std::vector<OutlineCommand> commands;
  const std::lock_guard lock(impl_->mutex);
  if (!impl_->load_unscaled(glyph) || impl_->face->glyph->format != FT_GLYPH_FORMAT_OUTLINE) return commands;
  FT_Outline_Funcs funcs{};
  funcs.move_to = outline_move;
  funcs.line_to = outline_line;
  funcs.conic_to = outline_conic;
  funcs.cubic_to = outline_cubic;
  // A failure midway would leave half an outline, so the commands are dropped.
  if (FT_Outline_Decompose(&impl_->face->glyph->outline, &funcs, &commands) != 0) commands.clear();
  return commands;
}

std::shared_ptr<const OutlineFace> outline_face_from_bytes(std::vector<std::uint8_t> bytes) {
  FreeTypeLibrary& library = freetype();
  if (library.library == nullptr || bytes.empty()) return nullptr;
  auto impl = std::make_unique<OutlineFace::Impl>();
  impl->bytes = std::move(bytes);
  {
    // The scope must end before the checks below. If they reject the face, the Impl destructor
    // takes this same lock, and a std::mutex cannot be locked twice by one thread.
    const std::lock_guard lock(library.mutex);
    if (FT_New_Memory_Face(library.library, impl->bytes.data(), static_cast<FT_Long>(impl->bytes.size()), 0,
                           &impl->face) != 0) {
      impl->face = nullptr;
      return nullptr;
    }
  }
  const FT_Face face = impl->face;
  // Only outline faces can be scaled to any size; a face whose ascent is not above its descent
  // would make every scale infinite.
  if (!FT_IS_SCALABLE(face) || face->num_glyphs <= 0 || face->ascender <= face->descender) return nullptr;
  impl->metrics.ascent = static_cast<float>(face->ascender);
  impl->metrics.descent = static_cast<float>(face->descender);
  // The descender is normally negative: ascent 1900, descent -500 and height 2500 leave a gap of
  // 100. A height smaller than the span counts as no gap.
  const int gap = face->height - (face->ascender - face->descender);
  impl->metrics.line_gap = gap > 0 ? static_cast<float>(gap) : 0.0F;
  if (face->units_per_EM > 0) impl->metrics.units_per_em = face->units_per_EM;
  impl->glyph_count = static_cast<std::size_t>(face->num_glyphs);
  impl->has_kerning = FT_HAS_KERNING(face);
  impl->latin_ids = std::make_unique<std::atomic<std::uint32_t>[]>(kLatinCacheSize);
  // The markers are written before the face is shared, so no query can take a zeroed entry for an
  // answer.
  for (std::size_t i = 0; i < kLatinCacheSize; ++i) impl->latin_ids[i].store(kUnknownGlyph);
  impl->advances = std::make_unique<std::atomic<float>[]>(impl->glyph_count);
  for (std::size_t i = 0; i < impl->glyph_count; ++i) impl->advances[i].store(kNoAdvance);
  impl->box_known = std::make_unique<std::atomic<std::uint8_t>[]>(impl->glyph_count);
  for (std::size_t i = 0; i < impl->glyph_count; ++i) impl->box_known[i].store(0);
  impl->boxes.assign(impl->glyph_count, std::nullopt);
  if (impl->has_kerning) {
    impl->kerning_pairs = std::make_unique<std::atomic<std::uint64_t>[]>(kKerningCacheSize);
    for (std::size_t i = 0; i < kKerningCacheSize; ++i) impl->kerning_pairs[i].store(kEmptyKerningEntry);
  }
  return std::make_shared<const OutlineFace>(std::move(impl));
}

std::shared_ptr<const OutlineFace> read_font_file(const std::filesystem::path& path) {
  std::error_code error;
  // symlink_status does not follow links, so a link is refused even when it points to a regular
  // file.
  const std::filesystem::file_status status = std::filesystem::symlink_status(path, error);
  if (error || !std::filesystem::is_regular_file(status)) return nullptr;
  const std::uintmax_t size = std::filesystem::file_size(path, error);
  if (error || size > kMaxFontFileBytes) return nullptr;
  std::ifstream in(path, std::ios::binary);
  if (!in) return nullptr;
  // The file may grow between the size check and the read: read one byte past the limit at most,
  // and refuse when that byte arrives.
  std::vector<std::uint8_t> bytes(static_cast<std::size_t>(size) + 1);
  // Asking for one byte more than the size normally ends in end-of-file, which also sets the fail
  // bit; hence only bad() is tested. A file of 1000 bytes gives a count of 1000 and the buffer
  // shrinks to that.
  in.read(reinterpret_cast<char*>(bytes.data()), static_cast<std::streamsize>(bytes.size()));
  if (in.bad()) return nullptr;
  bytes.resize(static_cast<std::size_t>(in.gcount()));
  // Entered only when the extra byte arrived, meaning the file has grown since it was measured.
  while (in && bytes.size() <= kMaxFontFileBytes) {
    const int c = in.get();
    if (c == std::char_traits<char>::eof()) break;
    bytes.push_back(static_cast<std::uint8_t>(c));
  }
  if (in.bad() || bytes.size() > kMaxFontFileBytes) return nullptr;
  return outline_face_from_bytes(std::move(bytes));
}

}  // namespace zk::ui
