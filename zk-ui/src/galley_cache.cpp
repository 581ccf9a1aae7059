// The per-thread galley cache and the entry points that go through it.
#include <algorithm>
#include <array>
#include <bit>
#include <cmath>
#include <limits>
#include <span>
#include <string>
#include <unordered_map>
#include <utility>
#include <vector>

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

void put_u64(std::string& out, std::uint64_t v) {
  char bytes[8];
  for (int i = 0; i < 8; ++i) bytes[i] = static_cast<char>(v >> (8 * i));
  out.append(bytes, sizeof bytes);
}

// The fixed-size fields of a key, gathered in place and appended in one call: the key is built for
// every label of every frame.
class KeyRecord {
 public:
  void u8(std::uint8_t v) { bytes_[size_++] = static_cast<char>(v); }
  void u32(std::uint32_t v) {
    for (int i = 0; i < 4; ++i) bytes_[size_++] = static_cast<char>(v >> (8 * i));
  }
  void u64(std::uint64_t v) {
    for (int i = 0; i < 8; ++i) bytes_[size_++] = static_cast<char>(v >> (8 * i));
  }
  void f32(float v) { u32(std::bit_cast<std::uint32_t>(v)); }
  void append_to(std::string& out) const { out.append(bytes_.data(), size_); }

 private:
  // Room for the longest run of fixed fields, the 33 bytes of a section's head.
  std::array<char, 64> bytes_{};
  std::size_t size_ = 0;
};

struct CacheEntry {
  std::shared_ptr<const std::string> key;
  std::shared_ptr<const Galley> galley;
  std::size_t size = 0;
  std::uint64_t stamp = 0;
};

// A remembered hit of a one-section layout: its inputs and the cache entry they found. The entry is
// trusted only while no entry has left the cache since (the generation is unchanged), so a memo hit
// finds exactly what the full key would have found, and bumps the same entry's use stamp. The tags
// of a set lie together apart from the inputs, so that a lookup reads two cache lines of tags and
// the inputs of the one slot whose fingerprint matches.
struct MemoTag {
  std::uint64_t fingerprint = 0;
  std::uint64_t generation = 0;
  // When the slot last answered or was filled, to pick the one to replace within its set.
  std::uint64_t used = 0;
  CacheEntry* entry = nullptr;
};

struct MemoInputs {
  std::string text;
  FontId font;
  std::uint32_t color = 0;
  std::uint32_t width_bits = 0;
};

// One layout of the run of recent calls, in call order, with the cache entry it found.
struct MemoRunStep {
  MemoInputs inputs;
  std::uint64_t generation = 0;
  CacheEntry* entry = nullptr;
};

// Sets of four slots, so that a thousand labels rarely push each other out.
constexpr std::size_t kMemoSlots = 4'096;
// The longest run kept; a longer page starts it again from its start.
constexpr std::size_t kMemoRunSteps = 4'096;
constexpr std::size_t kMemoWays = 4;
// Longer texts and family names go the full way, so that the memo stays small.
constexpr std::size_t kMemoMaxTextBytes = 64;
constexpr std::size_t kMemoMaxNameBytes = 32;

