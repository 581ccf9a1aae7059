// The Welcome screen's card: why the game data is needed, where the folder is chosen or typed, the
// state of the three required files and the data status. Its sizes are multiples of the layout
// unit u; every offset is between top edges.
#include "welcome_screen.h"

#include <algorithm>
#include <array>
#include <cmath>

#include "zk/menu/menu_paint.h"
#include "zk/menu/menu_palette.h"
#include "zk/menu/menu_text.h"
#include "zk/menu/menu_widgets.h"
#include "zk/ui/paint.h"
#include "zk/ui/ui.h"
#include "zk/ui/widget_id.h"

namespace zk::menu {
namespace {

using ui::Color32;
using ui::Rect;
using ui::Vec2;

// The order here is the row order on the card. required_file_row compares these strings with the
// reported problem paths byte for byte, so a different case or slash in either would leave the row
// at OK.
constexpr std::array<std::string_view, 3> kRequiredFiles{"Data/Gfx/Gfx.dir", "Data/land.dat",
                                                         "Weapons/Tumbets.wep"};

constexpr std::string_view kHeading = "First things first";
constexpr std::string_view kTitle = "Welcome to Pelmora";
constexpr std::string_view kBody =
    "Pelmora plays using your own copy of Tumbets 2. Choose your Tumbets 2 folder to supply the game data. "
    "No "
    "original executable is required or run.";
constexpr std::string_view kTypeHeading = "Or type the folder";
constexpr std::string_view kFilesHeading = "Required game files";
constexpr std::string_view kReading = "Reading the folder\u2026";
constexpr std::string_view kChecking = "Checking\u2026";
// Indexed by the numeric value of a problem's status, so the order must follow that enum.
constexpr std::array<std::string_view, 3> kProblemTexts{"Missing", "Unreadable", "Damaged"};
constexpr std::string_view kOk = "OK";

constexpr Color32 kRed = kDarkRed;
constexpr Color32 kBrown = kLabelBrown;
constexpr Color32 kDark = kInk;
constexpr Color32 kGreen = Color32::rgba(31, 111, 50, 255);

// Card and content, in layout units.
constexpr float kCardWidth = 40.0F;
constexpr float kCardHeightWithFiles = 32.5F;
constexpr float kCardHeight = 27.0F;
constexpr float kCardMaxWidthShare = 0.9F;
constexpr float kCardMaxHeightShare = 0.88F;
constexpr float kCardRadius = 1.3F;
constexpr std::uint32_t kCardSeed = 5;
constexpr float kCardEaseSeconds = 0.6F;
constexpr float kCardEaseDrop = 3.0F;
constexpr float kContentInsetX = 2.2F;
constexpr float kContentInsetY = 1.8F;
// Text sizes and the vertical rhythm.
constexpr float kCapsSize = 1.0F;
constexpr float kTitleTop = 1.3F;
constexpr float kTitleSize = 2.6F;
constexpr float kBodySize = 1.0F;
// Multiplies the title size actually used after fitting, while the next gap is in layout units.
constexpr float kBodyBelowTitleShare = 1.25F;
constexpr float kBodyBelowTitle = 0.4F;
constexpr float kLocateBelowBody = 1.2F;
constexpr float kLocateHeight = 3.2F;
// Counted from the bottom edge of the Locate button, since its height is added first. The two gaps
// below the field row likewise start at that row's bottom edge.
constexpr float kTypeHeadingBelowLocate = 1.0F;
constexpr float kFieldRowBelowHeading = 1.2F;
constexpr float kFieldRowHeight = 2.6F;
constexpr float kFilesHeadingBelowRow = 0.9F;
constexpr float kFirstFileBelowHeading = 1.15F;
constexpr float kFileRowStep = 1.25F;
constexpr float kFileSize = 0.85F;
constexpr float kStatusBelowLastFile = 1.75F;
constexpr float kStatusBelowRow = 0.9F;
constexpr float kStatusSize = 0.85F;
constexpr float kBottomRowHeight = 2.6F;
// Must equal kInspectGap + kInspectWidth (0.6 + 9.0), so that Inspect ends exactly at the
// content's right edge.
constexpr float kFieldWidthLess = 9.6F;
constexpr float kInspectWidth = 9.0F;
constexpr float kInspectGap = 0.6F;
constexpr float kCancelWidth = 10.0F;
constexpr float kQuitWidth = 8.0F;
constexpr std::uint64_t kMaxFolderChars = 4096;

constexpr std::string_view kLocate = "Locate game\u2026";
constexpr std::string_view kFieldHint = "Type a folder path";
constexpr std::string_view kInspect = "Inspect";
constexpr std::string_view kCancel = "Cancel";
constexpr std::string_view kQuit = "Quit";

// Overshoots slightly before settling at 1.
float ease_out_back(float t) {
  // With s running from -1 to 0, the result starts at about 0, peaks near 1.08 around t = 0.6 and
  // ends at exactly 1.
  const float s = t - 1.0F;
  return 1.0F + 2.5314221F * s * s * s + 1.531422F * s * s;
}

Rect translated(Rect r, float dy) {
  return {{r.min.x, r.min.y + dy}, {r.max.x, r.max.y + dy}};
}

}  // namespace

// True once one character is not ASCII whitespace: "" and " \t" give false, " a" gives true. It
// tests only the text, not whether the folder exists.
bool folder_text_inspectable(std::string_view text) {
  return std::ranges::any_of(
      text, [](char c) { return c != ' ' && c != '\t' && c != '\n' && c != '\r' && c != '\v' && c != '\f'; });
}

// Also selects the taller card, so the height and the drawn rows must come from the same answer.
bool welcome_lists_required_files(const MenuDesktopView& desktop) {
  return desktop.data_job_running || !desktop.problem_files.empty();
}

// Centres the card at its resting place, before any entrance offset. Each side is capped on its
// own: on a 1280 × 720 screen with a unit of 20, the width stays 800, but the height with files
// falls from 650 to 633.6. Text and gaps keep scaling with the unit, so a capped card has less
// free room inside.
Rect welcome_card_rect(const Rect& screen, float unit, bool lists_files) {
  const float width = std::min(kCardWidth * unit, kCardMaxWidthShare * screen.width());
  const float height = std::min((lists_files ? kCardHeightWithFiles : kCardHeight) * unit,
                                kCardMaxHeightShare * screen.height());
  const Vec2 c = screen.center();
  return {{c.x - width / 2.0F, c.y - height / 2.0F}, {c.x + width / 2.0F, c.y + height / 2.0F}};
}

// A running job outranks any problems still listed, so every row then reads as being checked.
// Otherwise the first problem with the same path decides, and no match means OK. An index or
// status outside its table throws through at().
RequiredFileRow required_file_row(std::size_t index, const MenuDesktopView& desktop) {
  const std::string_view path = kRequiredFiles.at(index);
  if (desktop.data_job_running) return {path, kChecking, kBrown};
  for (const ProblemFile& problem : desktop.problem_files) {
    if (problem.path == path) return {path, kProblemTexts.at(static_cast<std::size_t>(problem.status)), kRed};
  }
  return {path, kOk, kGreen};
}

// Lays out from top to bottom, each block placed from the measured end of the one above, and
// handles input while drawing. It changes no desktop data itself: choices leave through requests,
// and quitting through an event in state.
void welcome_screen(const WelcomeFrame& frame, MenuFrame& menu, const MenuDesktopView& desktop,
                    MenuState& state, MenuDesktopRequests& requests) {
  const ui::Painter& painter = *frame.painter;
  const float u = frame.unit;
  const bool lists_files = welcome_lists_required_files(desktop);

  // Clamping holds the card at its start position before the transition begins and at rest after
  // 0.6 seconds.
  const float t =
      std::clamp(static_cast<float>((frame.clock - frame.transition_start) / kCardEaseSeconds), 0.0F, 1.0F);
  // Starts 3 units below the resting place, rises about 0.25 units above it on the overshoot, then
  // settles. Reduced motion puts the card at rest at once.
  const float drop = frame.reduced_motion ? 0.0F : (1.0F - ease_out_back(t)) * kCardEaseDrop * u;
  // All later rectangles derive from this shifted card, so the controls' input areas move along
  // with what is painted.
  const Rect card = translated(welcome_card_rect(frame.screen, u, lists_files), drop);
  paint_paper_card(painter, card, kCardRadius * u, kCardSeed, PaperCardLook{u, frame.high_contrast, {}});

  const Rect content{{card.min.x + kContentInsetX * u, card.min.y + kContentInsetY * u},
                     {card.max.x - kContentInsetX * u, card.max.y - kContentInsetY * u}};
  const float width = content.width();
  paint_spaced_caps(painter, kCapsSize * u, content.min.x, content.min.y, kHeading, kRed);

  const float title_top = content.min.y + kTitleTop * u;
  const MenuStyleWord title_style = menu_style(ui::kTransparent, kMenuTitleStyle);
  const float title_size = shrink_to_fit(kTitleSize * u, width, [&](float size) {
    return measure_menu_text(painter, kTitle, size, title_style).x;
  });
  paint_menu_text(painter, content.min.x, title_top, kTitle, title_size, title_style);

  // Uses the fitted size, so a title shrunk to a narrow card pulls the body up with it. At a unit
  // of 20, a full 52 title puts the body 73 below the title's top; one shrunk to 40 puts it 58
  // below.
  const float body_top = title_top + kBodyBelowTitleShare * title_size + kBodyBelowTitle * u;
  const float body_height =
      paint_menu_body_text(painter, content.min.x, body_top, width, kBody, kBodySize * u, kBrown);

  // Locate, then the typed folder with its Inspect button.
  // Locate and Inspect wait for the slot to empty; the field stays open during the startup search.
  const bool editable = !desktop.data_job_running && !desktop.folder_picker_open;
  const bool field_editable =
      (!desktop.data_job_running || desktop.path_editable_during_job) && !desktop.folder_picker_open;
  // The body's height depends on how it wraps, so it has to be painted before anything below can
  // be placed.
  const float locate_top = body_top + body_height + kLocateBelowBody * u;
  const ui::WidgetId locate_id = ui::widget_id_from_key(kWelcomeLocateKey);
  register_focus_order(menu.focus, locate_id);
  if (menu_button(menu, locate_id,
                  Rect{{content.min.x, locate_top}, {content.max.x, locate_top + kLocateHeight * u}}, kLocate,
                  MenuButtonStyle::Large, editable)
          .activated) {
    requests.open_folder_picker = true;
  }
  const float type_heading_top = locate_top + kLocateHeight * u + kTypeHeadingBelowLocate * u;
  paint_spaced_caps(painter, kCapsSize * u, content.min.x, type_heading_top, kTypeHeading, kBrown);
  const float field_row_top = type_heading_top + kFieldRowBelowHeading * u;
  const float field_row_bottom = field_row_top + kFieldRowHeight * u;

  // The field edits this local copy, leaving the stored folder untouched until a request carries
  // the new text out.
  std::string typed(desktop.typed_folder);
  const float field_right = content.max.x - kFieldWidthLess * u;
  const ui::Response field =
      menu_text_field(menu, ui::widget_id_from_key(kWelcomeFolderKey),
                      Rect{{content.min.x, field_row_top}, {field_right, field_row_bottom}}, typed,
                      kFieldHint, kMaxFolderChars, false);
  // While a job runs or the picker is open the edits are dropped and the stored text stays.
  if (field_editable && field.changed && typed != desktop.typed_folder) requests.typed_folder = typed;
  // Focus is gained only once, so a field that already held it when the startup search became
  // pending needs this second test to claim the choice.
  const bool field_focused =
      ui::focused_widget(menu.ui.context()) == ui::widget_id_from_key(kWelcomeFolderKey);
  if (field_editable && (field.gained_focus || (desktop.startup_search_pending && field_focused)))
    requests.take_over_folder_choice = true;
  // Prefers text requested in this frame, so Inspect becomes available with the first typed
  // character rather than a frame later.
  const std::string_view shown =
      requests.typed_folder ? std::string_view(*requests.typed_folder) : desktop.typed_folder;
  const float inspect_left = field_right + kInspectGap * u;
  if (menu_button(menu, ui::widget_id_from_key(kWelcomeInspectKey),
                  Rect{{inspect_left, field_row_top}, {inspect_left + kInspectWidth * u, field_row_bottom}},
                  kInspect, MenuButtonStyle::Primary, editable && folder_text_inspectable(shown))
          .activated) {
    requests.inspect_typed_folder = true;
  }

  float status_top = field_row_bottom + kStatusBelowRow * u;
  if (lists_files) {
    const float files_heading_top = field_row_bottom + kFilesHeadingBelowRow * u;
    paint_spaced_caps(painter, kCapsSize * u, content.min.x, files_heading_top, kFilesHeading, kBrown);
    float row_top = files_heading_top + kFirstFileBelowHeading * u;
    for (std::size_t i = 0; i < kRequiredFiles.size(); ++i) {
      if (i > 0) row_top += kFileRowStep * u;
      const RequiredFileRow row = required_file_row(i, desktop);
      paint_menu_text(painter, content.min.x, row_top, row.path, kFileSize * u,
                      menu_style(kDark, kMenuBodyStyle));
      const MenuStyleWord status_style = menu_style(row.colour, kMenuBodyStyle);
      const float status_width = measure_menu_text(painter, row.status, kFileSize * u, status_style).x;
      // Right-aligned, but a status wider than the content starts at its left edge instead of
      // running out past it.
      paint_menu_text(painter, std::max(content.max.x - status_width, content.min.x), row_top, row.status,
                      kFileSize * u, status_style);
    }
    // Measured from the top of the last row, replacing the position used when no files are listed.
    status_top = row_top + kStatusBelowLastFile * u;
  }

  // A supplied status wins even during a job; the reading text only fills the gap. With neither,
  // nothing is painted.
  const std::string_view status =
      desktop.data_status.empty() && desktop.data_job_running ? kReading : desktop.data_status;
  if (!status.empty()) {
    // Clipped to the content above the bottom row.
    ui::Painter clipped = painter;
    // Narrows a copy of the painter, so the buttons drawn afterwards keep the full clip.
    clipped.clip = painter.clip.intersect(
        Rect{{content.min.x, content.min.y}, {content.max.x, content.max.y - kBottomRowHeight * u}});
    paint_menu_body_text(clipped, content.min.x, status_top, width, status, kStatusSize * u, kBrown);
  }

  // The bottom row: Cancel while a job runs, Quit always.
  const float bottom_top = content.max.y - kBottomRowHeight * u;
  // The job test comes first, so without a job the Cancel button is neither drawn nor able to take
  // input.
  if (desktop.data_job_running &&
      menu_button(menu, ui::widget_id_from_key(kWelcomeCancelKey),
                  Rect{{content.min.x, bottom_top}, {content.min.x + kCancelWidth * u, content.max.y}},
                  kCancel, MenuButtonStyle::Outline, true)
          .activated) {
    menu.cues.push_back(kCueBack);
    requests.cancel_data_job = true;
  }
  // Evaluated apart from the back action so that the button is drawn every frame, whichever way
  // quitting is asked for.
  const bool quit =
      menu_button(menu, ui::widget_id_from_key(kWelcomeQuitKey),
                  Rect{{content.max.x - kQuitWidth * u, bottom_top}, {content.max.x, content.max.y}}, kQuit,
                  MenuButtonStyle::Outline, true)
          .activated;
  // Back counts only while no modal is open and the focus layer has not dropped below its floor,
  // so a press meant for a dialog does not also ask to quit.
  const bool back =
      menu.focus.actions.back && state.modal == kNoModal && menu.focus.layer >= menu.focus.floor;
  if (quit || back) {
    // Consumes the action, so code that checks it later in the frame does not respond to the same
    // press.
    menu.focus.actions.back = false;
    // Only opens the confirmation; nothing here ends the program.
    state.events.push_back({MenuRootEventKind::OpenModal, kQuitConfirmationModal});
  }
}

}  // namespace zk::menu
