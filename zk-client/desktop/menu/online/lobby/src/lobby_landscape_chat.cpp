// The lobby's landscape panel with its picture and caption, the chat panel and the invite row.
#include "zk/menu_online_lobby/lobby_landscape_chat.h"

#include <algorithm>
#include <cstdint>
#include <utility>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_panels.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu_online/online_text_field.h"
#include "zk/network_lobby/network_setup.h"
#include "zk/ui/accessibility.h"
#include "zk/ui/context.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

#include "zk/base/ascii.h"

namespace zk::menu_online_lobby {
namespace {

using menu::MenuFrame;
using menu_online::LobbyPageView;
using menu_online::OnlineAction;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

// The caption's title and the invite code use this ink. The brown below it marks secondary text:
// the subtitle, the "Invite code" label and the sentence in the invite row.
constexpr Color32 kCaptionInk = Color32::rgba(58, 26, 8, 255);
constexpr Color32 kCaptionBrown = Color32::rgba(107, 58, 18, 255);
constexpr Color32 kPictureGround = Color32::rgba(13, 22, 48, 255);
// Alpha 179 of 255 is about 70 %, so the sentence takes on some of the dark ground painted beneath
// it.
constexpr Color32 kPictureText = Color32::rgba(255, 250, 240, 179);
// The terrain's proportion, 1920 : 696.
constexpr float kTerrainAspect = 1920.0F / 696.0F;
// While the check of the Setup runs the page is drawn again after 100 ms, so its answer shows
// without input.
constexpr ui::RepaintDelay kPreviewPoll{0, 100'000'000};

// Measuring and painting a text must use the same style word, or the measured width won't fit what
// is drawn. These two helpers keep each pair alike: `plain` for fitted lines, `body` for sentences
// and small labels.
[[nodiscard]] menu::MenuStyleWord plain(Color32 colour) { return menu::menu_style(colour, menu::kMenuPlainStyle); }
[[nodiscard]] menu::MenuStyleWord body(Color32 colour) { return menu::menu_style(colour, menu::kMenuBodyStyle); }

// The text after the last "/" or "\", or the whole text without either.
[[nodiscard]] std::string_view file_name(std::string_view path) {
  // Whichever separator comes last counts: "maps/isles\land.dat" gives "land.dat". A path that
  // ends in a separator gives an empty view. The result points into `path` and is valid only as
  // long as that text.
  const std::size_t cut = path.find_last_of("/\\");
  return cut == std::string_view::npos ? path : path.substr(cut + 1);
}

// One line in the display face, shrunk from `start` while it is wider than `width`.
void paint_fitted(const ui::Painter& painter, float x, float y, float width, std::string_view text, float start,
                  Color32 colour) {
  // The lambda measures the whole line at each size tried, in the style it is painted with
  // afterwards.
  const float size = menu::shrink_to_fit(
      start, width, [&](float s) { return menu::measure_menu_text(painter, text, s, plain(colour)).x; });
  (void)menu::paint_menu_text(painter, x, y, text, size, plain(colour));
}

// The centred sentence in the picture area while no picture is shown.
void paint_area_text(MenuFrame& frame, const Rect& area, std::string_view text) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // Half a unit stays free on both sides, as the text is placed around the area's centre. An area
  // narrower than one unit gives width 0, not a negative one.
  const float width = std::max(area.width() - 1.0F * u, 0.0F);
  const float height = menu::measure_body_text_height(text, 0.8F * u, width);
  // A sentence that fits one line is centred by its own width; a longer one is capped at the
  // wrapping width and starts at the left margin. With a width of 20, a text 12 wide starts 6 left
  // of the centre and one 30 wide starts 10 left of it.
  const float text_width = std::min(menu::measure_menu_text(painter, text, 0.8F * u, body(kPictureText)).x, width);
  (void)menu::paint_menu_body_text(painter, area.center().x - text_width / 2.0F, area.center().y - height / 2.0F,
                                   width, text, 0.8F * u, kPictureText);
}

// The texture for the view's Setup, made from the check's picture when the cache holds another.
[[nodiscard]] const ui::TextureHandle* shown_texture(MenuFrame& frame, LandscapePreviewCache& cache,
                                                     const LandscapePreview& preview) {
  // Without a digest there is nothing to compare with the cache, so even a cached texture isn't
  // shown. The caller then paints a sentence in its place.
  if (!preview.digest) return nullptr;
  // The match on the digest keeps the picture from being loaded again on every frame.
  if (cache.texture && cache.shown_digest == *preview.digest) return &*cache.texture;
  // The digest can be known while the image isn't there. The cached texture of another Setup is
  // kept but not shown for this one.
  if (preview.image == nullptr) return nullptr;
  (void)store_lobby_landscape(frame.ui.context(), *preview.digest, preview.image, cache);
  // The store call has just filled `cache.texture`, so the dereference holds. The pointer leads
  // into the cache and stays good until the next store replaces the handle.
  return &*cache.texture;
}

}  // namespace

