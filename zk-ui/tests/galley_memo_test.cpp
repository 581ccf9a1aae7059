// The short ways to a cached one-section layout (labels asked for again in the same order, or in
// another) must find exactly what the identity key finds: the same galley, the same refreshed use,
// and nothing once the entry has left the cache.
#include <gtest/gtest.h>

#include <cmath>
#include <limits>
#include <memory>
#include <string>
#include <thread>
#include <vector>

#include "zk/ui/text_layout.h"

namespace {

using namespace zk::ui;

const FontId kMemoPlain{FontFamily{FontFamilyKind::Named, "test:faceless"}, 10.0F};
constexpr Color32 kMemoInk = Color32::rgba(10, 20, 30, 255);
constexpr float kMemoNoWrap = std::numeric_limits<float>::infinity();

// The job that `layout_wrapped` and `layout_no_wrap` stand for.
LayoutJob memo_job(const std::string& text, const FontId& font, Color32 color, float width) {
  LayoutJob job;
  TextFormat format;
  format.font_id = font;
  format.color = color;
  layout_job_append(job, text, 0.0F, format);
  job.wrap.max_width = width;
  return job;
}

template <typename F>
void memo_on_fresh_thread(F body) {
  std::thread thread(body);
  thread.join();
}

TEST(GalleyMemo, LabelsInAnyOrderShareTheGalleyOfTheirJob) {
  memo_on_fresh_thread([] {
    std::vector<std::shared_ptr<const Galley>> first;
    for (int i = 0; i < 50; ++i)
      first.push_back(layout_no_wrap("Row " + std::to_string(i), kMemoPlain, kMemoInk));
    // Twice in order (the run), then backwards and every third (the sets), then in order again.
    for (int pass = 0; pass < 2; ++pass) {
      for (int i = 0; i < 50; ++i)
        EXPECT_EQ(layout_no_wrap("Row " + std::to_string(i), kMemoPlain, kMemoInk), first[i]) << i;
    }
    for (int i = 49; i >= 0; --i)
      EXPECT_EQ(layout_no_wrap("Row " + std::to_string(i), kMemoPlain, kMemoInk), first[i]) << i;
    for (int i = 0; i < 50; i += 3)
      EXPECT_EQ(layout_no_wrap("Row " + std::to_string(i), kMemoPlain, kMemoInk), first[i]) << i;
    for (int i = 0; i < 50; ++i) {
      EXPECT_EQ(layout_job_galley(memo_job("Row " + std::to_string(i), kMemoPlain, kMemoInk, kMemoNoWrap)),
                first[i])
          << i;
    }
    EXPECT_EQ(galley_cache_stats().entries, 50U);
  });
}

TEST(GalleyMemo, EveryInputOfTheLabelTellsItsGalleyApart) {
  memo_on_fresh_thread([] {
    struct Case {
      const char* what;
      std::string text;
      FontId font;
      Color32 color;
      float width;
    };
    const FontId other_name{FontFamily{FontFamilyKind::Named, "test:faceless-2"}, 10.0F};
    const FontId other_size{FontFamily{FontFamilyKind::Named, "test:faceless"}, 11.0F};
    const std::vector<Case> cases = {
        {"base", "Label", kMemoPlain, kMemoInk, 200.0F},
        {"text", "Label!", kMemoPlain, kMemoInk, 200.0F},
        {"family name", "Label", other_name, kMemoInk, 200.0F},
        {"size", "Label", other_size, kMemoInk, 200.0F},
        {"color", "Label", kMemoPlain, Color32::rgba(10, 20, 31, 255), 200.0F},
        {"width", "Label", kMemoPlain, kMemoInk, 201.0F},
    };
    std::vector<std::shared_ptr<const Galley>> galleys;
    // Each case right after the base, so that the run's next step always holds a near miss.
    for (int round = 0; round < 3; ++round) {
      for (std::size_t i = 0; i < cases.size(); ++i) {
        const Case& c = cases[i];
        const auto galley = layout_wrapped(c.text, c.font, c.color, c.width);
        const auto expected = layout_job_galley(memo_job(c.text, c.font, c.color, c.width));
        EXPECT_EQ(galley, expected) << c.what;
        if (round == 0) {
          galleys.push_back(galley);
        } else {
          EXPECT_EQ(galley, galleys[i]) << c.what;
        }
      }
    }
    EXPECT_EQ(galley_cache_stats().entries, cases.size());
  });
}

TEST(GalleyMemo, AnEvictedLabelIsLaidOutAgainAndAUsedOneStays) {
  memo_on_fresh_thread([] {
    const auto kept = layout_no_wrap("kept", kMemoPlain, kMemoInk);
    const auto dropped = layout_no_wrap("dropped", kMemoPlain, kMemoInk);
    // Both asked again, so that the short ways know them, before the cache fills up; the kept one is
    // then asked through them once more.
    EXPECT_EQ(layout_no_wrap("kept", kMemoPlain, kMemoInk), kept);
    EXPECT_EQ(layout_no_wrap("dropped", kMemoPlain, kMemoInk), dropped);
    for (std::size_t i = 2; i < kGalleyCacheMaxEntries; ++i)
      (void)layout_job_galley(memo_job(std::to_string(i), kMemoPlain, kMemoInk, kMemoNoWrap));
    EXPECT_EQ(layout_no_wrap("kept", kMemoPlain, kMemoInk), kept);  // refreshes its use
    (void)layout_no_wrap("one more", kMemoPlain, kMemoInk);         // pushes the oldest out
    EXPECT_EQ(galley_cache_lookup(*kept->identity), kept);
    EXPECT_EQ(galley_cache_lookup(*dropped->identity), nullptr);
    const auto again = layout_no_wrap("dropped", kMemoPlain, kMemoInk);
    EXPECT_NE(again, dropped);
    EXPECT_EQ(again->glyphs.size(), dropped->glyphs.size());
    EXPECT_EQ(galley_cache_lookup(*dropped->identity), again);
  });
}

}  // namespace
