// The world texts through the world paint pass: health notices, name labels with their
// accessibility nodes, moving texts and font texts, in a palette font when it is loaded and in the UI
// font otherwise, and the failures that end the pass.
#include "zk/presentation/world_texts.h"

#include <gtest/gtest.h>

#include <array>
#include <cstdint>
#include <memory>
#include <optional>
#include <string>
#include <tuple>
#include <utility>
#include <variant>
#include <vector>

#include "world_texts_doubles.h"
#include "zk/engine/match_engine.h"
#include "zk/formats/team_record.h"
#include "zk/match_ui/label_layout.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/text.h"

namespace zk::presentation::world_texts_test {
namespace {

using test::ForwardingHarness;
using test::world_packet;

constexpr std::int32_t kOne = 0x10000;
const std::vector<std::uint8_t> kFontPalette = {10, 20, 30, 200, 100, 0};

std::vector<std::uint8_t> bytes(std::string_view text) {
  return {text.begin(), text.end()};
}

// Team 1 ("Reds") with tumbet 1 ("Alf") in slot 0, health 90, a notice of -5; the palette fonts of
// the colour indices that a test loads.
struct TextRun {
  ForwardingHarness h;
  TextRun() {
    test::TextTeam reds;
    reds.name = bytes("Reds");
    reds.tumbets[0] = bytes("Alf");
    texts().teams[1] = reds;
    texts().actors[0] = TextActorFacts{1, 1, 90, -5};
  }
  test::WorldTextEngineDouble& texts() { return h.painters.texts; }
  std::vector<test::RendererCall>& calls() { return h.painters.renderer.calls; }
  void load_font(std::uint8_t colour, std::int16_t row_height = 11) {
    texts().fonts[colour] = PaletteFont{nullptr, kFontPalette, row_height};
  }
  ui::FrameOutput run(WorldPacketPayload payload, WorldPacketSource source = {}) {
    WorldQueue queue;
    queue.push_back(world_packet(std::move(payload), source));
    return h.run(std::move(queue));
  }
};

// The galleys a frame painted, with their positions.
std::vector<ui::TextShape> texts_of(const ui::FrameOutput& output) {
  std::vector<ui::TextShape> found;
  for (const ui::ClippedShape& shape : output.shapes) {
    if (const auto* text = std::get_if<ui::TextShape>(&shape.shape.value)) found.push_back(*text);
  }
  return found;
}

TEST(WorldTexts, AHealthNoticeOfTeamSixUsesColourFourteenWithItsTextCacheStyle) {
  TextRun run;
  run.texts().actors[3] = TextActorFacts{6, 2, 40, 25};
  run.load_font(14);
  run.load_font(15, 11);
  run.h.paint.inputs.fade = FadePair{0x8000, 0};
  run.h.paint.inputs.entity_view.zoom = 2.0F;
  (void)run.run(HealthNoticePacket{3, {100 * kOne, 50 * kOne}});
  ASSERT_TRUE(run.h.result().has_value()) << run.h.result().error().message();
  ASSERT_EQ(run.calls().size(), 1u);
  const test::RendererCall& call = run.calls()[0];
  EXPECT_FALSE(call.glyphs);
  EXPECT_EQ(call.colour, 14);
  EXPECT_EQ(call.text, bytes("25"));
  EXPECT_EQ(call.point, (ui::Vec2{200.0F, 100.0F}));
  EXPECT_EQ(call.scale, 2.0F);
  EXPECT_EQ(call.style.max_width, 48u);
  EXPECT_EQ(call.style.max_height, 12u);
  EXPECT_TRUE(call.style.first_colour_on);
  EXPECT_EQ(call.style.first_colour, ui::Color32::rgba(0, 0, 0, 255));
  EXPECT_TRUE(call.style.second_colour_on);
  EXPECT_EQ(call.style.second_colour, ui::Color32::rgba(78, 78, 78, 255));  // 157 - ceil(157 / 2)
  EXPECT_EQ(call.style.palette, (std::vector<std::uint8_t>{5, 10, 15, 100, 50, 0}));
}

TEST(WorldTexts, TheHeightBoundFollowsTheWhiteFont) {
  for (const auto& [white, row_height, bound] : std::vector<std::tuple<bool, std::int16_t, std::uint32_t>>{
           {false, 0, 1}, {true, -1, 9}, {true, 11, 12}}) {
    TextRun run;
    run.load_font(9);
    if (white) run.load_font(15, row_height);
    EXPECT_EQ(text_cache_height_bound(run.texts()), bound);
    (void)run.run(HealthNoticePacket{0, {}});
    ASSERT_EQ(run.calls().size(), 1u);
    EXPECT_EQ(run.calls()[0].style.max_height, bound);
    // Without a fade the font's own palette is handed on.
    EXPECT_EQ(run.calls()[0].style.palette, kFontPalette);
  }
}

TEST(WorldTexts, AHealthNoticeWithoutItsFontIsDrawnInWhiteInTheUiFont) {
  TextRun run;
  const ui::FrameOutput output = run.run(HealthNoticePacket{0, {100 * kOne, 50 * kOne}});
  ASSERT_TRUE(run.h.result().has_value());
  const std::vector<ui::TextShape> texts = texts_of(output);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].galley->job->text, "-5");
  EXPECT_EQ(texts[0].fallback_color, ui::Color32::rgba(255, 255, 255, 255));
  // Two characters of 7 points by 17.5, centred on the point.
  EXPECT_EQ(texts[0].pos, (ui::Vec2{93.0F, 41.25F}));
}

