// The fonts that the original-style pages draw in: the font a dialog template names, the fixed
// fonts of the earlier game's front end (the regular and bold "MS Sans Serif" body fonts and the
// bold "System" title) and the four results font roles. Each goes through the UI library's
// front-end font resolver; when that cannot give a checked face the library's proportional family
// stands in and a diagnostic sentence says which font fell back and why.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <expected>
#include <functional>
#include <optional>
#include <string>
#include <string_view>

#include "zk/frontend_menu/menu_resources.h"
#include "zk/ui/frontend_font.h"
#include "zk/ui/text.h"

namespace zk::ui {
class Ui;
class UiContext;
}  // namespace zk::ui

namespace zk::font_roles {

inline constexpr std::size_t kMaxDiagnosticBytes = 512;
inline constexpr std::size_t kTemplateFontCacheEntries = 16;
inline constexpr float kFallbackFontPixels = 12.0F;
// Template weights from this one on are bold.
inline constexpr std::uint16_t kBoldWeight = 600;
// The Windows "default" character set, requested as the ordinary Western set.
inline constexpr std::uint8_t kDefaultCharset = 1;

inline constexpr std::string_view kTemplateFontsKey = "original-template-fonts";
inline constexpr std::string_view kTemplateFontDiagnosticKey = "original-template-font-diagnostic";

// A usable font and, on fallback or when the resolver substituted a face, a sentence of at most
// 512 bytes.
struct ResolvedFrontendFont {
  ui::FontId font{};
  std::optional<std::string> diagnostic{};
  friend bool operator==(const ResolvedFrontendFont&, const ResolvedFrontendFont&) = default;
};

enum class ResultsFontRole : std::uint8_t { Heading = 0, Outcome = 1, Time = 2, Table = 3 };
inline constexpr std::size_t kResultsFontRoleCount = 4;

[[nodiscard]] std::string_view results_font_role_text(ResultsFontRole role);

// The resolver the fonts go through; the process's installed faces unless a caller passes its own.
using FrontendFontResolver = std::function<std::expected<ui::ResolvedFrontendFont, ui::FrontendFontError>(
    const ui::FrontendFontRequest&)>;
[[nodiscard]] const FrontendFontResolver& installed_font_resolver();

// Longer than 512 bytes: cut at the last character boundary at or before byte 509, then "...".
[[nodiscard]] std::string truncate_diagnostic(std::string text);

// The resolver's face with its note, else the proportional family at 12 pixels with a sentence that
// names the requested face and point size and carries the resolver's error.
[[nodiscard]] ResolvedFrontendFont resolve_with_fallback(const ui::FrontendFontRequest& request,
                                                         const FrontendFontResolver& resolver);

// Face name as it stands, twice the point size in half-points, charset 1 as 0, bold from weight
// 600, italic only for an italic byte of 1.
[[nodiscard]] ui::FrontendFontRequest template_font_request(const frontend_menu::TemplateFont& font);

// The template font through the context's 16-entry cache (oldest inserted evicted first); resolved
// only on a miss.
[[nodiscard]] ResolvedFrontendFont resolve_template_font(const ui::UiContext& context,
                                                         const frontend_menu::TemplateFont& font,
                                                         const FrontendFontResolver& resolver);

// Makes the template's font (the regular body font without one) the override font of the region,
// and stores its diagnostic as the template font diagnostic.
void apply_template_fonts(ui::Ui& ui, const frontend_menu::TemplateFont* font);
void apply_template_fonts(ui::Ui& ui, const frontend_menu::TemplateFont* font,
                          const FrontendFontResolver& resolver);

// The diagnostic of the font that `apply_template_fonts` applied last, or none.
[[nodiscard]] std::optional<std::string> template_font_diagnostic(const ui::UiContext& context);

// The fixed fonts, each resolved once per process on first use.
[[nodiscard]] const ResolvedFrontendFont& regular_body_font();
[[nodiscard]] const ResolvedFrontendFont& bold_body_font();
[[nodiscard]] const ResolvedFrontendFont& title_font();
[[nodiscard]] const std::array<ResolvedFrontendFont, kResultsFontRoleCount>& results_font_roles();

// The requests of the fixed fonts and a results role, and a results role through a given resolver.
[[nodiscard]] ui::FrontendFontRequest regular_body_request();
[[nodiscard]] ui::FrontendFontRequest bold_body_request();
[[nodiscard]] ui::FrontendFontRequest title_request();
[[nodiscard]] ui::FrontendFontRequest results_role_request(ResultsFontRole role);
[[nodiscard]] ResolvedFrontendFont resolve_results_role(ResultsFontRole role,
                                                        const FrontendFontResolver& resolver);

}  // namespace zk::font_roles
