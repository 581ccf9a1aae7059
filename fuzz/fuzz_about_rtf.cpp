// The About document reader on arbitrary bytes: an accepted document keeps every bound (text,
// paragraphs, fonts, tab stops), its runs join to each paragraph's text, the paragraphs joined by
// line feeds are the document's text, and every list prefix lies inside its paragraph.
#include <atomic>
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/about_document/about_document.h"
#include "zk/base/utf8.h"
#include "zk/testkit/about_writer.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::about_document;
  const std::atomic<bool> cancel{false};
  auto document = build_about_document(zk::base::Bytes(data, size), cancel);
  if (!document) {
    require(!document.error().message().empty());
    return 0;
  }
  require(size <= kMaxAboutDocumentBytes);
  require(document->text.size() <= kMaxAboutTextBytes && zk::base::is_utf8(document->text));
  require(!document->paragraphs.empty() && document->paragraphs.size() <= kMaxAboutParagraphs);
  require(document->fonts.size() <= kMaxAboutFonts);
  require(!any_unlisted_about_font(document->paragraphs, document->fonts) || document->fonts.empty());
  std::string joined;
  for (std::size_t i = 0; i < document->paragraphs.size(); ++i) {
    const AboutParagraph& paragraph = document->paragraphs[i];
    std::string runs;
    for (const AboutRun& run : paragraph.runs) runs += run.text;
    require(runs == paragraph.text);
    require(paragraph.prefix_bytes <= paragraph.text.size());
    require(paragraph.format.tab_stops.size() <= kMaxAboutTabStops);
    if (i != 0) joined += '\n';
    joined += paragraph.text;
  }
  require(joined == document->text);
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  auto bytes = [](const std::string& text) { return std::vector<std::uint8_t>(text.begin(), text.end()); };
  return {bytes(zk::testkit::fixture_about_rtf()), bytes("{\\rtf1\\ansi Hello}"),
          bytes("{\\rtf1\\ansi \\u-10179?\\u-9057? \\'80{\\pntext\\bullet\\tab}Item\\par x}"),
          bytes("{\\rtf1\\ansi{\\colortbl;\\red1\\green2\\blue3;}\\cf1\\b\\i\\ul\\tx100\\qc x\\line y}")};
}