TEST(WorldTexts, ARefusingRendererLeavesTheTextToTheUiFont) {
  TextRun run;
  run.load_font(9);
  run.h.painters.renderer.fail = true;
  const ui::FrameOutput output = run.run(HealthNoticePacket{0, {}});
  ASSERT_TRUE(run.h.result().has_value());
  EXPECT_EQ(run.calls().size(), 1u);
  EXPECT_EQ(texts_of(output).size(), 1u);
}

TEST(WorldTexts, HealthNoticeRefusalsEndThePass) {
  for (const auto& [slot, team, text] : std::vector<std::tuple<std::uint32_t, std::int32_t, std::string>>{
           {5, 1, "The admitted health notice has no actor."},
           {48, 1, "The admitted health notice has no actor."},
           {0, 248, "The health notice team is outside the font selector domain."},
           {0, -9, "The health notice team is outside the font selector domain."}}) {
    TextRun run;
    run.texts().actors[0].team = team;
    WorldQueue queue;
    queue.push_back(world_packet(HealthNoticePacket{slot, {}}));
    queue.push_back(world_packet(FontTextPacket{15, {}, "later"}));
    const ui::FrameOutput output = run.h.run(std::move(queue));
    ASSERT_FALSE(run.h.result().has_value());
    EXPECT_EQ(run.h.result().error().message(), text);
    EXPECT_TRUE(texts_of(output).empty());
  }
}

TEST(WorldTexts, NameLabelLinesUseTheirBoundsAndTheComputerSuffix) {
  TextRun run;
  run.load_font(9);
  run.texts().teams[1].computer = true;
  (void)run.run(TumbetLabelPacket{9, 1, 0, {}});
  (void)run.run(TumbetLabelPacket{9, 0, 0, {}});
  ASSERT_TRUE(run.h.result().has_value()) << run.h.result().error().message();
  ASSERT_EQ(run.calls().size(), 2u);
  EXPECT_EQ(run.calls()[0].text, bytes("90"));
  EXPECT_EQ(run.calls()[0].style.max_width, 48u);
  EXPECT_EQ(run.calls()[1].text, bytes("Alf (CPU)"));
  EXPECT_EQ(run.calls()[1].style.max_width, 256u);
  ASSERT_EQ(run.h.painters.labels.size(), 2u);
  EXPECT_TRUE(run.h.painters.labels[1].palette_font);
  EXPECT_EQ(run.h.painters.labels[1].description,
            "Original raw byte glyphs; world queue key and label position use retained actor state.");
}

