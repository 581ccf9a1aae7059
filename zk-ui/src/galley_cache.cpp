// The per-thread galley cache and the entry points that go through it.
#include <algorithm>
#include <bit>
#include <cmath>
#include <limits>
#include <string>
#include <unordered_map>
#include <utility>

#include "zk/base/crash.h"
#include "zk/ui/text_layout.h"

namespace zk::ui {

namespace {

constexpr std::size_t kGalleyBaseEstimate = 240;
constexpr std::size_t kSectionEstimate = 88;
constexpr std::size_t kGlyphEstimate = 88;
constexpr std::size_t kCaretEstimate = 8;
constexpr std::size_t kRowEstimate = 64;
constexpr std::size_t kNameEstimate = 16;
constexpr std::size_t kSlotOverhead = 41;
constexpr std::size_t kMapOverhead = 104;
constexpr std::size_t kSectionKeyEstimate = 96;
constexpr std::size_t kKeyEstimateBase = 64;

std::size_t saturating_add(std::size_t a, std::size_t b) {
  return a > std::numeric_limits<std::size_t>::max() - b ? std::numeric_limits<std::size_t>::max() : a + b;
}
std::size_t saturating_mul(std::size_t a, std::size_t b) {
  if (a != 0 && b > std::numeric_limits<std::size_t>::max() / a)
    return std::numeric_limits<std::size_t>::max();
  return a * b;
}

void put_u8(std::string& out, std::uint8_t v) {
  out.push_back(static_cast<char>(v));
}
// Little-endian, appended in one call: the key is built for every label of every frame.
void put_u32(std::string& out, std::uint32_t v) {
  char bytes[4];
  for (int i = 0; i < 4; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
  out.append(bytes, sizeof bytes);
}
void put_u64(std::string& out, std::uint64_t v) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
  out.append(bytes, sizeof bytes);
}
void put_f32(std::string& out, float v) {
  put_u32(out, std::bit_cast<std::uint32_t>(v));
}

struct CacheEntry {
  std::shared_ptr<const std::string> key;
  std::shared_ptr<const Galley> galley;
  std::size_t size = 0;
  std::uint64_t stamp = 0;
};

struct GalleyCache {
  std::unordered_map<std::string_view, CacheEntry> entries;
  std::uint64_t use_counter = 0;
  std::size_t bytes = 0;
  std::size_t max_entries = kGalleyCacheMaxEntries;
  std::size_t byte_budget = kGalleyCacheByteBudget;
  std::string key_buffer;
  bool in_use = false;
};

GalleyCache& thread_cache() {
  thread_local GalleyCache cache;
  return cache;
}

// Marks the thread's cache as in use for one operation; using it again meanwhile is a bug.
class CacheUse {
 public:
  CacheUse() : cache_(thread_cache()) {
    ZK_CHECK(!cache_.in_use, "the galley cache is not re-entered");
    cache_.in_use = true;
  }
  CacheUse(const CacheUse&) = delete;
  CacheUse& operator=(const CacheUse&) = delete;
  ~CacheUse() { cache_.in_use = false; }
  GalleyCache& operator*() const { return cache_; }
  GalleyCache* operator->() const { return &cache_; }