// Loads the picture as a texture and records it with its digest in the cache. The caller gets a
// handle as well, while shown_texture ignores it and reads the cache.
ui::TextureHandle store_lobby_landscape(const ui::UiContext& context, const net::DigestRecord& digest,
                                        std::shared_ptr<const ui::ColorImage> image,
                                        LandscapePreviewCache& cache) {
  ui::TextureHandle handle =
      ui::load_ui_texture_shared(context, kLandscapeTextureName, std::move(image), ui::TextureOptions{1, 1, 0});
  // The handle held before goes with its texture.
  cache.texture = handle;
  // Texture and digest have to change together: shown_texture trusts this digest to tell which
  // Setup the texture belongs to.
  cache.shown_digest = digest;
  return handle;
}

// Chooses between four captions: no Setup, a terrain record with both names, a path ending in
// land.dat, and any other file by its name. Only the second and third have a subtitle, which the
// panel paints as a second line and adds to the picture's label.
LandscapeCaption landscape_caption(const network_lobby::NetworkSetup* setup) {
  if (setup == nullptr) return {std::string(kWaitingForSetupText), std::nullopt};
  // The names come from the host: cleaned and bounded before they are laid out.
  if (setup->terrain_record && !setup->terrain_record->theme_name.empty() &&
      !setup->terrain_record->water_name.empty()) {
    // The folders are cut off before cleaning, so the bound on the length applies to the name
    // itself and not to a long path in front of it.
    const std::string theme = menu_online::clean_peer_text(file_name(setup->terrain_record->theme_name));
    const std::string water = menu_online::clean_peer_text(file_name(setup->terrain_record->water_name));
    return {std::string(kEditorLandscapeText), theme + " theme \u00B7 " + water + " water"};
  }
  // A record that lacks either name falls through to here, so half a description such as a theme
  // without its water isn't shown.
  const std::string_view name = file_name(setup->landscape_path);
  // The comparison ignores case, so "LAND.DAT" counts too. The subtitle then gives the full path,
  // as the file name is the same for all such landscapes.
  if (base::ascii_equal_ignoring_case(name, "land.dat"))
    return {std::string(kCurrentLandscapeText), menu_online::clean_peer_text(setup->landscape_path)};
  return {menu_online::clean_peer_text(name), std::nullopt};
}

std::optional<std::string_view> invite_row_text(const LobbyPageView& view) {
  // The local network comes first, so a host there gets that sentence and not the one about
  // listing. A joiner of a listed game gets no text and the row stays blank.
  if (view.local_network) return kLocalNetworkGameText;
  if (view.is_host) return kInviteAfterListingText;
  return std::nullopt;
}