TEST(WorldTexts, WithoutPaletteFontsANameLabelShowsTheVisibleLabelAndItsHealth) {
  TextRun run;
  ui::set_accessibility_active(run.h.paint.context);
  run.h.paint.inputs.entity_view.screen_origin = {10.0F, 20.0F};
  const ui::FrameOutput output = run.run(TumbetLabelPacket{9, 0, 0, {100 * kOne, 50 * kOne}});
  ASSERT_TRUE(run.h.result().has_value()) << run.h.result().error().message();
  const std::vector<ui::TextShape> texts = texts_of(output);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].galley->job->text, "Reds \u00B7 Alf (T1 M1) \u00B7 Health: 90");
  ASSERT_EQ(run.h.painters.labels.size(), 1u);
  const TumbetLabelDrawn& drawn = run.h.painters.labels[0];
  EXPECT_FALSE(drawn.palette_font);
  EXPECT_EQ(drawn.description, "The admitted original font selector is unavailable.");
  EXPECT_EQ(drawn.accessible_text, "Team 1: Reds; tumbet 1: Alf; health 90");
  EXPECT_FLOAT_EQ((drawn.rect.min.x + drawn.rect.max.x) / 2.0F, 110.0F);
  EXPECT_FLOAT_EQ((drawn.rect.min.y + drawn.rect.max.y) / 2.0F, 70.0F);

  // The label is a node of the accessibility tree over the rectangle it took.
  ASSERT_TRUE(output.accessibility_update.has_value());
  bool found = false;
  for (const auto& [id, node] : output.accessibility_update->nodes) {
    if (node.value != drawn.accessible_text) continue;
    found = true;
    EXPECT_EQ(node.role, ui::Role::Label);
    EXPECT_EQ(node.bounds, (std::array<double, 4>{drawn.rect.min.x, drawn.rect.min.y, drawn.rect.max.x,
                                                  drawn.rect.max.y}));
    EXPECT_EQ(node.description,
              std::optional<std::string>("The admitted original font selector is unavailable."));
  }
  EXPECT_TRUE(found);
}

// Three tumbets 20 pixels apart, two of team 1 and, between them, the acting tumbet of team 2, each
// with both label lines 42 and 25 pixels above it, drawn in the UI font: their labels would run into
// each other. The acting team's label stays where its packets put it, the others move up into rows
// of their own, each tumbet's two lines together, and no label overlaps another tumbet's.
TEST(WorldTexts, TheLabelsOfTumbetsStandingCloseTogetherAreDrawnApart) {
  TextRun run;
  ui::set_accessibility_active(run.h.paint.context);
  test::TextTeam blues;
  blues.name = bytes("Blues");
  blues.tumbets[0] = bytes("Bo");
  run.texts().teams[2] = blues;
  run.texts().teams[1].tumbets[1] = bytes("Ann");
  run.texts().actors[1] = TextActorFacts{1, 2, 80, 0};
  run.texts().actors[8] = TextActorFacts{2, 1, 100, 0};
  auto engine = std::make_unique<engine::MatchEngine>();
  engine->turn.owner_present = 1;
  engine->turn.owner_team = 2;
  engine->turn.owner_member = 1;
  run.h.paint.inputs.engine = engine.get();

  const std::array<std::uint32_t, 3> slots{0, 8, 1};
  WorldQueue queue;
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const std::int32_t x = (200 + 20 * static_cast<std::int32_t>(k)) * kOne;
    const auto colour = static_cast<std::uint8_t>(slots[k] == 8 ? 10 : 9);
    queue.push_back(world_packet(TumbetLabelPacket{colour, 1, slots[k], {x, (300 - 25) * kOne}}));
    queue.push_back(world_packet(TumbetLabelPacket{colour, 0, slots[k], {x, (300 - 42) * kOne}}));
  }
  const ui::FrameOutput output = run.h.run(std::move(queue));
  ASSERT_TRUE(run.h.result().has_value()) << run.h.result().error().message();
  const std::vector<TumbetLabelDrawn>& drawn = run.h.painters.labels;
  ASSERT_EQ(drawn.size(), 6u);

  // The acting tumbet's lines are centred on their points.
  EXPECT_FLOAT_EQ(drawn[2].rect.center().x, 220.0F);
  EXPECT_FLOAT_EQ(drawn[2].rect.center().y, 275.0F);
  EXPECT_FLOAT_EQ(drawn[3].rect.center().y, 258.0F);
  for (std::size_t k = 0; k < slots.size(); ++k) {
    const ui::Rect& health = drawn[2 * k].rect;
    const ui::Rect& name = drawn[2 * k + 1].rect;
    EXPECT_FLOAT_EQ(health.center().x, 200.0F + 20.0F * static_cast<float>(k)) << "only up, never aside";
    EXPECT_LE(health.center().y, 275.0F) << "never down";
    EXPECT_FLOAT_EQ(health.center().y - name.center().y, 17.0F) << "the lines of slot " << slots[k];
    for (std::size_t j = k + 1; j < slots.size(); ++j) {
      for (const std::size_t a : {2 * k, 2 * k + 1}) {
        for (const std::size_t b : {2 * j, 2 * j + 1}) {
          EXPECT_FALSE(match_ui::labels_overlap(drawn[a].rect, drawn[b].rect))
              << "labels of slots " << slots[k] << " and " << slots[j];
        }
      }
    }
  }
  EXPECT_LT(drawn[0].rect.center().y, 275.0F) << "team 1's first tumbet moved up";
  EXPECT_LT(drawn[4].rect.center().y, drawn[0].rect.center().y) << "its second tumbet took the row above";

  // Each label's node covers the rectangle it was drawn in, where it was moved to.
  ASSERT_TRUE(output.accessibility_update.has_value());
  for (const TumbetLabelDrawn& label : drawn) {
    bool found = false;
    for (const auto& [id, node] : output.accessibility_update->nodes) {
      if (node.value != label.accessible_text ||
          node.bounds !=
              std::array<double, 4>{label.rect.min.x, label.rect.min.y, label.rect.max.x, label.rect.max.y}) {
        continue;
      }
      found = true;
    }
    EXPECT_TRUE(found) << label.accessible_text;
  }
}

