// The reader of the About document: one forward pass over at most 64 KiB of rich text, with a stack
// of at most 64 saved group states. Control words outside the accepted subset are ignored when they
// only decorate and refused when they would change what the text means or where it goes.
#include <algorithm>
#include <array>
#include <cstring>
#include <limits>
#include <optional>
#include <string_view>

#include "about_utf8.h"
#include "zk/about_document/about_document.h"
#include "zk/assets/asset_stream.h"

namespace zk::about_document {

namespace {

using Failure = std::unexpected<base::TextError>;

// Turns the bytes of a rich-text file into an AboutDocument, or into one error sentence.
// read_about_document loads the file in chunks and hands the bytes to build_about_document, which
// checks the opening signature and runs a Reader over them. The Reader takes one token at a time:
// braces save and restore the group state, control words change it through act(), and characters
// pass through place() to a font name, to the document or nowhere. Checks that need the complete
// document, such as whether the fonts it uses are listed, wait for finish(). Errors return at once
// through each level, and the cancel flag is polled along the way.
[[nodiscard]] Failure fail(const char* message) {
  return Failure(base::TextError(message));
}

// The state saved when a group opens and restored when it closes.
struct GroupState {
  AboutFormattingState style;  // its list_prefix flag is the list-number destination
  bool hidden = false;
  std::uint8_t fallback = 1;
  // Text in this group is dropped, but control words are still parsed, and some of them can still
  // refuse the document.
  bool skipped = false;
  // Set together with skipped: ordinary characters of the colour table vanish, while ';' and the
  // colour words still act.
  bool colour_table = false;
  bool font_table = false;
  std::optional<std::uint16_t> font_entry;  // the index of the font entry being built
  std::uint8_t font_family = 0;
  std::uint8_t font_charset = 0;
};

enum class Word : std::uint8_t {
  Unknown,
  Rtf,
  Ansi,
  AnsiCodePage,
  Encoding,
  DefaultFont,
  DefaultTab,
  UnicodeFallback,
  Unicode,
  FontTable,
  Font,
  Family,
  Charset,
  ColourTable,
  Red,
  Green,
  Blue,
  ColourIndex,
  Size,
  Bold,
  Italic,
  Underline,
  Hidden,
  UnderlineNone,
  Plain,
  ParagraphDefaults,
  AlignLeft,
  AlignCentre,
  AlignRight,
  LeftIndent,
  RightIndent,
  FirstIndent,
  SpaceBefore,
  SpaceAfter,
  TabStop,
  List,
  ListLevel,
  ListText,
  Break,
  Tab,
  Symbol,
  Destination,
  Layout,
};

struct WordEntry {
  std::string_view name;
  Word word;
  std::uint32_t value = 0;  // the family number, or the character of a symbol word
};

// Names match exactly and with their case, and the table is searched from the front, so entries
// need no sorted order. Words with the same effect share one Word, as \par and \line do.
constexpr WordEntry kWords[] = {
    {"rtf", Word::Rtf},
    {"ansi", Word::Ansi},
    {"ansicpg", Word::AnsiCodePage},
    {"pc", Word::Encoding},
    {"pca", Word::Encoding},
    {"mac", Word::Encoding},
    {"bin", Word::Encoding},
    {"upr", Word::Encoding},
    {"deff", Word::DefaultFont},
    {"deftab", Word::DefaultTab},
    {"uc", Word::UnicodeFallback},
    {"u", Word::Unicode},
    {"fonttbl", Word::FontTable},
    {"f", Word::Font},
    {"fnil", Word::Family, 0},
    {"froman", Word::Family, 1},
    {"fswiss", Word::Family, 2},
    {"fmodern", Word::Family, 3},
    {"fscript", Word::Family, 4},
    {"fdecor", Word::Family, 5},
    {"ftech", Word::Family, 6},
    {"fbidi", Word::Family, 7},
    {"fcharset", Word::Charset},
    {"colortbl", Word::ColourTable},
    {"red", Word::Red},
    {"green", Word::Green},
    {"blue", Word::Blue},
    {"cf", Word::ColourIndex},
    {"fs", Word::Size},
    {"b", Word::Bold},
    {"i", Word::Italic},
    {"ul", Word::Underline},
    {"v", Word::Hidden},
    {"ulnone", Word::UnderlineNone},
    {"plain", Word::Plain},
    {"pard", Word::ParagraphDefaults},
    {"ql", Word::AlignLeft},
    {"qc", Word::AlignCentre},
    {"qr", Word::AlignRight},
    {"li", Word::LeftIndent},
    {"ri", Word::RightIndent},
    {"fi", Word::FirstIndent},
    {"sb", Word::SpaceBefore},
    {"sa", Word::SpaceAfter},
    {"tx", Word::TabStop},
    {"ls", Word::List},
    {"ilvl", Word::ListLevel},
    {"pntext", Word::ListText},
    {"par", Word::Break},
    {"line", Word::Break},
    {"tab", Word::Tab},
    {"bullet", Word::Symbol, 0x2022},
    {"endash", Word::Symbol, 0x2013},
    {"emdash", Word::Symbol, 0x2014},
    {"lquote", Word::Symbol, 0x2018},
    {"rquote", Word::Symbol, 0x2019},
    {"ldblquote", Word::Symbol, 0x201C},
    {"rdblquote", Word::Symbol, 0x201D},
    {"info", Word::Destination},
    {"pict", Word::Destination},
    {"field", Word::Destination},
    {"header", Word::Destination},
    {"footer", Word::Destination},
    {"footnote", Word::Destination},
    {"object", Word::Destination},
    {"stylesheet", Word::Destination},
    {"listtable", Word::Destination},
    {"listoverridetable", Word::Destination},
    {"qj", Word::Layout},
    {"sl", Word::Layout},
    {"slmult", Word::Layout},
    {"page", Word::Layout},
    {"row", Word::Layout},
    {"trowd", Word::Layout},
    {"cell", Word::Layout},
};
// Further names that find_word reports as Layout, just like the entries at the end of kWords.
constexpr std::array<std::string_view, 10> kMoreLayoutWords = {"intbl",  "tqc",  "tqr",  "tqdec", "tldot",
                                                               "tlhyph", "tlth", "tlul", "tleq",  "rtlpar"};

[[nodiscard]] WordEntry find_word(std::string_view name) noexcept {
  for (const WordEntry& entry : kWords)
    if (entry.name == name) return entry;
  for (std::string_view layout : kMoreLayoutWords)
    if (layout == name) return {layout, Word::Layout};
  return {name, Word::Unknown};
}

[[nodiscard]] bool is_letter(std::uint8_t c) noexcept {
  return (c >= 'a' && c <= 'z') || (c >= 'A' && c <= 'Z');
}
[[nodiscard]] bool is_digit(std::uint8_t c) noexcept {
  return c >= '0' && c <= '9';
}
[[nodiscard]] int hex_value(std::uint8_t c) noexcept {
  if (is_digit(c)) return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The number as the range checks read it: unsigned unless the word has a sign rule.
[[nodiscard]] std::uint32_t as_unsigned(std::int32_t value) noexcept {
  // A negative number wraps to a large one, so a single upper limit covers both ends: -1 becomes
  // 4294967295 and fails a check for more than 255.
  return static_cast<std::uint32_t>(value);
}

// A reader for one pass: run() moves the document out at the end, so an instance cannot be used
// again. It holds a view of the bytes and a reference to the cancel flag, and both must outlive
// it. The document starts with one empty paragraph, which is why paragraphs.back() is valid from
// the first token.
class Reader {
 public:
  Reader(base::Bytes bytes, const std::atomic<bool>& cancel) : bytes_(bytes), cancel_(cancel) {}

  std::expected<AboutDocument, base::TextError> run() {
    while (pos_ < bytes_.size()) {
      if (cancel_.load(std::memory_order_relaxed)) return fail(kAboutLoadCancelled);
      if (auto step = token(); !step) return Failure(std::move(step).error());
      // Checked after each token, so the text can pass the bound by no more than what one token
      // adds before the document is refused.
      if (document_.text.size() > kMaxAboutTextBytes) return fail("Decoded About text exceeds its bound.");
    }
    return finish();
  }

 private:
  std::expected<void, base::TextError> token() {
    const std::uint8_t c = bytes_[pos_++];
    // Once the outermost group has closed, only spaces, tabs and line ends may follow.
    if (closed_) {
      if (c == ' ' || c == '\t' || c == '\r' || c == '\n') return {};
      return fail("Trailing About document data.");
    }
    switch (c) {
      case '{':
        // Tested before the push, so 64 open groups are accepted and the 65th is refused.
        if (stack_.size() >= kMaxAboutGroupDepth) return fail("About document nesting exceeds its bound.");
        // The current state is copied, not reset, so the new group inherits its formatting and
        // destination flags.
        stack_.push_back(state_);
        // Substitute characters are not counted across a brace; closing a group clears the count
        // as well.
        pending_skip_ = 0;
        return {};
      case '}':
        return close_group();
      case '\r':
      // Raw line ends only wrap the source and add no text, nor do they use up a substitute
      // character. Breaks in the text come from \par and \line.
      case '\n':
        return {};
      case '\\':
        return escape();
      default:
        break;
    }
    if (c == '\t') return character(U'\t');
    if (c < 0x20) return fail("Invalid About document control character.");
    // This must come before the plain character path, where the skipped flag of the colour table
    // would swallow the separator.
    if (c == ';' && state_.colour_table) return colour_entry();
    if (c == ';' && in_font_table()) return font_entry();
    if (c < 0x80) return character(c);
    auto decoded = decode_about_byte(c);
    if (!decoded) return Failure(std::move(decoded).error());
    return character(*decoded);
  }

  std::expected<void, base::TextError> close_group() {
    if (stack_.empty()) return fail("Unbalanced About document groups.");
    // The outermost group is closing. The end style of the last paragraph has to be taken now,
    // because the next step replaces state_ with the state from before the group.
    if (stack_.size() == 1) {
      auto style = resolve_about_style(state_.style, colours_);
      if (!style) return Failure(std::move(style).error());
      AboutParagraph& last = document_.paragraphs.back();
      last.mark_style = *style;
      // An empty last paragraph takes the format in force at the end, since closing an inner group
      // restores state_ without updating the open paragraph.
      if (last.text.empty()) last.format = state_.style.format;
      closed_ = true;
    }
    // Restoring undoes whatever the group changed in GroupState. The document, the colours and the
    // font name being collected live outside it and are kept.
    state_ = stack_.back();
    stack_.pop_back();
    pending_skip_ = 0;
    return {};
  }

  [[nodiscard]] bool in_font_table() const noexcept { return state_.font_table && !state_.skipped; }

  std::expected<void, base::TextError> escape() {
    if (pos_ >= bytes_.size()) return fail("Truncated About document escape.");
    const std::uint8_t c = bytes_[pos_];
    // The letter is not consumed yet, because control_word() measures the name from pos_.
    if (is_letter(c)) return control_word();
    ++pos_;
    switch (c) {
      case '\'': {
        if (bytes_.size() - pos_ < 2) return fail("Truncated About document character.");
        const int high = hex_value(bytes_[pos_]);
        const int low = hex_value(bytes_[pos_ + 1]);
        if (high < 0 || low < 0) return fail("Invalid About document hex character.");
        pos_ += 2;
        // Two digits form one Windows-1252 byte: \'93 gives 9 * 16 + 3 = 147, the left double
        // quotation mark.
        auto decoded = decode_about_byte(static_cast<std::uint8_t>(high * 16 + low));
        if (!decoded) return Failure(std::move(decoded).error());
        return character(*decoded);
      }
      case '\\':
      case '{':
      case '}':
        return character(c);
      case '~':
        return character(U'\u00A0');
      case '_':
        return character(U'\u2011');
      case '-':
      case '\n':
      case '\r':
        return {};
      case '*':
        // Skips the rest of the group whatever word follows, so {\*\generator X;} adds nothing,
        // and the closing brace ends the skipping.
        state_.skipped = true;
        return {};
      default:
        return fail("Invalid About document escape.");
    }
  }

  std::expected<void, base::TextError> control_word() {
    const std::size_t start = pos_;
    while (pos_ < bytes_.size() && is_letter(bytes_[pos_])) {
      // Reached only while another letter follows, so a name of 32 letters passes and one of 33
      // fails.
      if (pos_ - start >= kMaxAboutControlWordLetters)
        return fail("About document control word exceeds its bound.");
      ++pos_;
    }
    const std::string_view name(reinterpret_cast<const char*>(bytes_.data() + start), pos_ - start);
    std::optional<std::int32_t> parameter;
    if (pos_ < bytes_.size() && (bytes_[pos_] == '-' || is_digit(bytes_[pos_]))) {
      const bool negative = bytes_[pos_] == '-';
      if (negative) ++pos_;
      if (pos_ >= bytes_.size() || !is_digit(bytes_[pos_]))
        return fail("Invalid About document control number.");
      std::int64_t value = 0;
      while (pos_ < bytes_.size() && is_digit(bytes_[pos_])) {
        value = value * 10 + (bytes_[pos_] - '0');
        // Testing after every digit keeps the 64-bit value from overflowing. The extra 1 for
        // negative numbers admits -2147483648, whose magnitude does not fit a positive 32-bit
        // number.
        if (value > std::int64_t{std::numeric_limits<std::int32_t>::max()} + (negative ? 1 : 0))
          return fail("About document number overflows.");
        ++pos_;
      }
      parameter = static_cast<std::int32_t>(negative ? -value : value);
    }
    // One space ends the control word and belongs to it; a second one is text. In "\b  x" the text
    // is " x".
    if (pos_ < bytes_.size() && bytes_[pos_] == ' ') ++pos_;
    return act(find_word(name), parameter);
  }

  // Whether a word of the paragraph or text-layout kind acts here.
  [[nodiscard]] bool paragraph_words_act() const noexcept { return !state_.skipped && !state_.font_table; }

  // The paragraph properties changed outside skipped destinations and the font table reach the open
  // paragraph at once, so that a paragraph carries the properties in force at its break.
  void paragraph_changed() {
    if (paragraph_words_act()) document_.paragraphs.back().format = state_.style.format;
  }

  std::expected<void, base::TextError> act(const WordEntry& entry, std::optional<std::int32_t> p) {
    AboutFormattingState& style = state_.style;
    AboutParagraphFormat& format = style.format;
    // A switch word without a number turns its property on: \b and \b1 set bold, \b0 clears it.
    const bool on = !p || *p != 0;
    switch (entry.word) {
      case Word::Unknown:
        return {};
      case Word::Rtf:
        // An absent number also differs from 1, so a bare \rtf is refused too.
        if (p != 1) return fail("Unsupported About document RTF version.");
        return {};
      case Word::Ansi:
        ansi_ = true;
        return {};
      case Word::AnsiCodePage:
        if (p != 1252) return fail("Unsupported About document code page.");
        return {};
      case Word::Encoding:
        // Refused even inside skipped groups: after \bin, for example, raw bytes follow that this
        // tokenizer would misread as braces and escapes.
        return fail("Unsupported About document encoding or binary data.");
      case Word::DefaultFont:
        if (state_.skipped || state_.font_table) return {};
        if (!p) return fail("Missing About default font.");
        if (as_unsigned(*p) > 65535) return fail("Invalid About default font.");
        document_.default_font = static_cast<std::uint16_t>(*p);
        // The default also becomes the current font, so that text before any \f word uses it.
        style.font = document_.default_font;
        return {};
      case Word::DefaultTab:
        if (state_.skipped || state_.font_table) return {};
        if (!p || *p < 1) return fail("Invalid About default tab interval.");
        document_.default_tab_twips = *p;
        return {};
      case Word::UnicodeFallback:
        if (!p || as_unsigned(*p) > kMaxAboutUnicodeFallback)
          return fail("Invalid About document Unicode fallback count.");
        state_.fallback = static_cast<std::uint8_t>(*p);
        return {};
      case Word::Unicode:
        return unicode(p);
      case Word::FontTable:
        if (state_.skipped) return {};
        state_.font_table = true;
        // Remembered outside the group state because finish() applies a different font rule when
        // there was a table.
        font_table_seen_ = true;
        return {};
      case Word::Font:
        if (in_font_table()) {
          if (!p) return fail("Missing About font index.");
          if (as_unsigned(*p) > 65535) return fail("Invalid About font index.");
          // A new \f while a name is still being collected means that the previous entry had no
          // closing ';'.
          if (!trim_about_white_space(font_name_).empty()) return fail("Unterminated About font name.");
          font_name_.clear();
          state_.font_entry = static_cast<std::uint16_t>(*p);
          // The entry starts from neutral values, so it cannot take the family or charset of the
          // one before it.
          state_.font_family = 0;
          state_.font_charset = 0;
          return {};
        }
        if (state_.skipped) return {};
        if (!p) return fail("Missing About text font.");
        if (as_unsigned(*p) > 65535) return fail("Invalid About text font.");
        style.font = static_cast<std::uint16_t>(*p);
        return {};
      case Word::Family:
        if (in_font_table()) state_.font_family = static_cast<std::uint8_t>(entry.value);
        return {};
      case Word::Charset:
        if (!in_font_table()) return {};
        if (!p) return fail("Missing About font charset.");
        if (as_unsigned(*p) > 255) return fail("Invalid About font charset.");
        state_.font_charset = static_cast<std::uint8_t>(*p);
        return {};
      case Word::ColourTable:
        state_.colour_table = true;
        state_.skipped = true;
        return {};
      case Word::Red:
      case Word::Green:
      case Word::Blue: {
        if (!state_.colour_table) return {};
        if (!p) return fail("Missing About colour component.");
        if (as_unsigned(*p) > 255) return fail("Invalid About colour component.");
        const auto value = static_cast<std::uint8_t>(*p);
        (entry.word == Word::Red     ? colour_.red
         : entry.word == Word::Green ? colour_.green
                                     : colour_.blue) = value;
        // Any component makes the entry a real colour: \red0\green0\blue0; is black, while a bare
        // ; leaves defined false and so means automatic.
        colour_.defined = true;
        return {};
      }
      case Word::ColourIndex:
        if (state_.skipped) return {};
        if (!p || as_unsigned(*p) > 255) return fail("Invalid About text colour index.");
        style.colour_index = static_cast<std::uint16_t>(*p);
        return {};
      case Word::Size:
        if (state_.skipped) return {};
        if (!p || *p < 1 || *p > kMaxAboutTextSize) return fail("Unsupported About text size.");
        style.size = static_cast<std::uint16_t>(*p);
        return {};
      case Word::Bold:
        // No test for a skipped group is needed here: the change goes into the group state and
        // ends with that group.
        style.bold = on;
        return {};
      case Word::Italic:
        style.italic = on;
        return {};
      case Word::Underline:
        style.underline = on;
        return {};
      case Word::Hidden:
        state_.hidden = on;
        return {};
      case Word::UnderlineNone:
        style.underline = false;
        return {};
      case Word::Plain:
        // Returns to the document's default font, not to font 0. Paragraph properties stay as they
        // are; \pard resets those.
        style.font = document_.default_font;
        style.size = kDefaultAboutTextSize;
        style.colour_index = 0;
        style.bold = style.italic = style.underline = false;
        state_.hidden = false;
        return {};
      case Word::ParagraphDefaults:
        // Replaces the whole format, so tab stops and list membership go as well as indents and
        // spacing.
        format = AboutParagraphFormat{};
        paragraph_changed();
        return {};
      case Word::AlignLeft:
      case Word::AlignCentre:
      case Word::AlignRight:
        format.alignment = entry.word == Word::AlignLeft     ? AboutAlignment::Left
                           : entry.word == Word::AlignCentre ? AboutAlignment::Centre
                                                             : AboutAlignment::Right;
        // The format is written in any group, but paragraph_changed() keeps a change made in a
        // skipped group or the font table away from the open paragraph.
        paragraph_changed();
        return {};
      case Word::LeftIndent:
      case Word::RightIndent:
      case Word::FirstIndent:
      case Word::SpaceBefore:
      case Word::SpaceAfter: {
        if (!paragraph_words_act()) return {};
        if (!p) return fail("Missing About paragraph dimension.");
        std::int32_t& field = entry.word == Word::LeftIndent    ? format.left_indent
                              : entry.word == Word::RightIndent ? format.right_indent
                              : entry.word == Word::FirstIndent ? format.first_line_indent
                              : entry.word == Word::SpaceBefore ? format.space_before
                                                                : format.space_after;
        field = *p;
        paragraph_changed();
        return {};
      }
      case Word::TabStop: {
        if (!paragraph_words_act()) return {};
        if (!p || *p < 0) return fail("Invalid About tab stop.");
        auto& stops = format.tab_stops;
        // Inserting at the lower bound keeps the stops ascending and distinct: 1000 goes between
        // 720 and 1440. A repeated stop returns before the limit is tested, so it is accepted even
        // when 32 are set.
        const auto at = std::lower_bound(stops.begin(), stops.end(), *p);
        if (at != stops.end() && *at == *p) return {};
        if (stops.size() >= kMaxAboutTabStops) return fail("About tab stops exceed their bound.");
        stops.insert(at, *p);
        paragraph_changed();
        return {};
      }
      case Word::List:
        if (!paragraph_words_act()) return {};
        if (!p) return fail("Missing About list reference.");
        if (as_unsigned(*p) > 65535) return fail("Invalid About list reference.");
        format.list_id = static_cast<std::uint16_t>(*p);
        // List 0 means no list, so \ls0 takes the paragraph out of one.
        format.in_list = format.list_id != 0;
        paragraph_changed();
        return {};
      case Word::ListLevel:
        if (!paragraph_words_act()) return {};
        if (!p || as_unsigned(*p) > kMaxAboutListLevel) return fail("Unsupported About list level.");
        format.list_level = static_cast<std::uint8_t>(*p);
        paragraph_changed();
        return {};
      case Word::ListText:
        if (state_.skipped) return {};
        // The flag is part of the saved style, so it ends with the \pntext group and the text
        // after it is ordinary again.
        style.list_prefix = true;
        return {};
      case Word::Break:
        // Both \par and \line arrive here, so a line break opens a new paragraph too.
        return character(U'\n');
      case Word::Tab:
        return character(U'\t');
      case Word::Symbol:
        return character(static_cast<char32_t>(entry.value));
      case Word::Destination:
        state_.skipped = true;
        return {};
      case Word::Layout:
        if (!paragraph_words_act()) return {};
        // Layout that cannot be shown refuses the document where it would affect text; in skipped
        // groups and the font table it was ignored above.
        return fail("Unsupported About paragraph layout.");
    }
    return {};
  }

  std::expected<void, base::TextError> unicode(std::optional<std::int32_t> p) {
    if (state_.skipped) return {};
    if (!p || *p < -32768 || *p > 65535) return fail("Invalid About document Unicode character.");
    if (in_font_table()) return fail("Unsupported Unicode About font name.");
    const auto unit = static_cast<char32_t>(*p < 0 ? *p + 65536 : *p);
    const bool high = unit >= 0xD800 && unit <= 0xDBFF;
    const bool low = unit >= 0xDC00 && unit <= 0xDFFF;
    if (high_surrogate_) {
      if (!low) return fail("Unpaired About document Unicode surrogate.");
      const char32_t scalar = 0x10000 + ((*high_surrogate_ - 0xD800) << 10) + (unit - 0xDC00);
      // Cleared before place(), which refuses visible text while a first half is still waiting.
      high_surrogate_.reset();
      if (scalar > 0x10FFFF) return fail("Invalid About document Unicode scalar.");
      if (auto placed = place(scalar); !placed) return placed;
    } else if (high) {
      high_surrogate_ = unit;
    } else if (low) {
      return fail("Unpaired About document Unicode surrogate.");
    } else if (auto placed = place(unit); !placed) {
      return placed;
    }
    pending_skip_ = state_.fallback;
    return {};
  }

  // A character from a byte, an escape or a character word; fallback characters are skipped first.
  std::expected<void, base::TextError> character(char32_t c) {
    // Counts characters, not bytes, so an escape such as \'95 uses up one. unicode() calls place()
    // directly, so its own character is never taken for a substitute.
    if (pending_skip_ > 0) {
      --pending_skip_;
      return {};
    }
    return place(c);
  }

  std::expected<void, base::TextError> place(char32_t c) {
    if (in_font_table()) return font_name_character(c);
    // Dropped text returns before the surrogate test, so it may stand between the two halves of a
    // pair.
    if (state_.skipped || state_.hidden) return {};
    if (high_surrogate_) return fail("Unpaired About document Unicode surrogate.");
    return append_about_character(document_, c, state_.style, colours_);
  }

  std::expected<void, base::TextError> font_name_character(char32_t c) {
    // Between entries only white space may appear; anything else would be a name without an index.
    if (!state_.font_entry) {
      if (is_about_white_space(c)) return {};
      return fail("Invalid or excessive About font name.");
    }
    char encoded[4];
    const std::size_t length = encode_about_utf8(c, encoded);
    // The limit counts UTF-8 bytes and includes surrounding white space, which is trimmed only
    // when the entry ends.
    if (c < 0x20 || (c >= 0x7F && c <= 0x9F) || font_name_.size() + length > kMaxAboutFontNameBytes)
      return fail("Invalid or excessive About font name.");
    font_name_.append(encoded, length);
    return {};
  }

  std::expected<void, base::TextError> font_entry() {
    if (!state_.font_entry) return fail("About font name has no index.");
    const std::string name(trim_about_white_space(font_name_));
    const std::uint16_t index = *state_.font_entry;
    const bool repeated = std::any_of(document_.fonts.begin(), document_.fonts.end(),
                                      [index](const AboutFont& font) { return font.index == index; });
    // Runs refer to a font by its index, so a second entry with the same index would be ambiguous
    // and is refused.
    if (name.empty() || document_.fonts.size() >= kMaxAboutFonts || repeated)
      return fail("Invalid or excessive About font table.");
    document_.fonts.push_back(AboutFont{index, name, state_.font_family, state_.font_charset});
    font_name_.clear();
    state_.font_entry.reset();
    return {};
  }

  std::expected<void, base::TextError> colour_entry() {
    if (colours_.size() >= kMaxAboutColours) return fail("About colour table exceeds its bound.");
    // Entries are kept in file order, automatic ones included, so that positions in the list match
    // the table's numbering.
    colours_.push_back(colour_);
    // Starts the next entry undefined; otherwise it would inherit the components of this one.
    colour_ = AboutColourEntry{};
    return {};
  }

  std::expected<AboutDocument, base::TextError> finish() {
    // The input must end with its outermost group closed and with no first half of a surrogate
    // pair still waiting for its second.
    if (!closed_ || !stack_.empty() || high_surrogate_ || pending_skip_ != 0)
      return fail("Truncated About document.");
    const bool visible = std::any_of(document_.text.begin(), document_.text.end(), [](char c) {
      return !is_about_white_space(static_cast<unsigned char>(c));
    });
    // The \ansi word is required, and a document of nothing but white space counts as empty.
    if (!ansi_ || !visible) return fail("About document has no supported visible text.");
    if (!trim_about_white_space(font_name_).empty()) return fail("Unterminated About font name.");
    // With a font table, the default font and every font in use must be listed, even if no text
    // uses the default. Without one, only font 0 is accepted, which the one-entry list below
    // expresses.
    if (font_table_seen_) {
      const bool listed =
          std::any_of(document_.fonts.begin(), document_.fonts.end(),
                      [this](const AboutFont& f) { return f.index == document_.default_font; });
      if (!listed || any_unlisted_about_font(document_.paragraphs, document_.fonts))
        return fail("About document refers to an unavailable font.");
    } else if (document_.default_font != 0 ||
               any_unlisted_about_font(document_.paragraphs, {AboutFont{0, std::string(), 0, 0}})) {
      return fail("About document refers to an unavailable font table.");
    }
    return std::move(document_);
  }

  base::Bytes bytes_;
  const std::atomic<bool>& cancel_;
  std::size_t pos_ = 0;
  AboutDocument document_;
  GroupState state_;
  std::vector<GroupState> stack_;
  std::vector<AboutColourEntry> colours_;
  AboutColourEntry colour_;  // the components given since the last entry
  // Lives outside the group state, so a name left open when its group closes is still found by the
  // next \f or by finish().
  std::string font_name_;
  std::optional<char32_t> high_surrogate_;
  std::uint8_t pending_skip_ = 0;
  bool ansi_ = false;
  bool font_table_seen_ = false;
  bool closed_ = false;
};

// The version digit ends the signature without closing the number: \rtf12 passes this comparison
// and is refused later by act().
constexpr std::string_view kRtfStart = "{\\rtf1";

}  // namespace

std::expected<AboutDocument, base::TextError> build_about_document(base::Bytes bytes,
                                                                   const std::atomic<bool>& cancel) {
  // The length is tested first, so that memcmp never reads past a short input.
  if (bytes.size() < kRtfStart.size() || bytes.size() > kMaxAboutDocumentBytes ||
      std::memcmp(bytes.data(), kRtfStart.data(), kRtfStart.size()) != 0)
    return fail("Unsupported or oversized About document; expected ANSI RTF1 text.");
  Reader reader(bytes, cancel);
  return reader.run();
}

// The style of the paragraph's end is checked as well as its runs, so even an empty paragraph can
// name a missing font. The search stops at the first index that is not listed.
bool any_unlisted_about_font(const std::vector<AboutParagraph>& paragraphs,
                             const std::vector<AboutFont>& fonts) {
  auto listed = [&fonts](std::uint16_t index) {
    return std::any_of(fonts.begin(), fonts.end(),
                       [index](const AboutFont& font) { return font.index == index; });
  };
  for (const AboutParagraph& paragraph : paragraphs) {
    if (!listed(paragraph.mark_style.font)) return true;
    for (const AboutRun& run : paragraph.runs)
      if (!listed(run.style.font)) return true;
  }
  return false;
}

std::expected<AboutDocument, base::TextError> read_about_document(const assets::AssetStore& store,
                                                                  const std::atomic<bool>& cancel) {
  // Checked before the file is opened, so a job cancelled early reports the cancellation even when
  // the file is missing.
  if (cancel.load()) return fail(kAboutLoadCancelled);
  auto stream = assets::open_asset_stream(store, kAboutDocumentPath, kMaxAboutDocumentBytes);
  if (!stream)
    return Failure(base::TextError(std::string("Supplied About document is unavailable: ") +
                                   assets::display_asset_error(stream.error())));
  std::vector<std::uint8_t> bytes;
  bytes.reserve(static_cast<std::size_t>(stream->length()));
  std::array<std::uint8_t, kAboutReadChunkBytes> chunk{};
  for (;;) {
    if (cancel.load()) return fail(kAboutLoadCancelled);
    auto read = assets::read_asset_stream(*stream, chunk);
    if (!read) return Failure(base::TextError(read.error().message()));
    if (*read == 0) break;
    // Tested before the chunk is appended, so the buffer never grows past the bound, whatever
    // length the stream announced.
    if (bytes.size() + *read > kMaxAboutDocumentBytes) return fail("About document exceeds its read bound.");
    bytes.insert(bytes.end(), chunk.begin(), chunk.begin() + static_cast<std::ptrdiff_t>(*read));
  }
  // Fewer or more bytes than the announced length mean that the content cannot be relied on as one
  // whole.
  if (bytes.size() != stream->length()) return fail("About document changed while reading.");
  auto document = build_about_document(bytes, cancel);
  // A cancellation during the build takes precedence over its result, whether that is a document
  // or another error.
  if (cancel.load()) return fail(kAboutLoadCancelled);
  return document;
}

}  // namespace zk::about_document
