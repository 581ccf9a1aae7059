// Template fonts, the fixed fonts and the results roles: the requests built from a template font,
// the resolver's success over a face of our own and its failure, the fallback sentences, the
// diagnostic bound, and the cache of sixteen template fonts.
#include "zk/font_roles/font_roles.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/ui/frontend_faces.h"
#include "zk/ui/ui.h"
#include "zk/ui_testkit/font_files.h"
#include "zk/ui_testkit/harness.h"

namespace zk::font_roles {
namespace {

using frontend_menu::TemplateFont;
namespace uit = ui::testing;

// A resolver over a folder of our own face files, counting its calls.
class FaceFolder {
 public:
  // Returns void because ASSERT_TRUE needs it; a failure there leaves only this helper, and the
  // calling test carries on.
  void install_arial() {
    const auto file = ui::frontend_face_file(2, 0);
    ASSERT_TRUE(file.has_value());
    folder_.file(uit::fs::path("truetype") / *file, uit::build_sfnt(uit::frontend_spec(U"Arial", 0)));
  }
  // The returned function captures this object, so the folder must outlive every resolver taken
  // from it. Resolvers from one folder share its counter and face slots.
  [[nodiscard]] FrontendFontResolver resolver() {
    return [this](const ui::FrontendFontRequest& request) {
      // Counted before the lookup, so failed resolutions count too.
      ++calls;
      // Built on the first call and then kept; the tests that need Arial install it before they
      // resolve anything.
      if (!slots_)
        slots_ = std::make_unique<ui::FrontendFaceSlots>(std::vector<uit::fs::path>{folder_.root()});
      return ui::resolve_frontend_font(request, *slots_);
    };
  }
  int calls = 0;