// The labels that tumbet packets draw after their tumbets take part in the same layout as the
// queue's label lines: one slot's label over another's is moved up, a slot's label and its lines
// move as one, and a label apart from the others keeps its place. Without a turn no team is kept.
TEST(WorldTexts, TheTumbetsOwnLabelsAreLaidOutWithTheLabelLines) {
  TextRun run;
  run.load_font(9);
  // Slots 2 and 3 have labels of their own, 40 points wide and 10 high, over each other; slot 0's
  // label line (20 x 8 in the palette font) stands over both; slot 5's label is far away.
  auto& labels = run.h.painters.entity_labels;
  labels[2] = TumbetLabelPlace{ui::Rect{{100.0F, 90.0F}, {140.0F, 100.0F}}, 1};
  labels[3] = TumbetLabelPlace{ui::Rect{{120.0F, 90.0F}, {160.0F, 100.0F}}, 2};
  labels[5] = TumbetLabelPlace{ui::Rect{{400.0F, 90.0F}, {440.0F, 100.0F}}, 2};
  WorldQueue queue;
  for (const std::uint32_t slot : {2u, 3u, 5u}) queue.push_back(world_packet(WorldEntityPacket{0, slot}));
  queue.push_back(world_packet(TumbetLabelPacket{9, 1, 0, {130 * kOne, 96 * kOne}}));
  (void)run.h.run(std::move(queue));
  ASSERT_TRUE(run.h.result().has_value()) << run.h.result().error().message();
  const std::vector<std::pair<std::uint32_t, float>>& shifts = run.h.painters.entity_shifts;
  ASSERT_EQ(shifts.size(), 3u);
  EXPECT_EQ(shifts[0], (std::pair<std::uint32_t, float>{2, 0.0F})) << "the first label stays";
  EXPECT_EQ(shifts[1], (std::pair<std::uint32_t, float>{3, -12.0F})) << "2 points above slot 2's";
  EXPECT_EQ(shifts[2], (std::pair<std::uint32_t, float>{5, 0.0F})) << "alone";
  // Slot 0's line (120..140 by 92..100) overlaps slot 2's label and, one row up, slot 3's, so it
  // ends a row above that.
  ASSERT_EQ(run.h.painters.labels.size(), 1u);
  EXPECT_EQ(run.h.painters.labels[0].rect, (ui::Rect{{120.0F, 68.0F}, {140.0F, 76.0F}}));
}

TEST(WorldTexts, NameLabelRefusalsEndThePass) {
  struct Case {
    std::uint32_t slot;
    TextActorFacts actor;
    bool record;
    std::string text;
  };
  for (const Case& c :
       std::vector<Case>{{7, {1, 1, 90, 0}, true, "The admitted label has no live actor."},
                         {0, {0, 1, 90, 0}, true, "The admitted label has no checked team identity."},
                         {0, {7, 1, 90, 0}, true, "The admitted label has no checked team identity."},
                         {0, {1, 1, 90, 0}, false, "The admitted label has no retained team record."},
                         {0, {1, 1, std::nullopt, 0}, true, "The admitted label has no health owner."},
                         {0, {1, 9, 90, 0}, true, "The admitted label has no checked tumbet identity."},
                         {0, {1, 0, 90, 0}, true, "The admitted label has no checked tumbet identity."}}) {
    TextRun run;
    run.texts().actors[0] = c.actor;
    if (!c.record) run.texts().teams.clear();
    (void)run.run(TumbetLabelPacket{9, 0, c.slot, {}});
    ASSERT_FALSE(run.h.result().has_value()) << c.text;
    EXPECT_EQ(run.h.result().error().message(), c.text);
  }
}

