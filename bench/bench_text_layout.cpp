// Text layout and glyph rasterising: 1,000 characters of wrapped text laid out cold (every glyph
// placed again) and from the galley cache, and 100 glyphs rasterised at 16 pixels.
#include <benchmark/benchmark.h>

#include <string>
#include <vector>

#include "zk/ui/font_faces.h"
#include "zk/ui/glyph_raster.h"
#include "zk/ui/text_layout.h"

namespace bench_text_layout {
namespace {

using namespace zk::ui;

// The sentence is 76 bytes long, so 14 copies give 1,064 bytes and the cut to 1,000 ends the text
// on "Tumbets lob ". It is plain ASCII, so bytes equal characters and the cut cannot split one.
std::string thousand_characters() {
  const std::string words = "Tumbets lob shells over the hills while the wind turns and the water rises. ";
  std::string text;
  while (text.size() < 1000) text += words;
  text.resize(1000);
  return text;
}

LayoutJob wrapped_job() {
  LayoutJob job;
  TextFormat format;
  format.font_id = FontId{FontFamily{}, 14.0F};
  format.color = Color32::rgba(255, 255, 255, 255);
  layout_job_append(job, thousand_characters(), 0.0F, format);
  job.wrap.max_width = 320.0F;
  return job;
}

void BM_LayoutWrappedCold(benchmark::State& state) {
  const LayoutJob job = wrapped_job();
  std::vector<LayoutParagraph> paragraphs(1);
  // The text holds no line feed, so a single paragraph ending at the last byte covers it.
  paragraphs[0].byte_end = job.text.size();
  (void)layout_paragraphs(job, paragraphs);  // discovers the faces and warms their glyph measures
  for (auto _ : state) benchmark::DoNotOptimize(layout_paragraphs(job, paragraphs));
}
BENCHMARK(BM_LayoutWrappedCold)->Unit(benchmark::kMicrosecond);

// The untimed call before the loop lays the job out once, so the timed calls with the same job
// find its galley in the cache.
void BM_LayoutWrappedCached(benchmark::State& state) {
  const LayoutJob job = wrapped_job();
  (void)layout_job_galley(job);
  for (auto _ : state) benchmark::DoNotOptimize(layout_job_galley(job));
}
BENCHMARK(BM_LayoutWrappedCached)->Unit(benchmark::kMicrosecond);

void BM_Rasterise100Glyphs16px(benchmark::State& state) {
  const auto face = face_for_font(FontId{}, false);
  if (!face) {
    state.SkipWithError("no proportional face is installed");
    return;
  }
  std::vector<std::uint32_t> glyphs;
  // The code points run from A to z, 58 with the six signs between Z and a, then start again: 100
  // entries are one full round plus A to j. Ids are looked up here to keep that out of the timing.
  for (char32_t c = U'A'; glyphs.size() < 100; c = c == U'z' ? U'A' : c + 1)
    glyphs.push_back(face->glyph_id(c));
  for (auto _ : state) {
    for (const std::uint32_t glyph : glyphs) benchmark::DoNotOptimize(rasterize_glyph(*face, glyph, 16.0F));
  }
}
BENCHMARK(BM_Rasterise100Glyphs16px)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_text_layout
