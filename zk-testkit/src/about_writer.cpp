// The fixture About documents.
#include "zk/testkit/about_writer.h"

namespace zk::testkit {

// Of the two spaces after \cf0, the first ends the control word and only the second is text. Under
// code page 1252, \'80 is the euro sign.
std::string fixture_about_rtf() {
  return "{\\rtf1\\ansi\\ansicpg1252\\deff0\\deftab720"
         "{\\fonttbl{\\f0\\fswiss\\fcharset0 Arial;}{\\f1\\froman\\fcharset0 Times New Roman;}}\r\n"
         "{\\colortbl ;\\red200\\green16\\blue32;}\r\n"
         "{\\*\\generator Fixture writer;}\\viewkind4\\uc1\r\n"
         "\\pard\\qc\\sa120\\b\\fs32 About the fixture\\b0\\fs24\\par\r\n"
         "\\pard\\li360\\tx1440 Price:\\tab 5 \\'80 and \\cf1 red\\cf0  text.\\par\r\n"
         "{\\pntext\\f0\\bullet\\tab}\\pard\\ls1\\li720\\fi-360 \\i Item\\i0\\par\r\n"
         "\\pard\\f1 The end.\\par\r\n"
         "}\r\n";
}

// The result is exactly `bytes` long from 13 upwards; a smaller request still gives the 13 bytes
// of head and tail. For 100, the filler is 87: one line of 69 and 18 x's, so 12 + 69 + 18 + 1.
std::string sized_about_rtf(std::size_t bytes) {
  const std::string head = "{\\rtf1\\ansi ";
  const std::string tail = "}";
  std::string text = head;
  std::size_t filler = bytes > head.size() + tail.size() ? bytes - head.size() - tail.size() : 0;
  const std::string line = "Lorem ipsum dolor sit amet, consectetur adipiscing elit, sed do.\\par\n";
  while (filler > line.size() + 8) {
    text += line;
    filler -= line.size();
  }
  text.append(filler, 'x');
  return text + tail;
}

}  // namespace zk::testkit