void lobby_landscape_panel(MenuFrame& frame, LandscapePreviewCache& cache, const LobbyPageView& view,
                           const Rect& content, const LandscapePreview& preview, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // Below the picture 3.4 u are kept for the caption and, for the host, 1.8 u for the button. A
  // host's content of 40 u by 20 u leaves a limit of 14.8 u; the proportion asks for 14.5 u, which
  // is used. At 19 u high the limit of 13.8 u wins, and the area keeps its full width.
  const float limit = content.height() - 3.4F * u - (view.is_host ? 1.8F * u : 0.0F);
  const float height = std::max(std::min(content.width() / kTerrainAspect, limit), 0.0F);
  const Rect area{content.min, {content.max.x, content.min.y + height}};
  menu::fill_convex_polygon(painter, menu::rounded_rect_points(area, 0.3F * u), menu::SolidFill{kPictureGround});

  const LandscapeCaption caption = landscape_caption(view.setup.get());
  // The picture's node says what the area shows: the landscape's caption, or the sentence in its
  // place.
  std::string label = caption.title;
  // With both parts the label reads as title, comma, subtitle, so the node says in one phrase what
  // the caption paints in two lines.
  if (caption.subtitle) label += ", " + *caption.subtitle;
  // Without a Setup the ground stays empty and the caption below carries the waiting text.
  if (view.setup != nullptr) {
    if (const ui::TextureHandle* texture = shown_texture(frame, cache, preview)) {
      // One point of the ground stays visible as an edge around the picture. A collapsed area
      // makes this rectangle negative, hence the size check before painting.
      const Rect inner{{area.min.x + 1.0F, area.min.y + 1.0F}, {area.max.x - 1.0F, area.max.y - 1.0F}};
      if (inner.width() > 0.0F && inner.height() > 0.0F)
        (void)ui::painter_image(painter, texture->id(), inner, Rect{{0.0F, 0.0F}, {1.0F, 1.0F}},
                                Color32::rgba(255, 255, 255, 255));
    } else {
      // A failure counts only together with a digest; otherwise the text says that the landscape
      // is being built. The sentence replaces the caption in the node's label, so the label
      // matches what is painted.
      label = preview.digest && preview.failure
                  ? std::string(kPreviewFailedText) + menu_online::clean_peer_text(*preview.failure)
                  : std::string(kBuildingLandscapeText);
      paint_area_text(frame, area, label);
      // The poll is asked for anew on each frame that still finds the check pending, and ends by
      // itself once it isn't.
      if (preview.pending) ui::request_repaint_after(frame.ui.context(), kPreviewPoll);
    }
  }
  menu::describe_menu_widget(frame.ui, ui::widget_id_from_key(kLandscapeKey), area, ui::kKindImage, label, true);

  // The title starts 0.5 u below the picture and the subtitle 1.4 u lower, at 1.9 u. Its 0.75 u
  // text ends near 2.65 u, within the 3.4 u kept free above.
  const float caption_top = area.max.y + 0.5F * u;
  paint_fitted(painter, area.min.x, caption_top, area.width(), caption.title, 0.95F * u, kCaptionInk);
  if (caption.subtitle)
    (void)menu::paint_menu_text(painter, area.min.x, caption_top + 1.4F * u, *caption.subtitle, 0.75F * u,
                                body(kCaptionBrown));

  // The test matches the one in `limit`: the button's 1.8 u are reserved for the host alone.
  if (!view.is_host) return;
  const Rect button{{content.min.x, content.max.y - 1.8F * u}, content.max};
  if (menu::menu_button(frame, ui::widget_id_from_key(kEditSetupKey), button, kEditSetupText,
                        menu::MenuButtonStyle::Link, !view.locked)
          .activated)
    actions.emplace_back(menu_online::OpenPlaySetup{});
}