 private:
  // Declared before the slots and so destroyed after them: the directory is still there while the
  // slots are torn down.
  uit::TempFolder folder_;
  std::unique_ptr<ui::FrontendFaceSlots> slots_;
};

// Sets only face and size; weight, italic and charset keep the struct's defaults unless a test
// assigns them.
TemplateFont font(std::string face, std::uint16_t points) {
  TemplateFont f;
  f.typeface = std::move(face);
  f.point_size = points;
  return f;
}

TEST(TemplateFontRequest, WeightCharsetItalicAndSize) {
  struct Case {
    std::optional<std::uint16_t> weight;
    std::optional<std::uint8_t> italic;
    std::optional<std::uint8_t> charset;
    bool bold;
    bool is_italic;
    std::uint8_t wanted_charset;
  };
  // 599 and 600 sit on either side of the bold limit. An absent weight is not bold, an italic byte
  // of 2 is not italic, charset 1 becomes 0 and 204 passes through.
  const std::vector<Case> cases{
      {599, std::nullopt, std::nullopt, false, false, 0},
      {600, std::nullopt, std::nullopt, true, false, 0},
      {std::nullopt, std::nullopt, std::nullopt, false, false, 0},
      {400, 1, 1, false, true, 0},
      {400, 2, 204, false, false, 204},
      {700, 0, 0, true, false, 0},
  };
  for (const Case& c : cases) {
    TemplateFont f = font("MS Sans Serif", 9);
    f.weight = c.weight;
    f.italic = c.italic;
    f.charset = c.charset;
    const ui::FrontendFontRequest request = template_font_request(f);
    EXPECT_EQ(request.name, "MS Sans Serif");
    EXPECT_EQ(request.size, 18) << "a 9-point font is 18 half-points";
    EXPECT_EQ(request.bold, c.bold);
    EXPECT_EQ(request.italic, c.is_italic);
    EXPECT_EQ(request.charset, c.wanted_charset);
  }
}

TEST(Diagnostics, LongTextsAreCutOnACharacterBoundaryWithAnEllipsis) {
  // 509 kept bytes and three dots make exactly 512.
  const std::string cut = truncate_diagnostic(std::string(600, 'a'));
  EXPECT_EQ(cut, std::string(509, 'a') + "...");
  // 512 bytes is the longest text that passes unchanged.
  EXPECT_EQ(truncate_diagnostic(std::string(512, 'b')), std::string(512, 'b'));
  // A two-byte character that straddles byte 509 is left out whole.
  const std::string mixed = std::string(508, 'c') + "\xC3\xA9" + std::string(100, 'd');
  // The lead byte is at index 508 and its continuation at 509, so the cut steps back once and the
  // result has 511 bytes.
  EXPECT_EQ(truncate_diagnostic(mixed), std::string(508, 'c') + "...");
}

TEST(Fallback, TheRegularBodyFontKeepsTheSentenceAndOtherFacesNameThemselves) {
  // No face file is installed, so each request fails and takes the fallback path.
  FaceFolder empty;
  const ResolvedFrontendFont body = resolve_with_fallback(regular_body_request(), empty.resolver());
  // A default-constructed family equals the proportional one that the fallback builds.
  EXPECT_EQ(body.font, (ui::FontId{ui::FontFamily{}, 12.0F}));
  ASSERT_TRUE(body.diagnostic.has_value());
  EXPECT_TRUE(body.diagnostic->starts_with(
      "Frontend MS Sans Serif 8 uses the modern frontend fallback at height 12; original control metrics "
      "remain unverified. Resolver error: "))
      << *body.diagnostic;

  const ResolvedFrontendFont arial =
      resolve_with_fallback(template_font_request(font("Arial", 9)), empty.resolver());
  ASSERT_TRUE(arial.diagnostic.has_value());
  EXPECT_TRUE(arial.diagnostic->starts_with("Frontend Arial 9 uses the modern frontend fallback"))
      << *arial.diagnostic;
  TemplateFont odd = font("Tahoma", 9);
  ui::FrontendFontRequest half = template_font_request(odd);
  // Template sizes are doubled whole points and therefore even; an odd size has to be set by hand
  // to reach the ".5" form.
  half.size = 17;
  EXPECT_TRUE(
      resolve_with_fallback(half, empty.resolver()).diagnostic->starts_with("Frontend Tahoma 8.5 uses"));
}

TEST(Fallback, AResolvedFaceIsUsedAsItIs) {
  FaceFolder folder;
  folder.install_arial();
  const ResolvedFrontendFont arial =
      resolve_with_fallback(template_font_request(font("Arial", 8)), folder.resolver());
  EXPECT_EQ(arial.font.family.name, "zk-frontend/2/0/0");
  // 8 points are 16 half-points, and two thirds of that is about 10.67 pixels.
  EXPECT_FLOAT_EQ(arial.font.size, 16.0F * 2.0F / 3.0F);
  // The exact face was found, so there is no substitution note to carry over.
  EXPECT_EQ(arial.diagnostic, std::nullopt);
}

TEST(ResultsRoles, TheHeadingFallsBackAtThirtyTwoPixels) {
  FaceFolder empty;
  const ResolvedFrontendFont heading = resolve_results_role(ResultsFontRole::Heading, empty.resolver());
  EXPECT_EQ(heading.font, (ui::FontId{ui::FontFamily{}, 32.0F}));
  ASSERT_TRUE(heading.diagnostic.has_value());
  EXPECT_TRUE(heading.diagnostic->starts_with("Results Heading uses a modern fallback: "))
      << *heading.diagnostic;
  // The closing full stop comes from the role's own format string, after the resolver's message.
  EXPECT_TRUE(heading.diagnostic->ends_with("."));
  EXPECT_EQ(resolve_results_role(ResultsFontRole::Table, empty.resolver()).font.size, 12.0F);
  EXPECT_TRUE(results_role_request(ResultsFontRole::Outcome).bold);
  EXPECT_FALSE(results_role_request(ResultsFontRole::Time).bold);
  // 24 half-points are 12 points, the same size as Outcome, which differs in being bold.
  EXPECT_EQ(results_role_request(ResultsFontRole::Time).size, 24);
  EXPECT_EQ(results_font_role_text(ResultsFontRole::Table), "Table");
  // The process's roles always give a usable font.
  EXPECT_GT(results_font_roles()[0].font.size, 0.0F);
}

// Runs `body` once inside a frame with the page's region.
void in_frame(ui_testkit::UiHarness& harness, const std::function<void(ui::Ui&)>& body) {
  // Keeps the body to a single run, however often the harness calls the page function.
  bool done = false;
  harness.set_page([&](ui::Ui& ui) {
    if (!done) body(ui);
    done = true;
  });
  harness.frame();
}

TEST(TemplateFontCache, SixteenEntriesOldestInsertedFirstOut) {
  ui_testkit::UiHarness harness([](ui::Ui&) {});
  FaceFolder empty;
  // One resolver serves the whole test, so the folder's counter shows exactly which lookups missed
  // the cache.
  const FrontendFontResolver resolver = empty.resolver();
  const ui::UiContext& context = harness.context();
  // The point size alone makes the sixteen keys distinct, and together they fill the cache to its
  // limit.
  for (std::uint16_t i = 1; i <= 16; ++i) (void)resolve_template_font(context, font("Face", i), resolver);
  EXPECT_EQ(empty.calls, 16);
  // Hits: no resolution, and the first entry matched most recently is still the oldest inserted.
  for (std::uint16_t i = 1; i <= 16; ++i) (void)resolve_template_font(context, font("Face", i), resolver);
  (void)resolve_template_font(context, font("Face", 1), resolver);
  // The extra hit on entry 1 just before this would protect it under a least-recently-used rule;
  // here it must not.
  EXPECT_EQ(empty.calls, 16);
  (void)resolve_template_font(context, font("Face", 17), resolver);
  // The seventeenth font is a miss, and storing it pushes out entry 1.
  EXPECT_EQ(empty.calls, 17);
  (void)resolve_template_font(context, font("Face", 2), resolver);
  // Checked before entry 1 is asked for again, because that miss would itself evict the oldest
  // entry left.
  EXPECT_EQ(empty.calls, 17) << "the second entry stayed";
  (void)resolve_template_font(context, font("Face", 1), resolver);
  EXPECT_EQ(empty.calls, 18) << "the first entry was evicted";
  // Names that differ only in case are two fonts.
  (void)resolve_template_font(context, font("face", 2), resolver);
  EXPECT_EQ(empty.calls, 19);
}

// Three calls in one region cover a fallback, an exact face and no template font, in that order,
// so each must replace what the one before it left.
TEST(ApplyTemplateFonts, TheRegionUsesTheFontAndTheDiagnosticFollowsTheLastCall) {
  ui_testkit::UiHarness harness([](ui::Ui&) {});
  FaceFolder folder;
  folder.install_arial();
  in_frame(harness, [&](ui::Ui& ui) {
    // Only Arial is installed in the folder, so this name cannot be resolved.
    const TemplateFont missing = font("Nowhere Sans", 8);
    apply_template_fonts(ui, &missing, folder.resolver());
    EXPECT_EQ(ui.style().override_font, (ui::FontId{ui::FontFamily{}, 12.0F}));
    const auto diagnostic = template_font_diagnostic(ui.context());
    // Leaves only the lambda on failure, which also protects the dereference that follows.
    ASSERT_TRUE(diagnostic.has_value());
    EXPECT_TRUE(diagnostic->starts_with("Frontend Nowhere Sans 8 uses"));

    const TemplateFont arial = font("Arial", 8);
    apply_template_fonts(ui, &arial, folder.resolver());
    EXPECT_EQ(ui.style().override_font->family.name, "zk-frontend/2/0/0");
    // The empty diagnostic has to be written over the earlier sentence; skipping the store for a
    // font without one would leave "Nowhere Sans" reported here.
    EXPECT_EQ(template_font_diagnostic(ui.context()), std::nullopt) << "a clean font clears the sentence";

    // The folder's resolver is not consulted for a null font. The body font comes from the faces
    // installed on the machine, so the expected values are read from regular_body_font() instead
    // of being written out.
    apply_template_fonts(ui, nullptr, folder.resolver());
    EXPECT_EQ(ui.style().override_font, regular_body_font().font);
    EXPECT_EQ(template_font_diagnostic(ui.context()), regular_body_font().diagnostic);
  });
}

}  // namespace
}  // namespace zk::font_roles
