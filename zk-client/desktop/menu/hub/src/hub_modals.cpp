// The hub's dialogs: the quit confirmation (the menu kit's own, with the hub's quit sound), the
// credits card, the release notes reader with its scrolling, the player card with its name field and
// nation grid, and the update dialog that follows the updater's status. Each registers its controls
// one focus layer above the hub and asks the root to close through its event queue.
#include <algorithm>
#include <cmath>
#include <string>

#include <fmt/format.h>

#include "zk/menu/menu_focus.h"
#include "zk/menu/menu_modal.h"
#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/menu/vector_flags.h"
#include "zk/menu_hub/hub.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"

namespace zk::menu_hub {
namespace {

using menu::HubModal;
using menu::MenuButtonStyle;
using menu::MenuFrame;
using menu::MenuRootEventKind;
using ui::Color32;
using ui::Rect;
using ui::Vec2;

constexpr Color32 kHeadingRed = menu::kDarkRed;
constexpr Color32 kBodyBrown = menu::kInk;
constexpr Color32 kTrack = Color32::rgba(58, 26, 8, 26);
constexpr Color32 kThumb = menu::kLabelBrown;
// Marks the nation that is saved now; it wins over the focus colour when a cell is both.
constexpr Color32 kStoredNation = Color32::rgba(208, 33, 60, 217);
constexpr Color32 kFocusedNation = Color32::rgba(255, 255, 255, 140);
using menu::kCream;
constexpr Color32 kProgressTrack = Color32::rgba(58, 26, 8, 31);
constexpr std::uint8_t kQuitSound = 7;
// Button sizes are in menu units and become pixels when multiplied by the frame's `unit`.
constexpr float kButtonWidth = 9.0F;
constexpr float kButtonHeight = 3.0F;

// A button centred on `cx` that hangs down from `top`. Callers that want it at the bottom edge
// subtract the button height themselves.
Rect single_button(float cx, float top, float u) {
  return Rect{{cx - kButtonWidth * u / 2.0F, top}, {cx + kButtonWidth * u / 2.0F, top + kButtonHeight * u}};
}

// Only queues the request. The dialog finishes drawing this frame, and the root closes it when it
// handles the event.
void close_modal(menu::MenuState& state) {
  state.events.push_back({MenuRootEventKind::CloseModal, 0});
}

// The layer guard lives until the return, so it covers both the registration and the button. The
// result is true only in the frame in which the button is activated.
bool close_button(MenuFrame& frame, std::string_view key, const Rect& rect) {
  const menu::MenuFocusLayer layer(frame.focus);
  const ui::WidgetId id = ui::widget_id_from_key(key);
  menu::register_focus_order(frame.focus, id);
  return menu::menu_button(frame, id, rect, "Close", MenuButtonStyle::Primary, true).activated;
}

void credits(menu::MenuState& state, MenuFrame& frame, const Rect& screen) {
  const float u = frame.unit;
  const Rect content = menu::menu_modal_frame(frame, screen, 36.0F * u, 24.0F * u, "Credits",
                                              state.modal_opened_at, state.high_contrast);
  const ui::Painter& painter = frame.ui.painter();
  menu::paint_menu_text(painter, content.min.x, content.min.y, "Tumbets 2", 1.4F * u,
                        menu::menu_style(kHeadingRed, menu::kMenuPlainStyle));
  // The painted height of this paragraph places the next one, which starts one unit below it
  // however the text wraps.
  const float first = menu::paint_menu_body_text(
      painter, content.min.x, content.min.y + 2.0F * u, content.width(),
      "Tumbets 2 is the earlier game by its original makers, who released it years before Pelmora; its "
      "world, its tumbets and its weapons are theirs. The art, sounds and music in these menus are read "
      "from your own copy of the game.",
      0.95F * u, kBodyBrown);
  (void)menu::paint_menu_body_text(painter, content.min.x, content.min.y + 2.0F * u + first + u,
                                   content.width(),
                                   "Pelmora is an unofficial, open-source port. It is not affiliated with or "
                                   "endorsed by the makers of Tumbets 2.",
                                   0.95F * u, kBodyBrown);
  const float cx = content.center().x;
  if (close_button(frame, "menu-credits-close", single_button(cx, content.max.y - kButtonHeight * u, u)))
    close_modal(state);
}

// Draws the notes at the stored offset, measures them while drawing and leaves the height for the
// next frame's scroll range.
void whats_new(menu::MenuState& state, MenuFrame& frame, const Rect& screen) {
  const float u = frame.unit;
  const Rect content = menu::menu_modal_frame(frame, screen, 40.0F * u, 30.0F * u, "What's new",
                                              state.modal_opened_at, state.high_contrast);
  const ui::Painter& painter = frame.ui.painter();
  const float cx = content.center().x;
  // Computed before the text because the reading area ends 0.8 units above this button.
  const Rect close = single_button(cx, content.max.y - kButtonHeight * u, u);
  const Rect view{content.min, {content.max.x, close.min.y - 0.8F * u}};
  const float view_height = view.height();

  // Scrolling works on the previous frame's height of the notes.
  const auto [pointer, wheel] = ui::with_input(frame.ui.context(), [](const ui::InputState& input) {
    return std::pair{input.pointer, input.smooth_scroll.y};
  });
  float offset = state.modal_scroll_offset;
  // The wheel counts only while the pointer is over the notes. A positive wheel value lowers the
  // offset and so moves towards the start.
  if (pointer && view.contains(*pointer)) offset -= wheel;
  // The up and down directions scroll by three units a step, wherever the pointer is.
  if (frame.focus.direction == menu::kDirectionUp) offset -= 3.0F * u;
  if (frame.focus.direction == menu::kDirectionDown) offset += 3.0F * u;
  // Zero when the notes fit or haven't been measured yet, which pins the offset to the top for
  // that frame. The maximum also keeps the clamp's upper bound from falling below its lower one.
  const float overflow = std::max(0.0F, state.modal_content_height - view_height);
  offset = std::clamp(offset, 0.0F, overflow);
  // The clamped value is stored, so scrolling past an end doesn't build up distance that must be
  // scrolled back first.
  state.modal_scroll_offset = offset;

  // Lines that are partly scrolled out are cut at the view's edge. The scroll bar is drawn with
  // the unclipped painter.
  const ui::Painter clipped =
      ui::make_painter(frame.ui.context(), painter.layer, painter.clip.intersect(view));
  const float start = view.min.y - offset;
  float y = start;
  std::string label;
  std::size_t cursor = 0;
  bool first = true;
  const std::string_view notes = release_notes();
  // Every line is laid out, including those outside the view, because `y` must run to the end to
  // give the full height.
  while (const std::optional<ChangelogLine> line = next_changelog_line(notes, cursor)) {
    // Collects the text of all lines, joined by ". ", for the description of the notes as a single
    // widget.
    if (!label.empty()) label += ". ";
    label += line->text;
    if (line->kind == ChangelogLine::Kind::Heading) {
      // Extra space separates a heading from the section above it; the first line stays flush with
      // the top.
      if (!first) y += 0.9F * u;
      const Vec2 painted = menu::paint_menu_text(clipped, view.min.x, y, line->text, 1.25F * u,
                                                 menu::menu_style(kHeadingRed, menu::kMenuPlainStyle));
      y += painted.y + 0.4F * u;
    } else {
      menu::paint_menu_text(clipped, view.min.x + 0.3F * u, y, "\u2022", 0.95F * u,
                            menu::menu_style(kBodyBrown, menu::kMenuBodyStyle));
      // Text starts 1.2 units in and is 2.4 narrower than the content, which leaves 1.2 units on
      // the right, clear of the 0.35-unit scroll bar.
      const float height = menu::paint_menu_body_text(
          clipped, view.min.x + 1.2F * u, y, content.width() - 2.4F * u, line->text, 0.95F * u, kBodyBrown);
      y += height + 0.3F * u;
    }
    first = false;
  }
  // Measured from the shifted start, so the height doesn't depend on the scroll offset.
  state.modal_content_height = y - start;
  if (overflow > 0.0F) {
    const float radius = 0.175F * u;
    const Rect track{{view.max.x - 0.35F * u, view.min.y}, {view.max.x, view.max.y}};
    menu::fill_convex_polygon(painter, menu::rounded_rect_points(track, radius), menu::SolidFill{kTrack});
    // The thumb takes the same share of the track as the view takes of the notes, but at least two
    // units. A view of 300 over notes of 900 gives 300 * 300 / 900 = 100.
    const float thumb = std::clamp(view_height * view_height / std::max(state.modal_content_height, 1.0F),
                                   2.0F * u, view_height);
    // Maps the offset onto the travel left beside the thumb. With view 300, thumb 100 and overflow
    // 600, an offset of 300 puts it 300 * 200 / 600 = 100 below the top, and 600 puts it at the
    // very end.
    const float top = view.min.y + offset * (view_height - thumb) / overflow;
    menu::fill_convex_polygon(
        painter, menu::rounded_rect_points(Rect{{track.min.x, top}, {track.max.x, top + thumb}}, radius),
        menu::SolidFill{kThumb});
  }
  menu::describe_menu_widget(frame.ui, ui::widget_id_from_key("menu-changelog-notes"), view, 0, label, true);
  if (close_button(frame, "menu-changelog-close", close)) close_modal(state);
}

// Has no draft of its own: name and nation are read from the desktop each frame, edited in a copy,
// and written back at the end of the same frame if they changed.
void player_card(HubDesktop& desktop, menu::MenuState& state, MenuFrame& frame, const Rect& screen) {
  const float u = frame.unit;
  const Rect content = menu::menu_modal_frame(frame, screen, 56.0F * u, 40.0F * u, "Player card",
                                              state.modal_opened_at, state.high_contrast);
  const ui::Painter& painter = frame.ui.painter();
  const std::string stored_name = desktop.player_name();
  const std::uint8_t stored_nation = desktop.player_nation();
  // The field edits this copy, which is refilled from the store on every call. An edit not stored
  // below would be gone in the next frame.
  std::string copy = stored_name;
  menu::paint_menu_text(painter, content.min.x, content.min.y, "Name", 0.95F * u,
                        menu::menu_style(kBodyBrown, menu::kMenuBodyStyle));
  std::optional<std::uint8_t> chosen;
  bool done = false;
  {
    const menu::MenuFocusLayer layer(frame.focus);
    const float w = content.width();
    // At most 24 units wide, less when the content is narrower, which leaves room on the same row
    // for Done.
    const Rect field{{content.min.x, content.min.y + 1.6F * u},
                     {content.min.x + std::min(24.0F * u, w), content.min.y + 4.4F * u}};
    (void)menu::menu_text_field(frame, ui::widget_id_from_key("menu-player-name"), field, copy, "Your name",
                                kPlayerNameChars, false);
    // Done beside the name closes the card; the name and the nation are saved as they change.
    const Rect done_rect{{std::max(field.max.x + 0.8F * u, content.max.x - kButtonWidth * u), field.min.y},
                         {content.max.x, field.max.y}};
    const ui::WidgetId done_id = ui::widget_id_from_key(kPlayerCardDoneKey);
    done = menu::menu_button(frame, done_id, done_rect, "Done", MenuButtonStyle::Primary, true).activated;
    const float top = content.min.y + 5.6F * u;
    const NationGrid grid = nation_grid(w, u);
    const float cw = w / static_cast<float>(grid.columns);
    // Rows share the height left under the name, up to 4.6 units each, so a tall card doesn't
    // stretch the cells.
    const float rh = std::min((content.max.y - top) / static_cast<float>(grid.rows), 4.6F * u);
    for (std::size_t j = 0; j < menu::kNationCount; ++j) {
      const auto nation = static_cast<std::uint8_t>(j);
      // Cells fill row by row in nation order: with 12 columns, nation 14 lands in column 2 of row
      // 1, both counted from 0.
      const float x = content.min.x + static_cast<float>(j % grid.columns) * cw;
      const float y = top + static_cast<float>(j / grid.columns) * rh;
      // The 0.3 units taken off the right and bottom form the gap between neighbouring cells.
      const Rect cell{{x, y}, {x + cw - 0.3F * u, y + rh - 0.3F * u}};
      // The nation's number is part of the id, so a cell keeps its identity when the column count
      // changes.
      const ui::WidgetId id = ui::widget_id_from_key_byte_b("menu-nation", nation);
      const menu::MenuItemResponse response =
          menu::menu_focus_item(frame, id, cell, menu::MenuItemKind::Plain, true);
      const std::string name = nation_display_name(desktop, nation);
      menu::describe_menu_widget(frame.ui, id, cell, 3, name, true);
      // Compares with the nation read at the start, so a cell activated in this frame is
      // highlighted from the next one on.
      const bool stored = nation == stored_nation;
      if (stored || response.focused) {
        menu::fill_convex_polygon(painter, menu::rounded_rect_points(cell, 0.5F * u),
                                  menu::SolidFill{stored ? kStoredNation : kFocusedNation});
      }
      // The label size is a quarter of the cell height, up to 0.62 units; the flag's box gives up
      // that much space at the bottom.
      const float ls = std::min(0.62F * u, 0.25F * cell.height());
      const Rect box{{cell.min.x + 0.2F * u, cell.min.y + 0.15F * u},
                     {cell.max.x - 0.2F * u, cell.max.y - ls - 0.25F * u}};
      // Without art the cell still shows its name and can be chosen.
      if (const std::optional<menu::NationFlagArt> art = menu::nation_flag_art(frame.art, nation)) {
        // Fits a 44 x 36 flag into the box without distorting it. A box of 88 x 54 gives min(2,
        // 1.5) = 1.5, so the flag is 66 x 54. The lower bound of 0 covers a cell too small to
        // leave any box.
        const float scale = std::max(0.0F, std::min(box.width() / 44.0F, box.height() / 36.0F));
        const Vec2 c = box.center();
        menu::paint_nation_flag(
            painter,
            Rect{{c.x - 22.0F * scale, c.y - 18.0F * scale}, {c.x + 22.0F * scale, c.y + 18.0F * scale}},
            *art);
      }
      const Color32 colour = stored ? kCream : kBodyBrown;
      const menu::MenuStyleWord style = menu::menu_style(colour, menu::kMenuBodyStyle);
      // A long name gets a smaller size instead of running into the next cell.
      const float size = menu::shrink_to_fit(ls, cell.width() - 0.2F * u, [&](float s) {
        return menu::measure_menu_text(painter, name, s, style).x;
      });
      // Measured again at the final size, since both the horizontal and the vertical centring
      // depend on it.
      const Vec2 measured = menu::measure_menu_text(painter, name, size, style);
      menu::paint_menu_text(painter, cell.center().x - measured.x / 2.0F,
                            (box.max.y + cell.max.y) / 2.0F - measured.y / 2.0F, name, size, style);
      // Only noted here; storing and closing wait until the whole grid has been drawn.
      if (response.activated) chosen = nation;
    }
  }
  // Merely opening the card changes nothing: a stored name that isn't in canonical form stays as
  // it is until the user edits the field or picks a nation.
  if (copy != stored_name || chosen) {
    const std::string name = canonical_player_name(copy);
    std::uint8_t nation = chosen.value_or(stored_nation);
    // Nations outside the range from `kFirstVectorNation` to `kLastVectorNation` are stored as 0.
    // This also applies to the stored nation when only the name was edited.
    if (nation < menu::kFirstVectorNation || nation > menu::kLastVectorNation) nation = 0;
    // Compared again after the clean-up, because an edit can reduce to the stored name, and then
    // no save is needed.
    if (name != stored_name || nation != stored_nation) desktop.store_player(name, nation);
  }
  // Picking a nation closes the card even if it was already the stored one. The else branch keeps
  // Done from queuing a second close in the same frame.
  if (chosen) {
    frame.cues.push_back(5);
    close_modal(state);
  } else if (done) {
    close_modal(state);
  }
}

// The words of one dialog state. Without `action` a single centred button is drawn; `close` must
// be set in every state, because `update_modal` dereferences it unchecked.
struct UpdateTexts {
  std::string heading;
  std::string body;
  std::optional<std::string> close;
  std::optional<std::string> action;
};

// Chooses the explanation by how this copy can be updated, with the running version and the host
// filled in.
std::string host_body(HubDesktop& desktop, const UpdateOffer& offer) {
  const std::string host = desktop.updater().release_host_name();
  const std::string current(kCurrentVersion);
  return std::visit(
      [&](const auto& route) -> std::string {
        using R = std::decay_t<decltype(route)>;
        // The choice has to be made at compile time, as the branches use members such as `rpm` and
        // `reason` that the other route types don't have.
        if constexpr (std::is_same_v<R, ReplaceCopy>) {
          return fmt::format(
              "You have {}. Updating downloads it from {}, checks it and replaces this copy. Your "
              "settings, teams and progress stay.",
              current, host);
        } else if constexpr (std::is_same_v<R, WindowsInstaller>) {
          return fmt::format(
              "You have {}. Updating downloads its Windows installer from {} and checks it. Pelmora "
              "then closes while the installer updates it. Your settings, teams and progress stay.",
              current, host);
        } else if constexpr (std::is_same_v<R, LinuxPackage>) {
          return fmt::format(
              "You have {}. Updating downloads its .{} package from {} and checks it, then your "
              "system asks for your password so its package manager can install it. Restart Pelmora "
              "afterwards. Your settings, teams and progress stay.",
              current, route.rpm ? "rpm" : "deb", host);
        } else {
          // The link goes on its own line below the reason and is built from the offered version,
          // not the running one.
          return fmt::format("You have {}. {}:\n{}", current, route.reason,
                             desktop.updater().release_page_link(version_display(offer.version)));
        }
      },
      offer.route);
}

bool page_only(const UpdateOffer& offer) {
  return std::holds_alternative<ReleasePageOnly>(offer.route);
}

// A variant holds one state, so the order of these tests doesn't matter. Each action label must
// match what `act_on_update` does for the same state.
UpdateTexts update_texts(HubDesktop& desktop, const UpdateStatus& status) {
  namespace s = update_state;
  const std::string current(kCurrentVersion);
  if (const auto* a = std::get_if<s::Available>(&status)) {
    // An offer that only leads to a release page can't be installed from here, so its action
    // copies the link.
    return {fmt::format("Pelmora {} is out", version_display(a->offer.version)), host_body(desktop, a->offer),
            page_only(a->offer) ? "Close" : "Later", page_only(a->offer) ? "Copy link" : "Update"};
  }
  if (const auto* d = std::get_if<s::Downloading>(&status)) {
    // Without a known total, only the amount received so far is shown.
    std::string body = d->total ? fmt::format("{} of {}", megabytes(d->received), megabytes(*d->total))
                                : megabytes(d->received);
    return {fmt::format("Downloading Pelmora {}", version_display(d->version)), std::move(body), "Hide",
            std::nullopt};
  }
  if (const auto* i = std::get_if<s::Installing>(&status)) {
    return {
        fmt::format("Installing Pelmora {}", version_display(i->version)),
        fmt::format("Enter your password if your system asks, so its package manager can install the update. "
                    "Cancelling leaves Pelmora {} as it is.",
                    current),
        "Hide", std::nullopt};
  }
  if (const auto* i = std::get_if<s::Installed>(&status)) {
    return {fmt::format("Pelmora {} is installed", version_display(i->version)),
            "Restart Pelmora to start using it.", "Later", "Quit now"};
  }
  if (const auto* r = std::get_if<s::InstallerReady>(&status)) {
    return {fmt::format("The Pelmora {} installer is ready", version_display(r->version)),
            "Pelmora closes and the installer updates it. Start Pelmora again when the installer finishes.",
            "Later", "Install now"};
  }
  if (const auto* f = std::get_if<s::Failed>(&status)) {
    // A retry is offered only where a download is possible; a page-only offer leaves just Close.
    return {"The update didn't finish", fmt::format("{} Pelmora {} is still in place.", f->message, current),
            "Close", page_only(f->offer) ? std::nullopt : std::optional<std::string>("Try again")};
  }
  // Idle, Checking, UpToDate and Unavailable end here and share the one-line status text.
  return {"Updates", update_status_line(status), "Close", std::nullopt};
}

// `shown` is the status the button was drawn from and decides what the press means; a newly read
// status decides whether that can still be done.
void act_on_update(HubDesktop& desktop, menu::MenuState& state, MenuFrame& frame, const UpdateStatus& shown) {
  namespace s = update_state;
  HubUpdater& updater = desktop.updater();
  // Copying the link starts nothing in the updater, so the drawn status is good enough. The notice
  // is the only visible result.
  if (const auto* a = std::get_if<s::Available>(&shown); a != nullptr && page_only(a->offer)) {
    desktop.copy_text_to_clipboard(updater.release_page_link(version_display(a->offer.version)));
    menu::show_menu_notice(frame.motion, frame.notice, "Link copied", "Paste it into your browser.");
    return;
  }
  if (std::holds_alternative<s::Installed>(shown)) {
    // Queued like a close request, so the root ends the program after this frame's drawing.
    state.events.push_back({MenuRootEventKind::Quit, 0});
    return;
  }
  // The worker may have moved on since the dialog was drawn: act on a fresh status.
  const UpdateStatus fresh = updater.update_status_snapshot();
  if (std::holds_alternative<s::InstallerReady>(shown)) {
    const auto* ready = std::get_if<s::InstallerReady>(&fresh);
    // The user pressed "Install now", but the status has since changed and there is no installer
    // file to run, so the press is dropped.
    if (ready == nullptr) return;
    // A failure is published with a Windows installer offer for the same version, so the dialog
    // then shows the error with "Try again", which starts a new download.
    if (auto started = updater.run_installer(ready->installer_file); !started) {
      updater.publish_update_status(
          s::Failed{UpdateOffer{ready->version, WindowsInstaller{}}, started.error()});
      return;
    }
    // Reached only after the installer has started; on failure the program stays open.
    desktop.close_for_installer();
    return;
  }
  // Points into `fresh`, a local copy, so it stays valid when the shared status is replaced below.
  // Any state other than Available or Failed leaves it null, and a press during a running download
  // does nothing.
  const UpdateOffer* offer = nullptr;
  if (const auto* a = std::get_if<s::Available>(&fresh)) offer = &a->offer;
  if (const auto* f = std::get_if<s::Failed>(&fresh)) offer = &f->offer;
  if (offer == nullptr || page_only(*offer)) return;
  // Published before the worker starts; the other way round, this could overwrite a status the
  // worker had already set. It also means the next press finds no offer to start again.
  updater.publish_update_status(s::Downloading{offer->version, std::nullopt, 0});
  updater.start_update_download(*offer, frame.ui.context());
}

void update_modal(HubDesktop& desktop, menu::MenuState& state, MenuFrame& frame, const Rect& screen) {
  const float u = frame.unit;
  // One snapshot serves the whole frame, so the text, the progress bar and the pressed button all
  // refer to the same status.
  const UpdateStatus status = desktop.updater().update_status_snapshot();
  const Rect content = menu::menu_modal_frame(frame, screen, 34.0F * u, 21.0F * u, "Update",
                                              state.modal_opened_at, state.high_contrast);
  const ui::Painter& painter = frame.ui.painter();
  const UpdateTexts texts = update_texts(desktop, status);
  const Vec2 heading = menu::paint_menu_text(painter, content.min.x, content.min.y, texts.heading, 1.3F * u,
                                             menu::menu_style(kHeadingRed, menu::kMenuPlainStyle));
  const float body_top = content.min.y + heading.y + 0.8F * u;
  const float body = menu::paint_menu_body_text(painter, content.min.x, body_top, content.width(), texts.body,
                                                0.95F * u, kBodyBrown);
  if (const auto* d = std::get_if<update_state::Downloading>(&status)) {
    const float top = body_top + body + u;
    // The shape takes its corner radius as a byte, so the value is limited to 255 before the cast.
    const auto r = static_cast<std::uint8_t>(std::min(std::round(0.4F * u), 255.0F));
    const std::array<std::uint8_t, 4> radius{r, r, r, r};
    const Rect track{{content.min.x, top}, {content.max.x, top + 0.8F * u}};
    ui::painter_add(painter,
                    ui::Shape{ui::RectShape{.rect = track, .corner_radius = radius, .fill = kProgressTrack}});
    // Received over total, limited to 1: 3 of 12 MB gives 0.25. A total of 0 is treated as 1 to
    // avoid dividing by zero, and an unknown total gives 0, which shows an empty track.
    const float fraction =
        d->total
            ? std::min(1.0F, static_cast<float>(static_cast<double>(d->received) /
                                                static_cast<double>(std::max<std::uint64_t>(*d->total, 1))))
            : 0.0F;
    if (fraction > 0.0F) {
      ui::painter_add(painter,
                      ui::Shape{ui::RectShape{
                          .rect = Rect{track.min, {track.min.x + track.width() * fraction, track.max.y}},
                          .corner_radius = radius,
                          .fill = kHeadingRed}});
    }
  }
  const float top = content.max.y - 3.4F * u;
  const float cx = content.center().x;
  bool closed = false;
  bool acted = false;
  {
    const menu::MenuFocusLayer layer(frame.focus);
    const ui::WidgetId close_id = ui::widget_id_from_key("menu-update-close");
    const ui::WidgetId action_id = ui::widget_id_from_key("menu-update-action");
    if (texts.action) {
      // The action is registered before either button is drawn, although it stands to the right of
      // the close button. Without an action, Close is registered in its place.
      menu::register_focus_order(frame.focus, action_id);
      // The two buttons are nine units wide each, with a gap of one unit centred on `cx`.
      closed = menu::menu_button(frame, close_id,
                                 Rect{{cx - 9.5F * u, top}, {cx - 0.5F * u, top + kButtonHeight * u}},
                                 *texts.close, MenuButtonStyle::Outline, true)
                   .activated;
      acted = menu::menu_button(frame, action_id,
                                Rect{{cx + 0.5F * u, top}, {cx + 9.5F * u, top + kButtonHeight * u}},
                                *texts.action, MenuButtonStyle::Primary, true)
                  .activated;
    } else {
      menu::register_focus_order(frame.focus, close_id);
      closed = menu::menu_button(frame, close_id, single_button(cx, top, u), *texts.close,
                                 MenuButtonStyle::Outline, true)
                   .activated;
    }
  }
  if (closed) close_modal(state);
  // Passes on the snapshot the buttons were drawn from, not a newer one, so the press is read as
  // the user saw it.
  if (acted) act_on_update(desktop, state, frame, status);
}

}  // namespace

std::string nation_display_name(const HubDesktop& desktop, std::uint8_t nation) {
  std::optional<std::string> name = desktop.nation_string(nation);
  // Without a table entry, nation 0 reads "Unknown" and any other shows its number, for example
  // "Nation 12".
  if (!name) return nation == 0 ? std::string("Unknown") : fmt::format("Nation {}", nation);
  // The table spells this name as one word, so it is replaced for display.
  if (*name == "Puertorico") return "Puerto Rico";
  return *std::move(name);
}

// Walks the text one UTF-8 character at a time. "Al B" becomes "Al.B"; an empty text, or one of
// control characters alone, gives an empty name.
std::string canonical_player_name(std::string_view text) {
  std::string out;
  std::size_t chars = 0;
  // The limit counts characters kept, not bytes, so sixteen two-byte letters fit in full.
  for (std::size_t i = 0; i < text.size() && chars < kPlayerNameChars;) {
    const auto lead = static_cast<unsigned char>(text[i]);
    // The lead byte gives the sequence length. A byte that can't start a sequence is taken as one
    // character, so the walk still moves on.
    const std::size_t length = lead < 0x80            ? 1
                               : (lead >> 5U) == 0x6  ? 2
                               : (lead >> 4U) == 0xE  ? 3
                               : (lead >> 3U) == 0x1E ? 4
                                                      : 1;
    // A sequence cut off by the end of the text is shortened to the bytes that are there.
    const std::string_view ch = text.substr(i, std::min(length, text.size() - i));
    // Advanced before the control-character checks, because their `continue` would otherwise
    // repeat the same character forever.
    i += ch.size();
    if (ch.size() == 1 && (lead < 0x20 || lead == 0x7F)) continue;
    // C1 controls in UTF-8.
    if (ch.size() == 2 && lead == 0xC2 && static_cast<unsigned char>(ch[1]) < 0xA0) continue;
    if (ch == " ") {
      out += '.';
    } else {
      out += ch;
    }
    // Dropped control characters don't get here, so they use up none of the sixteen places.
    ++chars;
  }
  return out;
}

NationGrid nation_grid(float width, float u) {
  NationGrid grid;
  // One column for every 4.4 units of width: 54 units give floor(12.27) = 12. The minimum of 1
  // keeps the row division below and the player card's cell placement from dividing by zero.
  grid.columns = std::max<std::size_t>(1, static_cast<std::size_t>(std::floor(width / (4.4F * u))));
  // Rounds up so that a last, partly filled row is counted: 25 nations in 12 columns would need
  // (25 + 11) / 12 = 3 rows.
  grid.rows = (menu::kNationCount + grid.columns - 1) / grid.columns;
  return grid;
}

void menu_hub_frame(HubDesktop& desktop, menu::MenuState& state, MenuFrame& frame, const Rect& screen,
                    HubModal modal) {
  switch (modal) {
    case HubModal::QuitConfirmation: {
      // Remembers the queue's length so that only events added by this call are searched; a Quit
      // queued earlier must not play the sound. An index stays valid when the vector grows, unlike
      // an iterator.
      const std::size_t before = state.events.size();
      // The menu kit draws this dialog and reports the answer only through the event queue, so the
      // new events are inspected to learn whether the user confirmed.
      menu::menu_hub_frame(state, frame, screen, modal);
      const bool quitting =
          std::any_of(state.events.begin() + static_cast<std::ptrdiff_t>(before), state.events.end(),
                      [](const menu::MenuRootEvent& e) { return e.kind == MenuRootEventKind::Quit; });
      if (quitting) desktop.play_cached_sound(kQuitSound);
      break;
    }
    case HubModal::Credits:
      credits(state, frame, screen);
      break;
    case HubModal::WhatsNew:
      whats_new(state, frame, screen);
      break;
    case HubModal::PlayerCard:
      player_card(desktop, state, frame, screen);
      break;
    case HubModal::Update:
      update_modal(desktop, state, frame, screen);
      break;
  }
}

}  // namespace zk::menu_hub
