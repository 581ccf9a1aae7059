// The end of a sentence is found by its last characters; closing quotes and brackets after the mark
// belong to the sentence they close.
#include "zk/base/sentence.h"

namespace zk::base {
namespace {

constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
constexpr std::string_view kRightDoubleQuote = "\xE2\x80\x9D";
constexpr std::string_view kRightSingleQuote = "\xE2\x80\x99";

}  // namespace

bool ends_sentence(std::string_view text) noexcept {
  for (;;) {
    if (text.ends_with(kRightDoubleQuote)) {
      text.remove_suffix(kRightDoubleQuote.size());
    } else if (text.ends_with(kRightSingleQuote)) {
      text.remove_suffix(kRightSingleQuote.size());
    } else if (text.ends_with('"') || text.ends_with('\'') || text.ends_with(')') || text.ends_with(']')) {
      text.remove_suffix(1);
    } else {
      break;
    }
  }
  return text.ends_with('.') || text.ends_with('!') || text.ends_with('?') || text.ends_with(kEllipsis);
}

std::string end_sentence(std::string_view text) {
  std::string out(text);
  if (!out.empty() && !ends_sentence(out)) out += '.';
  return out;
}

}  // namespace zk::base