TEST(WorldTexts, EmptyNamesAndNamesAtTheirLengthLimitDraw) {
  const std::vector<std::uint8_t> longest_team(formats::kTeamNameBytes - 1, 0xE9);
  const std::vector<std::uint8_t> longest_tumbet(formats::kTeamTumbetBytes - 1, 'z');
  for (const bool font : {false, true}) {
    TextRun run;
    if (font) {
      run.load_font(9);
      run.load_font(10);
    }
    run.texts().teams[1].name.clear();
    run.texts().teams[1].tumbets[0].clear();
    run.texts().teams[1].tumbets[1] = longest_tumbet;
    test::TextTeam& greens = run.texts().teams[2];
    greens.name = longest_team;
    greens.tumbets[7] = longest_tumbet;
    greens.computer = true;
    run.texts().actors[1] = TextActorFacts{1, 2, 100, 0};
    run.texts().actors[2] = TextActorFacts{2, 8, -3, 0};
    WorldQueue queue;
    for (const std::uint32_t slot : {0u, 1u, 2u}) {
      for (const std::uint8_t line : {std::uint8_t{0}, std::uint8_t{1}}) {
        queue.push_back(
            world_packet(TumbetLabelPacket{static_cast<std::uint8_t>(9 + slot / 2), line, slot, {}}));
      }
      queue.push_back(world_packet(HealthNoticePacket{slot, {}}));
    }
    (void)run.h.run(std::move(queue));
    ASSERT_TRUE(run.h.result().has_value()) << run.h.result().error().message();
    ASSERT_EQ(run.h.painters.labels.size(), 6u);
    EXPECT_EQ(run.h.painters.labels[0].accessible_text, "Team 1: ; tumbet 1: ; health 90");
    EXPECT_EQ(run.h.painters.labels[5].accessible_text.find("Team 2: \u00E9\u00E9"), 0u);
    if (font) {
      // The renderer gets the name bytes as they are, with the computer suffix.
      std::vector<std::uint8_t> expected = longest_tumbet;
      for (const char c : std::string_view(" (CPU)")) expected.push_back(static_cast<std::uint8_t>(c));
      EXPECT_EQ(run.calls()[6].text, expected);
      EXPECT_TRUE(run.calls()[0].text.empty());
    }
  }
}

TEST(WorldTexts, TumbetLabelTextsCheckTheirIdentity) {
  const std::vector<std::uint8_t> name = bytes("Back\\slash");
  const std::vector<std::uint8_t> tumbet = bytes("Bo\x81");
  TumbetTeamRecord record;
  record.team_name = name;
  record.tumbet_names[2] = tumbet;
  record.team_number = 3;
  const std::optional<TumbetLabelTexts> texts = tumbet_label_texts(3, 11, record, 3, -12);
  ASSERT_TRUE(texts.has_value());
  EXPECT_EQ(texts->visible_label, "Back\\\\slash \u00B7 Bo\\x81 (T3 M3)");
  EXPECT_EQ(texts->accessible_text, "Team 3: Back\\\\slash; tumbet 3: Bo\\x81; health -12");
  EXPECT_EQ(texts->health_text, "-12");
  EXPECT_EQ(texts->font_file, "data\\fnt\\stdgrn1.fnt");

  EXPECT_FALSE(tumbet_label_texts(2, 11, record, 3, 0));  // another team
  EXPECT_FALSE(tumbet_label_texts(3, 12, record, 3, 0));  // another colour
  EXPECT_FALSE(tumbet_label_texts(3, 11, record, 9, 0));  // no such tumbet
  record.team_number = 7;
  EXPECT_FALSE(tumbet_label_texts(7, 15, record, 3, 0));  // no such team

  EXPECT_EQ(tumbet_display_name(record, 3, false), std::optional(tumbet));
  EXPECT_FALSE(tumbet_display_name(record, 0, true));
}

