// The fixture's About document: a small rich-text file in the subset the About reader accepts, with
// a font table, a colour table, styled text, a centred heading, a tab stop and a bulleted list item.
#pragma once

#include <string>

namespace zk::testkit {

// The text of the fixture "Data/About.rtf" (ASCII with one \'hh escape).
[[nodiscard]] std::string fixture_about_rtf();

// An About document of exactly `bytes` bytes (at least 64): one paragraph of filler text.
[[nodiscard]] std::string sized_about_rtf(std::size_t bytes);

}  // namespace zk::testkit
