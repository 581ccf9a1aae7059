// Escaping for the debugging forms of errors. Unprintable means a control, format, separator (other
// than the plain space), private-use, surrogate or unassigned code point.
#include "zk/base/debug_text.h"

#include <fmt/format.h>

#include "unicode_tables.h"

namespace zk::base {
namespace {

bool printable(char32_t c) {
  // The space has to be let through first, because the category lookup below counts separators as
  // unprintable.
  if (c == U' ') return true;
  if (c < 0x20 || (c >= 0x7F && c <= 0x9F)) return false;
#if defined(_WIN32)
  return !unicode_tables::unprintable_category(c);
#else
  return !unicode_icu::unprintable_category(c);
#endif
}

void append_escaped(std::string& out, char32_t c, char32_t quote) {
  switch (c) {
    case U'\\':
      out += "\\\\";
      return;
    case U'\n':
      out += "\\n";
      return;
    case U'\r':
      out += "\\r";
      return;
    case U'\t':
      out += "\\t";
      return;
    case U'\0':
      out += "\\0";
      return;
    default:
      break;
  }
  // Only the quote that delimits the text is escaped: a double quote inside quoted_char stays
  // bare, while quoted writes a backslash before it.
  if (c == quote) {
    out += '\\';
    out += static_cast<char>(quote);
    return;
  }
  if (!printable(c)) {
    out += fmt::format("\\u{{{:x}}}", static_cast<std::uint32_t>(c));
    return;
  }
  append_utf8(out, c);
}

}  // namespace

// Reads one character and moves `pos` past it. `pos` must be below the size of the text, since the
// lead byte is read unchecked. An invalid sequence consumes a single byte and gives U+FFFD, so the
// bytes after it are tried afresh: E2 82 41 reads as U+FFFD, U+FFFD, A. Each path advances, which
// is what ends the loop in quoted().
char32_t next_utf8(std::string_view text, std::size_t& pos) noexcept {
  const auto byte = [&](std::size_t i) { return static_cast<unsigned char>(text[i]); };
  const unsigned char lead = byte(pos);
  if (lead < 0x80) {
    ++pos;
    return lead;
  }
  std::size_t length = 0;
  char32_t value = 0;
  char32_t minimum = 0;
  // C0 and C1 could begin only overlong forms, and F5 upwards only values past U+10FFFF, so the
  // ranges leave them out.
  if (lead >= 0xC2 && lead <= 0xDF) {
    length = 2, value = lead & 0x1Fu, minimum = 0x80;
  } else if (lead >= 0xE0 && lead <= 0xEF) {
    length = 3, value = lead & 0x0Fu, minimum = 0x800;
  } else if (lead >= 0xF0 && lead <= 0xF4) {
    length = 4, value = lead & 0x07u, minimum = 0x10000;
  } else {
    ++pos;
    return U'\uFFFD';
  }
  if (pos + length > text.size()) {
    ++pos;
    return U'\uFFFD';
  }
  for (std::size_t i = 1; i < length; ++i) {
    const unsigned char b = byte(pos + i);
    if ((b & 0xC0u) != 0x80u) {
      ++pos;
      return U'\uFFFD';
    }
    value = (value << 6) | (b & 0x3Fu);
  }
  // The lead byte alone cannot rule these out: E0 80 80 decodes to 0, below the three-byte
  // minimum, and ED A0 80 to the surrogate D800.
  if (value < minimum || value > 0x10FFFF || (value >= 0xD800 && value <= 0xDFFF)) {
    ++pos;
    return U'\uFFFD';
  }
  pos += length;
  return value;
}

// The value picks the length, and each continuation byte carries six bits: U+20AC becomes E2 82
// AC.
void append_utf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else if (c < 0x10000) {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xF0 | (c >> 18));
    out += static_cast<char>(0x80 | ((c >> 12) & 0x3F));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

std::string quoted(std::string_view text) {
  std::string out;
  out.reserve(text.size() + 2);
  out += '"';
  // The position is advanced by next_utf8 itself, so the loop has no step of its own.
  for (std::size_t pos = 0; pos < text.size();) append_escaped(out, next_utf8(text, pos), U'"');
  out += '"';
  return out;
}

std::string quoted_char(char32_t character) {
  std::string out = "'";
  append_escaped(out, character, U'\'');
  out += '\'';
  return out;
}

}  // namespace zk::base