 private:
  GalleyCache& cache_;
};

std::shared_ptr<const Galley> lookup_in(GalleyCache& cache, std::string_view key) {
  const auto it = cache.entries.find(key);
  if (it == cache.entries.end()) return nullptr;
  it->second.stamp = ++cache.use_counter;
  return it->second.galley;
}

void insert_in(GalleyCache& cache, std::shared_ptr<const std::string> key,
               std::shared_ptr<const Galley> galley) {
  if (cache.max_entries == 0 || !key || !galley) return;
  const std::size_t size = saturating_add(key->size(), galley_size_estimate(*galley));
  const std::size_t slots = std::max(cache.entries.bucket_count(), cache.entries.size());
  const std::size_t overhead = saturating_add(saturating_mul(slots, kSlotOverhead), kMapOverhead);
  const std::size_t available = cache.byte_budget > overhead ? cache.byte_budget - overhead : 0;
  if (size > available) return;
  if (const auto old = cache.entries.find(*key); old != cache.entries.end()) {
    cache.bytes -= old->second.size;
    cache.entries.erase(old);
  }
  while (!cache.entries.empty() &&
         (cache.entries.size() >= cache.max_entries || saturating_add(cache.bytes, size) > available)) {
    const auto oldest = std::ranges::min_element(
        cache.entries, [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
    cache.bytes -= oldest->second.size;
    cache.entries.erase(oldest);
  }
  const std::string_view view = *key;
  cache.entries.emplace(view, CacheEntry{std::move(key), std::move(galley), size, ++cache.use_counter});
  cache.bytes = saturating_add(cache.bytes, size);
}

void apply_job_alignment(Galley& galley, Align halign) {
  if (halign == Align::Min) return;
  float widest = 0.0F;
  for (const GalleyRow& row : galley.rows) {
    if (!std::isnan(row.width)) widest = std::max(widest, row.width);
  }
  for (std::size_t r = 0; r < galley.rows.size(); ++r) {
    GalleyRow& row = galley.rows[r];
    const float offset = halign == Align::Center ? (widest - row.width) * 0.5F : widest - row.width;
    row.left += offset;
    for (std::size_t g = row.glyph_begin; g < row.glyph_end; ++g) galley.glyphs[g].x += offset;
    for (std::size_t c = row.char_begin; c < row.char_end; ++c) galley.caret_positions[c].x += offset;
    if ((r + 1 == galley.rows.size() || row.ends_paragraph) && row.char_end < galley.caret_positions.size()) {
      galley.caret_positions[row.char_end].x += offset;
    }
  }
  update_galley_ink(galley);
  galley.rect.max.x = std::max(widest, galley.ink_rect.max.x);
}

LayoutJob single_section_job(std::string text, const FontId& font, Color32 color, float max_width) {
  LayoutJob job;
  TextFormat format;
  format.font_id = font;
  format.color = color;
  job.text = std::move(text);
  job.sections.push_back(LayoutSection{0.0F, 0, job.text.size(), std::move(format)});
  job.wrap.max_width = max_width;
  return job;
}

}  // namespace

bool layout_identity_key(std::string_view domain, const LayoutJob& job, std::string& out) {
  out.clear();
  if (job.text.size() > kMaxKeyedTextBytes || job.sections.size() > kMaxKeyedSections) return false;
  std::size_t estimate = saturating_add(job.text.size(), kKeyEstimateBase);
  estimate = saturating_add(estimate, saturating_mul(job.sections.size(), kSectionKeyEstimate));
  for (const LayoutSection& section : job.sections) {
    if (section.format.font_id.family.kind == FontFamilyKind::Named) {
      estimate = saturating_add(estimate, section.format.font_id.family.name.size());
    }
  }
  if (estimate > kMaxIdentityKeyBytes) return false;
  out.reserve(estimate + domain.size());
  out.append(domain);
  put_u64(out, job.text.size());
  out.append(job.text);
  put_f32(out, job.wrap.max_width);
  put_u64(out, job.wrap.max_rows);
  put_u8(out, job.wrap.break_anywhere ? 1 : 0);
  put_u8(out, static_cast<std::uint8_t>(job.halign));
  put_u64(out, job.sections.size());
  for (const LayoutSection& section : job.sections) {
    const TextFormat& f = section.format;
    put_f32(out, section.leading_space);
    put_u64(out, section.byte_start);
    put_u64(out, section.byte_end);
    put_f32(out, f.font_id.size);
    put_u8(out, static_cast<std::uint8_t>(f.font_id.family.kind));
    if (f.font_id.family.kind == FontFamilyKind::Named) {
      put_u64(out, f.font_id.family.name.size());
      out.append(f.font_id.family.name);
    }
    put_u32(out, f.color.packed);
    put_u8(out, f.italics ? 1 : 0);
    put_f32(out, f.underline.width);
    put_u32(out, f.underline.color.packed);
    put_f32(out, f.strikethrough.width);
    put_u32(out, f.strikethrough.color.packed);
    put_u32(out, f.background.packed);
  }
  return true;
}

std::size_t galley_size_estimate(const Galley& galley) {
  std::size_t size = kGalleyBaseEstimate;
  if (galley.job) {
    size = saturating_add(size, galley.job->text.capacity());
    size = saturating_add(size, saturating_mul(kSectionEstimate, galley.job->sections.capacity()));
    for (const LayoutSection& section : galley.job->sections) {
      if (section.format.font_id.family.kind == FontFamilyKind::Named) {
        size = saturating_add(size, section.format.font_id.family.name.size() + kNameEstimate);
      }
    }
  }
  size = saturating_add(size, saturating_mul(kGlyphEstimate, galley.glyphs.capacity()));
  size = saturating_add(size, saturating_mul(kCaretEstimate, galley.caret_positions.capacity()));
  size = saturating_add(size, saturating_mul(kRowEstimate, galley.rows.capacity()));
  if (galley.identity) size = saturating_add(size, galley.identity->size() + kNameEstimate);
  for (const Glyph& glyph : galley.glyphs) {
    if (glyph.font_id.family.kind == FontFamilyKind::Named) {
      size = saturating_add(size, glyph.font_id.family.name.size() + kNameEstimate);
    }
  }
  return size;
}

std::shared_ptr<const Galley> galley_cache_lookup(std::string_view key) {
  const CacheUse cache;
  return lookup_in(*cache, key);
}

void galley_cache_insert(std::shared_ptr<const std::string> key, std::shared_ptr<const Galley> galley) {
  const CacheUse cache;
  insert_in(*cache, std::move(key), std::move(galley));
}

GalleyCacheStats galley_cache_stats() {
  const CacheUse cache;
  return {cache->entries.size(), cache->bytes};
}

std::shared_ptr<const Galley> layout_job_galley(LayoutJob job) {
  std::shared_ptr<const std::string> key;
  {
    const CacheUse cache;
    if (layout_identity_key({}, job, cache->key_buffer)) {
      if (auto hit = lookup_in(*cache, cache->key_buffer)) return hit;
      key = std::make_shared<const std::string>(cache->key_buffer);
    }
  }
  std::vector<LayoutParagraph> paragraphs(1);
  paragraphs[0].byte_end = job.text.size();
  if (job.text.ends_with('\n')) {
    LayoutParagraph tail;
    tail.byte_start = job.text.size();
    tail.byte_end = job.text.size();
    paragraphs.push_back(std::move(tail));
  }
  const Align halign = job.halign;
  auto galley = std::make_shared<Galley>(layout_paragraphs(std::move(job), paragraphs));
  apply_job_alignment(*galley, halign);
  if (!key) return galley;
  galley->identity = key;
  std::shared_ptr<const Galley> shared = std::move(galley);
  galley_cache_insert(std::move(key), shared);
  return shared;
}

std::shared_ptr<const Galley> layout_no_wrap(std::string text, const FontId& font, Color32 color) {
  return layout_job_galley(
      single_section_job(std::move(text), font, color, std::numeric_limits<float>::infinity()));
}

std::shared_ptr<const Galley> layout_wrapped(std::string text, const FontId& font, Color32 color,
                                             float wrap_width) {
  return layout_job_galley(single_section_job(std::move(text), font, color, wrap_width));
}

std::shared_ptr<const Galley> FontTextLayout::layout_no_wrap(std::string text, const FontId& font,
                                                             Color32 color) {
  return ui::layout_no_wrap(std::move(text), font, color);
}

}  // namespace zk::ui
