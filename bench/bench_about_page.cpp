// The credits page showing a supplied About document of the reader's full 64 KiB: the document laid
// out by the About layout alone at the page's text width, and one whole UI frame of the credits
// dialog (backdrop, pictures' places, text box, the document's scroll area and view, action row,
// status line and their accessibility nodes) on a 1280 x 800 window with the accessibility tree on.
// The goal is 2 ms per frame.
#include <benchmark/benchmark.h>

#include <atomic>
#include <memory>
#include <string>

#include "zk/about_document/about_document.h"
#include "zk/about_layout/about_layout.h"
#include "zk/data_source/data_source_state.h"
#include "zk/frontend_ui/about_state.h"
#include "zk/frontend_ui/credits_page.h"
#include "zk/frontend_ui/home_changes.h"
#include "zk/frontend_ui/home_state.h"
#include "zk/ui/context.h"
#include "zk/ui/input.h"
#include "zk/ui/text.h"
#include "zk/ui/ui.h"

#include "frame_runner.h"

#include "zk/base/byte_text.h"

namespace bench_about_page {
namespace {

using namespace zk;

// An About file of at most 65,536 bytes: a font table of two faces and paragraphs of plain and bold
// runs with an indent, spacing and a tab stop.
std::string full_about_rtf() {
  std::string rtf =
      "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}"
      "{\\f1\\froman\\fcharset0 Times New Roman;}}{\\colortbl ;\\red200\\green16\\blue32;}\r\n";
  const std::string paragraph =
      "\\pard\\li360\\sa60\\tx1440 Release notes:\\tab the \\b rope\\b0  now swings further, and mines "
      "wait longer before they go off.\\par\r\n";
  while (rtf.size() + paragraph.size() + 1 <= about_document::kMaxAboutDocumentBytes) rtf += paragraph;
  return rtf + "}";
}

std::shared_ptr<const about_document::AboutDocument> full_document() {
  const std::string rtf = full_about_rtf();
  const std::atomic<bool> cancel{false};
  auto document = about_document::build_about_document(zk::base::text_bytes(rtf), cancel);
  if (!document) return std::make_shared<const about_document::AboutDocument>();
  return std::make_shared<const about_document::AboutDocument>(*std::move(document));
}

void BM_AboutLayout(benchmark::State& state) {
  const auto document = full_document();
  std::string note;
  for (auto _ : state) {
    auto galley = about_layout::about_layout(*document, note, 607.0F);
    benchmark::DoNotOptimize(galley);
  }
  state.counters["text_bytes"] = static_cast<double>(document->text.size());
  state.counters["paragraphs"] = static_cast<double>(document->paragraphs.size());
  if (note.starts_with("Document formatting unavailable")) state.SetLabel(note.substr(0, 200));
  state.counters["fallback"] = note.starts_with("Document formatting unavailable") ? 1.0 : 0.0;
}
BENCHMARK(BM_AboutLayout)->Unit(benchmark::kMicrosecond);

class CreditsApp final : public ui::DesktopApp {
 public:
  CreditsApp() {
    about_.about_document = full_document();
    about_.about_document_serial = 1;
    about_.document_status = std::string(frontend_ui::kAboutLoaded);
    home_.about_document_open = true;
  }
  void handle_input(const ui::UiContext&, ui::FrameInput&) override {}
  void update(const ui::UiContext&, const ui::FrameEnvironment&) override {}
  void draw(ui::Ui& root, const ui::FrameEnvironment&) override {
    frontend_ui::apply_home_changes(
        home_,
        frontend_ui::show_supplied_about_dialog(
            frontend_ui::AboutDesktop{.about = about_, .home = home_, .data = data_}, {}, root.context()));
  }

 private:
  frontend_ui::AboutFields about_;
  frontend_ui::HomePageState home_;
  data_source::DataSourceState data_;
};

void BM_CreditsPageFrame(benchmark::State& state) {
  CreditsApp app;
  bench_frames::FrameRunner frames(app, {1280.0F, 800.0F});
  frames.focus_with_tab();
  frames.measure(state, {});
}
BENCHMARK(BM_CreditsPageFrame)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace bench_about_page