struct GalleyCache {
  std::unordered_map<std::string_view, CacheEntry> entries;
  // Counts the entries that ever left the cache; a memo slot of an older generation is stale.
  std::uint64_t generation = 1;
  std::vector<MemoTag> memo_tags;
  std::vector<MemoInputs> memo_inputs;
  std::uint64_t memo_clock = 0;
  // A page asks for its labels in the same order frame after frame, so the call after a hit at step
  // n is most often the one at step n + 1: tried first, the run is read in order and needs no hash,
  // where the sets above are read at random places. Only a hit in the run's first step starts it
  // again (a new frame).
  std::vector<MemoRunStep> memo_run;
  std::size_t memo_run_next = 0;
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
    cache.generation += 1;
  }
  while (!cache.entries.empty() &&
         (cache.entries.size() >= cache.max_entries || saturating_add(cache.bytes, size) > available)) {
    const auto oldest = std::ranges::min_element(
        cache.entries, [](const auto& a, const auto& b) { return a.second.stamp < b.second.stamp; });
    cache.bytes -= oldest->second.size;
    cache.entries.erase(oldest);
    cache.generation += 1;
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

namespace {

// The key of a job given by its parts, so that a one-section job can be looked up before it is built.
bool identity_key_of(std::string_view domain, std::string_view text, std::span<const LayoutSection> sections,
                     const TextWrapping& wrap, Align halign, std::string& out) {
  out.clear();
  if (text.size() > kMaxKeyedTextBytes || sections.size() > kMaxKeyedSections) return false;
  std::size_t estimate = saturating_add(text.size(), kKeyEstimateBase);
  estimate = saturating_add(estimate, saturating_mul(sections.size(), kSectionKeyEstimate));
  for (const LayoutSection& section : sections) {
    if (section.format.font_id.family.kind == FontFamilyKind::Named) {
      estimate = saturating_add(estimate, section.format.font_id.family.name.size());
    }
  }
  if (estimate > kMaxIdentityKeyBytes) return false;
  out.reserve(estimate + domain.size());
  out.append(domain);
  put_u64(out, text.size());
  out.append(text);
  KeyRecord head;
  head.f32(wrap.max_width);
  head.u64(wrap.max_rows);
  head.u8(wrap.break_anywhere ? 1 : 0);
  head.u8(static_cast<std::uint8_t>(halign));
  head.u64(sections.size());
  head.append_to(out);
  for (const LayoutSection& section : sections) {
    const TextFormat& f = section.format;
    KeyRecord record;
    record.f32(section.leading_space);
    record.u64(section.byte_start);
    record.u64(section.byte_end);
    record.f32(f.font_id.size);
    record.u8(static_cast<std::uint8_t>(f.font_id.family.kind));
    if (f.font_id.family.kind == FontFamilyKind::Named) {
      record.u64(f.font_id.family.name.size());
      record.append_to(out);
      out.append(f.font_id.family.name);
      record = KeyRecord{};
    }
    record.u32(f.color.packed);
    record.u8(f.italics ? 1 : 0);
    record.f32(f.underline.width);
    record.u32(f.underline.color.packed);
    record.f32(f.strikethrough.width);
    record.u32(f.strikethrough.color.packed);
    record.u32(f.background.packed);
    record.append_to(out);
  }
  return true;
}

}  // namespace

bool layout_identity_key(std::string_view domain, const LayoutJob& job, std::string& out) {
  return identity_key_of(domain, job.text, job.sections, job.wrap, job.halign, out);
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

namespace {

std::uint64_t memo_fingerprint(std::string_view text, const FontId& font, Color32 color, float max_width) {
  std::uint64_t h = std::hash<std::string_view>{}(text);
  auto mix = [&h](std::uint64_t v) { h = (h ^ v) * 0x9E37'79B9'7F4A'7C15ULL; };
  mix(std::bit_cast<std::uint32_t>(font.size));
  mix(static_cast<std::uint64_t>(font.family.kind));
  mix(color.packed);
  mix(std::bit_cast<std::uint32_t>(max_width));
  return h ^ (h >> 29);
}

// The inputs of a one-section layout compared as its identity key compares them: a family name only
// for a named family, floats by their bits.
bool memo_matches(const MemoInputs& slot, std::string_view text, const FontId& font, Color32 color,
                  float max_width) {
  return slot.text == text && slot.font.family.kind == font.family.kind &&
         (font.family.kind != FontFamilyKind::Named || slot.font.family.name == font.family.name) &&
         std::bit_cast<std::uint32_t>(slot.font.size) == std::bit_cast<std::uint32_t>(font.size) &&
         slot.color == color.packed && slot.width_bits == std::bit_cast<std::uint32_t>(max_width);
}

void memo_inputs_assign(MemoInputs& inputs, std::string_view text, const FontId& font, Color32 color,
                        float max_width) {
  inputs.text.assign(text);
  inputs.font = font;
  inputs.color = color.packed;
  inputs.width_bits = std::bit_cast<std::uint32_t>(max_width);
}

// The entry of the run's step `at` when it holds these inputs and is still in the cache.
CacheEntry* memo_run_entry(const GalleyCache& cache, std::size_t at, std::string_view text,
                           const FontId& font, Color32 color, float max_width) {
  if (at >= cache.memo_run.size()) return nullptr;
  const MemoRunStep& step = cache.memo_run[at];
  if (step.entry == nullptr || step.generation != cache.generation ||
      !memo_matches(step.inputs, text, font, color, max_width)) {
    return nullptr;
  }
  return step.entry;
}

// Writes the call into the run's next step and moves past it.
void memo_run_record(GalleyCache& cache, CacheEntry* entry, std::string_view text, const FontId& font,
                     Color32 color, float max_width) {
  std::size_t at = cache.memo_run_next;
  if (at >= kMemoRunSteps) at = 0;
  if (at == cache.memo_run.size()) cache.memo_run.emplace_back();
  MemoRunStep& step = cache.memo_run[at];
  memo_inputs_assign(step.inputs, text, font, color, max_width);
  step.generation = cache.generation;
  step.entry = entry;
  cache.memo_run_next = at + 1;
}

// A one-section galley: a cache hit is found from the key alone, without building the job first,
// and a label laid out again unchanged is found through the memo without its key.
std::shared_ptr<const Galley> single_section_galley(std::string text, const FontId& font, Color32 color,
                                                    float max_width) {
  {
    const CacheUse cache;
    const bool memo_fits = text.size() <= kMemoMaxTextBytes && font.family.name.size() <= kMemoMaxNameBytes;
    std::size_t slot = kMemoSlots;
    std::uint64_t fingerprint = 0;
    if (memo_fits) {
      std::size_t next = cache->memo_run_next;
      CacheEntry* entry = memo_run_entry(*cache, next, text, font, color, max_width);
      if (entry == nullptr && next != 0) {
        entry = memo_run_entry(*cache, 0, text, font, color, max_width);
        next = 0;
      }
      if (entry != nullptr) {
        cache->memo_run_next = next + 1;
        entry->stamp = ++cache->use_counter;
        return entry->galley;
      }
      if (cache->memo_tags.empty()) {
        cache->memo_tags.resize(kMemoSlots);
        cache->memo_inputs.resize(kMemoSlots);
      }
      fingerprint = memo_fingerprint(text, font, color, max_width);
      const std::size_t first = fingerprint & (kMemoSlots - kMemoWays);
      const std::uint64_t generation = cache->generation;
      auto live = [generation](const MemoTag& m) { return m.entry != nullptr && m.generation == generation; };
      for (std::size_t way = first; way < first + kMemoWays; ++way) {
        MemoTag& candidate = cache->memo_tags[way];
        const bool candidate_live = live(candidate);
        if (candidate_live && candidate.fingerprint == fingerprint &&
            memo_matches(cache->memo_inputs[way], text, font, color, max_width)) {
          candidate.used = ++cache->memo_clock;
          candidate.entry->stamp = ++cache->use_counter;
          memo_run_record(*cache, candidate.entry, text, font, color, max_width);
          return candidate.entry->galley;
        }
        // The slot to fill on a miss: a dead one, else the one unused the longest.
        if (slot == kMemoSlots) {
          slot = way;
        } else if (const MemoTag& chosen = cache->memo_tags[slot];
                   live(chosen) && (!candidate_live || candidate.used < chosen.used)) {
          slot = way;
        }
      }
    }
    LayoutSection section{0.0F, 0, text.size(), TextFormat{}};
    section.format.font_id = font;
    section.format.color = color;
    const LayoutJob shape;
    TextWrapping wrap = shape.wrap;
    wrap.max_width = max_width;
    if (identity_key_of({}, text, std::span(&section, 1), wrap, shape.halign, cache->key_buffer)) {
      const auto it = cache->entries.find(std::string_view(cache->key_buffer));
      if (it != cache->entries.end()) {
        it->second.stamp = ++cache->use_counter;
        if (slot != kMemoSlots) {
          cache->memo_tags[slot] = MemoTag{fingerprint, cache->generation, ++cache->memo_clock, &it->second};
          memo_inputs_assign(cache->memo_inputs[slot], text, font, color, max_width);
          memo_run_record(*cache, &it->second, text, font, color, max_width);
        }
        return it->second.galley;
      }
    }
  }
  return layout_job_galley(single_section_job(std::move(text), font, color, max_width));
}

}  // namespace

std::shared_ptr<const Galley> layout_no_wrap(std::string text, const FontId& font, Color32 color) {
  return single_section_galley(std::move(text), font, color, std::numeric_limits<float>::infinity());
}

std::shared_ptr<const Galley> layout_wrapped(std::string text, const FontId& font, Color32 color,
                                             float wrap_width) {
  return single_section_galley(std::move(text), font, color, wrap_width);
}

std::shared_ptr<const Galley> FontTextLayout::layout_no_wrap(std::string text, const FontId& font,
                                                             Color32 color) {
  return ui::layout_no_wrap(std::move(text), font, color);
}

}  // namespace zk::ui