TEST(WorldTexts, AMovingTextShowsItsBytesUpToTheFirstZero) {
  for (const std::size_t zero_at : {std::size_t{16}, std::size_t{3}}) {
    TextRun run;
    run.load_font(15);
    run.texts().moving_texts[12] = 77;
    MovingTextPacket packet;
    packet.colour = 15;
    packet.text_slot = 12;
    packet.identity = 77;
    packet.box_width = 48;
    packet.box_height = 20;
    packet.text.fill('7');
    if (zero_at < packet.text.size()) packet.text[zero_at] = 0;
    (void)run.run(packet);
    ASSERT_TRUE(run.h.result().has_value()) << run.h.result().error().message();
    ASSERT_EQ(run.calls().size(), 1u);
    EXPECT_EQ(run.calls()[0].text, std::vector<std::uint8_t>(zero_at, '7'));
    EXPECT_EQ(run.calls()[0].style.max_width, 48u);
    EXPECT_EQ(run.calls()[0].style.max_height, 20u);
  }
}

TEST(WorldTexts, AMovingTextOfAStaleOrMissingSlotEndsThePass) {
  for (const auto& [slot, identity] :
       std::vector<std::pair<std::uint32_t, std::uint64_t>>{{96, 77}, {12, 78}, {13, 77}}) {
    TextRun run;
    run.texts().moving_texts[12] = 77;
    run.texts().moving_texts[96] = 77;  // never consulted: past the cache
    MovingTextPacket packet;
    packet.text_slot = slot;
    packet.identity = identity;
    (void)run.run(packet);
    ASSERT_FALSE(run.h.result().has_value());
    EXPECT_EQ(run.h.result().error().message(),
              "The admitted moving-text bitmap cache has a stale recipient.");
  }
}

TEST(WorldTexts, AFontTextUsesTheGlyphRendererAtAPositiveZoomAndTheUiFontOtherwise) {
  TextRun run;
  run.load_font(12);
  run.h.paint.inputs.fade = FadePair{0, 0x4000};  // no outer fade: the copy equals the palette
  (void)run.run(FontTextPacket{12, {30 * kOne, 40 * kOne}, "12"});
  ASSERT_TRUE(run.h.result().has_value());
  ASSERT_EQ(run.calls().size(), 1u);
  EXPECT_TRUE(run.calls()[0].glyphs);
  EXPECT_EQ(run.calls()[0].palette, kFontPalette);
  EXPECT_EQ(run.calls()[0].point, (ui::Vec2{30.0F, 40.0F}));

  run.h.paint.inputs.entity_view.zoom = 0.0F;
  const ui::FrameOutput zoomless = run.run(FontTextPacket{12, {30 * kOne, 40 * kOne}, "12"});
  EXPECT_EQ(run.calls().size(), 1u);
  const std::vector<ui::TextShape> texts = texts_of(zoomless);
  ASSERT_EQ(texts.size(), 1u);
  EXPECT_EQ(texts[0].galley->job->text, "12");

  // Bytes that are not UTF-8 are shown with replacement characters.
  TextRun unloaded;
  const ui::FrameOutput output = unloaded.run(FontTextPacket{12, {}, "a\xFF"});
  ASSERT_EQ(texts_of(output).size(), 1u);
  EXPECT_EQ(texts_of(output)[0].galley->job->text, "a\uFFFD");
}

TEST(WorldTexts, AnAnchoredFontTextFollowsItsEntity) {
  TextRun run;
  run.load_font(15);
  const MotionKey key = MotionKey::entity(MotionTag::CommonEntity, 4, 99);
  run.h.paint.motion.push_back(MotionRecord{key, {100 * kOne, 0}, {100 * kOne, 0}, {110 * kOne, 0}});
  run.h.paint.inputs.interpolation_fraction = 0.5;
  (void)run.run(AnchoredFontTextPacket{15, {100 * kOne, 10 * kOne}, "x"},
                WorldPacketSource{WorldPacketSource::kCommonEntity, 4, 99});
  (void)run.run(AnchoredFontTextPacket{15, {100 * kOne, 10 * kOne}, "x"},
                WorldPacketSource{WorldPacketSource::kCommonEntity, 4, 98});  // another identity
  (void)run.run(FontTextPacket{15, {100 * kOne, 10 * kOne}, "x"},
                WorldPacketSource{WorldPacketSource::kCommonEntity, 4, 99});  // kind 11 never anchors
  ASSERT_EQ(run.calls().size(), 3u);
  EXPECT_EQ(run.calls()[0].point, (ui::Vec2{105.0F, 10.0F}));
  EXPECT_EQ(run.calls()[1].point, (ui::Vec2{100.0F, 10.0F}));
  EXPECT_EQ(run.calls()[2].point, (ui::Vec2{100.0F, 10.0F}));
}

}  // namespace
}  // namespace zk::presentation::world_texts_test
