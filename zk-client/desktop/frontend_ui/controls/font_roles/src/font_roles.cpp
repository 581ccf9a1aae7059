// Template fonts through their cache, the fixed front-end fonts and the results roles, with the
// fallback to the proportional family and the diagnostics that say so.
#include "zk/font_roles/font_roles.h"

#include <fmt/format.h>
#include <mutex>
#include <utility>
#include <vector>

#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"
#include "zk/ui/widget_memory.h"

namespace zk::font_roles {

namespace {

// Turns a requested face into a font that can be drawn, plus an optional sentence about what was
// substituted. Template fonts become a request, are looked up in a list kept in the context's
// widget memory, and reach the resolver on a miss; the fixed and results fonts are function-local
// statics that bypass that list. Both success and failure end in the same result struct, so
// callers have no error to handle. Applying a template font sets the region's override font and
// stores its diagnostic, which a later query reads back from the same context.
constexpr std::size_t kTruncatedBytes = 509;
constexpr std::string_view kEllipsis = "...";

struct TemplateFontCacheEntry {
  // Compared as a whole with ==. The resolver is not part of the key, so a hit returns what an
  // earlier resolver gave.
  frontend_menu::TemplateFont key;
  ResolvedFrontendFont result;
};
using TemplateFontCache = std::vector<TemplateFontCacheEntry>;
// The stored form of the diagnostic: absent is a value of its own, so that a clean font replaces an
// earlier fallback sentence.
using StoredDiagnostic = std::optional<std::string>;

struct RoleSpec {
  std::string_view text;
  // Twice the point size: 48 is 24 points.
  std::uint16_t half_points;
  bool bold;
  // The same size in pixels at 96 per inch, two thirds of the half-points: 48 gives 32, 18 gives
  // 12.
  float fallback_pixels;
};

// Indexed by the numeric value of ResultsFontRole, so the rows must stay in the enum's order.
constexpr std::array<RoleSpec, kResultsFontRoleCount> kRoles{{
    {"Heading", 48, true, 32.0F},
    {"Outcome", 24, true, 16.0F},
    {"Time", 24, false, 16.0F},
    {"Table", 18, false, 12.0F},
}};

// In UTF-8 a continuation byte has the top bits 10: 0xA9 masks to 0x80 and matches, the lead byte
// 0xC3 masks to 0xC0 and does not.
bool is_continuation_byte(char c) {
  return (static_cast<unsigned char>(c) & 0xC0U) == 0x80U;
}

ui::FontId proportional(float pixels) {
  return ui::FontId{ui::FontFamily{ui::FontFamilyKind::Proportional, {}}, pixels};
}

// "8" for 16 half-points, "8.5" for 17.
std::string point_size_text(std::uint16_t half_points) {
  if (half_points % 2 == 0) return fmt::format("{}", half_points / 2);
  return fmt::format("{}.5", half_points / 2);
}

// A missing substitution note leaves the diagnostic empty, which is how callers tell an exact face
// from a replaced one.
ResolvedFrontendFont from_resolver(const ui::ResolvedFrontendFont& resolved) {
  ResolvedFrontendFont out{resolved.font_id, std::nullopt};
  if (resolved.substitution_note) out.diagnostic = truncate_diagnostic(*resolved.substitution_note);
  return out;
}

ResolvedFrontendFont resolve_fixed(const ui::FrontendFontRequest& request) {
  return resolve_with_fallback(request, installed_font_resolver());
}

}  // namespace

// The role indexes the table unchecked, so it must be one of the four enumerators.
std::string_view results_font_role_text(ResultsFontRole role) {
  return kRoles[static_cast<std::size_t>(role)].text;
}

const FrontendFontResolver& installed_font_resolver() {
  static const FrontendFontResolver resolver = [](const ui::FrontendFontRequest& request) {
    return ui::resolve_frontend_font(request);
  };
  return resolver;
}

std::string truncate_diagnostic(std::string text) {
  if (text.size() <= kMaxDiagnosticBytes) return text;
  // The text has more than 512 bytes here, so index 509 exists. It is the first byte to be
  // dropped; while it continues a character the cut moves back, so that character goes out whole.
  std::size_t cut = kTruncatedBytes;
  while (cut > 0 && is_continuation_byte(text[cut])) --cut;
  text.resize(cut);
  text += kEllipsis;
  return text;
}

// Calls the resolver once and turns its error into a sentence. That sentence spells out "height
// 12" itself, so it must change together with kFallbackFontPixels.
ResolvedFrontendFont resolve_with_fallback(const ui::FrontendFontRequest& request,
                                           const FrontendFontResolver& resolver) {
  const auto resolved = resolver(request);
  if (resolved) return from_resolver(*resolved);
  // The sentence names the face and size that fell back, so that a template's own font is never
  // reported as the body font.
  return ResolvedFrontendFont{proportional(kFallbackFontPixels),
                              truncate_diagnostic(fmt::format(
                                  "Frontend {} {} uses the modern frontend fallback at height 12; original "
                                  "control metrics remain unverified. Resolver error: {}",
                                  request.name, point_size_text(request.size), resolved.error().message()))};
}

ui::FrontendFontRequest template_font_request(const frontend_menu::TemplateFont& font) {
  ui::FrontendFontRequest request;
  request.name = font.typeface;
  // 9 points become 18 half-points; the result has 16 bits, so the doubling is exact up to 32767
  // points.
  request.size = static_cast<std::uint16_t>(font.point_size * 2U);
  // An absent charset and 1 both become 0; others, such as 204, pass through.
  request.charset = font.charset && *font.charset != kDefaultCharset ? *font.charset : 0;
  request.bold = font.weight && *font.weight >= kBoldWeight;
  request.italic = font.italic && *font.italic == 1;
  return request;
}

// Fallback results are cached like real ones, so a face that failed is not tried again until its
// entry is evicted.
ResolvedFrontendFont resolve_template_font(const ui::UiContext& context,
                                           const frontend_menu::TemplateFont& font,
                                           const FrontendFontResolver& resolver) {
  const ui::WidgetId cache_id = ui::widget_id_from_key(kTemplateFontsKey);
  {
    // A hit is served from the stored list in place: the steady cost is one scan of at most 16
    // entries, and a hit leaves the order alone.
    const ui::WidgetMemoryGuard guard(context);
    // Null until the first miss has created the list.
    if (const TemplateFontCache* cache = guard.memory().find_value<TemplateFontCache>(cache_id)) {
      for (const TemplateFontCacheEntry& entry : *cache) {
        if (entry.key == font) return entry.result;
      }
    }
  }
  // The resolver may read font files; the memory lock is not held meanwhile.
  ResolvedFrontendFont result = resolve_with_fallback(template_font_request(font), resolver);
  const ui::WidgetMemoryGuard guard(context);
  // Looked up afresh, because the lock was released during resolution and the list may have been
  // created or changed since.
  TemplateFontCache* cache = guard.memory().find_value<TemplateFontCache>(cache_id);
  if (cache == nullptr) {
    guard.memory().put(cache_id, TemplateFontCache{});
    cache = guard.memory().find_value<TemplateFontCache>(cache_id);
  }
  // New entries go to the back, so the front is the oldest. Evicting before the append keeps the
  // list at 16 or fewer.
  if (cache->size() >= kTemplateFontCacheEntries) cache->erase(cache->begin());
  cache->push_back({font, result});
  return result;
}

void apply_template_fonts(ui::Ui& ui, const frontend_menu::TemplateFont* font) {
  apply_template_fonts(ui, font, installed_font_resolver());
}

void apply_template_fonts(ui::Ui& ui, const frontend_menu::TemplateFont* font,
                          const FrontendFontResolver& resolver) {
  // Without a template font neither the given resolver nor the context's cache is used; the
  // process-wide body font serves.
  const ResolvedFrontendFont resolved =
      font == nullptr ? regular_body_font() : resolve_template_font(ui.context(), *font, resolver);
  ui::ui_style_mut(ui).override_font = resolved.font;
  const ui::WidgetMemoryGuard guard(ui.context());
  guard.memory().put(ui::widget_id_from_key(kTemplateFontDiagnosticKey),
                     StoredDiagnostic{resolved.diagnostic});
}

std::optional<std::string> template_font_diagnostic(const ui::UiContext& context) {
  const ui::WidgetMemoryGuard guard(context);
  const auto stored =
      guard.memory().get<StoredDiagnostic>(ui::widget_id_from_key(kTemplateFontDiagnosticKey));
  // Nothing stored yet and a stored empty diagnostic both read as none.
  return stored ? *stored : std::nullopt;
}

ui::FrontendFontRequest regular_body_request() {
  return ui::FrontendFontRequest{"MS Sans Serif", 16, 0, false, false};
}

ui::FrontendFontRequest bold_body_request() {
  return ui::FrontendFontRequest{"MS Sans Serif", 16, 0, true, false};
}

ui::FrontendFontRequest title_request() {
  return ui::FrontendFontRequest{"System", 20, 0, true, false};
}

ui::FrontendFontRequest results_role_request(ResultsFontRole role) {
  const RoleSpec& spec = kRoles[static_cast<std::size_t>(role)];
  return ui::FrontendFontRequest{"Arial", spec.half_points, 0, spec.bold, false};
}

// Differs from resolve_with_fallback in keeping the role's own pixel size and naming the role
// instead of the face.
ResolvedFrontendFont resolve_results_role(ResultsFontRole role, const FrontendFontResolver& resolver) {
  const RoleSpec& spec = kRoles[static_cast<std::size_t>(role)];
  const auto resolved = resolver(results_role_request(role));
  if (resolved) return from_resolver(*resolved);
  return ResolvedFrontendFont{proportional(spec.fallback_pixels),
                              truncate_diagnostic(fmt::format("Results {} uses a modern fallback: {}.",
                                                              spec.text, resolved.error().message()))};
}

// The static is initialised once, even with concurrent first calls, and the returned reference
// stays valid. A fallback result therefore also lasts for the whole process.
const ResolvedFrontendFont& regular_body_font() {
  static const ResolvedFrontendFont font = resolve_fixed(regular_body_request());
  return font;
}

const ResolvedFrontendFont& bold_body_font() {
  static const ResolvedFrontendFont font = resolve_fixed(bold_body_request());
  return font;
}

const ResolvedFrontendFont& title_font() {
  static const ResolvedFrontendFont font = resolve_fixed(title_request());
  return font;
}

const std::array<ResolvedFrontendFont, kResultsFontRoleCount>& results_font_roles() {
  static const std::array<ResolvedFrontendFont, kResultsFontRoleCount> roles = [] {
    std::array<ResolvedFrontendFont, kResultsFontRoleCount> out;
    // The index doubles as the enum value, so element 0 is Heading and element 3 is Table.
    for (std::size_t i = 0; i < kResultsFontRoleCount; ++i) {
      out[i] = resolve_results_role(static_cast<ResultsFontRole>(i), installed_font_resolver());
    }
    return out;
  }();
  return roles;
}

}  // namespace zk::font_roles