void lobby_chat_panel(MenuFrame& frame, menu_online::OnlineFieldFocus& focus, std::string& draft,
                      const LobbyPageView& view, const Rect& content, std::vector<OnlineAction>& actions) {
  const float u = frame.unit;
  const ui::Painter& painter = frame.ui.painter();
  // The rows are laid out from the bottom up: the invite row of 2.2 u, a gap of 0.4 u, the entry
  // row of 2.2 u, another gap, then the log. In 30 u of height the log gets 24.8 u; below 5.2 u it
  // shrinks to nothing instead of turning over.
  const Rect invite{{content.min.x, content.max.y - 2.2F * u}, content.max};
  const Rect entry{{content.min.x, invite.min.y - 0.4F * u - 2.2F * u}, {content.max.x, invite.min.y - 0.4F * u}};
  const Rect log{content.min, {content.max.x, std::max(entry.min.y - 0.4F * u, content.min.y)}};

  std::vector<menu::ChatEntry> entries;
  entries.reserve(view.chat_lines.size());
  for (const net::ChatLine& line : view.chat_lines) entries.push_back({line.text, static_cast<std::uint8_t>(line.kind)});
  menu::paint_menu_chat_log(frame.ui, u, log, entries, kSayHelloText);

  // The 4.8 u taken off hold a gap of 0.4 u and the Send button of 4.4 u.
  const Rect field{entry.min, {entry.max.x - 4.8F * u, entry.max.y}};
  const bool submitted =
      menu_online::online_text_field(frame, focus, ui::widget_id_from_key(kLobbyChatKey), field, draft,
                                     kChatHintText, kLobbyChatChars, false, menu::MenuFieldShows::Text);
  const bool sent = menu::menu_button(frame, ui::widget_id_from_key(kLobbySendKey),
                                      Rect{{field.max.x + 0.4F * u, entry.min.y}, entry.max}, "Send",
                                      menu::MenuButtonStyle::Compact, true)
                        .activated;
  // Enter and a click in the same frame raise one action between them. It carries no text: the
  // message stays in `draft`, which isn't cleared here.
  if (submitted || sent) actions.emplace_back(menu_online::SendChat{});

  if (!view.invite_code) {
    if (const std::optional<std::string_view> text = invite_row_text(view)) {
      const float height = menu::measure_body_text_height(*text, 0.72F * u, invite.width());
      (void)menu::paint_menu_body_text(painter, invite.min.x, invite.center().y - height / 2.0F, invite.width(),
                                       *text, 0.72F * u, kCaptionBrown);
    }
    return;
  }
  // The cleaned code is both painted and handed to the copy action, so the player copies exactly
  // what the row shows.
  const std::string code = menu_online::clean_peer_text(*view.invite_code, menu_online::kMaxInviteCodeBytes);
  const Vec2 label = menu::measure_menu_text(painter, "Invite code", 0.72F * u, body(kCaptionBrown));
  (void)menu::paint_menu_text(painter, invite.min.x, invite.center().y - label.y / 2.0F, "Invite code", 0.72F * u,
                              body(kCaptionBrown));
  const Rect copy{{invite.max.x - 6.6F * u, invite.min.y}, invite.max};
  const float left = invite.min.x + label.x + 0.5F * u;
  // The code gets what is left between its label and the Copy button, less 0.5 u on either side. A
  // narrow row gives 0 here and not a negative width.
  const float width = std::max(copy.min.x - 0.5F * u - left, 0.0F);
  const float size = menu::shrink_to_fit(
      0.9F * u, width, [&](float s) { return menu::measure_menu_text(painter, code, s, plain(kCaptionInk)).x; });
  // Measured again at the final size, since the height needed to centre the line depends on how
  // far it was shrunk.
  const Vec2 measured = menu::measure_menu_text(painter, code, size, plain(kCaptionInk));
  (void)menu::paint_menu_text(painter, left, invite.center().y - measured.y / 2.0F, code, size, plain(kCaptionInk));
  if (menu::menu_button(frame, ui::widget_id_from_key(kLobbyCopyKey), copy, "Copy code",
                        menu::MenuButtonStyle::Outline, true)
          .activated)
    actions.emplace_back(menu_online::CopyInviteCode{code});
}

}  // namespace zk::menu_online_lobby
