// The field readers of a dialog template on hand-written byte runs.
#include "zk/frontend_templates/template_elements.h"

#include <gtest/gtest.h>

#include <limits>
#include <vector>

namespace zk::frontend_templates {
namespace {

// Lays each word out low byte first, as the readers expect: 0xFFF6 becomes F6 FF.
std::vector<std::uint8_t> units(std::initializer_list<std::uint16_t> words) {
  std::vector<std::uint8_t> bytes;
  for (const std::uint16_t w : words) {
    bytes.push_back(static_cast<std::uint8_t>(w));
    bytes.push_back(static_cast<std::uint8_t>(w >> 8));
  }
  return bytes;
}

TEST(TemplateElements, IntegersAreLittleEndianAndCheckTheRemainingLength) {
  // Seven bytes are exactly what one read of each width consumes, 1 + 2 + 4, so the reads below
  // cover odd positions and end flush with the buffer.
  const std::vector<std::uint8_t> bytes = {0x01, 0x02, 0x03, 0x04, 0x05, 0x06, 0x07};
  TemplateCursor cursor{bytes, 0};
  EXPECT_EQ(read_template_u8(cursor).value(), 0x01);
  EXPECT_EQ(read_template_u16(cursor).value(), 0x0302);
  EXPECT_EQ(cursor.position, 3u);
  // Exactly four bytes left: read, and the position rests at the end.
  EXPECT_EQ(read_template_u32(cursor).value(), 0x07060504u);
  EXPECT_EQ(cursor.position, 7u);
  EXPECT_EQ(read_template_u8(cursor).error().message(), kTemplateTruncated);

  // From position 4 only 05 06 07 remain, one byte too few. The failed read must leave the
  // position where it was.
  TemplateCursor three{bytes, 4};
  EXPECT_EQ(read_template_u32(three).error().message(), kTemplateTruncated);
  EXPECT_EQ(three.position, 4u);

  // The end of the read would wrap round: this position plus 2 is 0 and plus 4 is 2, both of which
  // look as if they lay inside the seven bytes. Hence the overflow needs a sentence of its own,
  // apart from truncation.
  TemplateCursor far{bytes, std::numeric_limits<std::size_t>::max() - 1};
  EXPECT_EQ(read_template_u16(far).error().message(), kTemplateRangeOverflow);
  EXPECT_EQ(read_template_u32(far).error().message(), kTemplateRangeOverflow);
}

TEST(TemplateElements, RectanglesAcceptExtentsUpTo8192) {
  struct Case {
    std::uint16_t cx, cy;
    bool accepted;
  };
  // The limit is inclusive and zero is a valid extent. 0xFFFF shows that extents are unsigned:
  // read as -1 it would slip under the limit.
  for (const Case c : {Case{8192, 1, true}, Case{0, 8192, true}, Case{8193, 1, false}, Case{0xFFFF, 1, false},
                       Case{1, 8193, false}}) {
    // The origin, unlike the extents, is signed: 0xFFF6 is 65526, which reads as 65526 - 65536 =
    // -10.
    const auto bytes = units({0xFFF6, 7, c.cx, c.cy});
    TemplateCursor cursor{bytes, 0};
    const auto rect = read_template_rect(cursor);
    // Holds for refused rectangles as well, since all four words are consumed before the extents
    // are judged.
    EXPECT_EQ(cursor.position, 8u);
    if (c.accepted) {
      ASSERT_TRUE(rect.has_value()) << c.cx << " " << c.cy;
      EXPECT_EQ(rect->x, -10);
      EXPECT_EQ(rect->y, 7);
      EXPECT_EQ(rect->cx, c.cx);
    } else {
      EXPECT_EQ(rect.error().message(), kTemplateSizeOutsideProfile) << c.cx << " " << c.cy;
    }
  }
  const auto short_rect = units({1, 2, 3});
  TemplateCursor cursor{short_rect, 0};
  EXPECT_EQ(read_template_rect(cursor).error().message(), kTemplateTruncated);
  // Three words were read before the fourth failed, and the cursor is not put back. Only the
  // single integer reads leave the position untouched on failure.
  EXPECT_EQ(cursor.position, 6u);
}

TEST(TemplateElements, TextsHoldAtMost128Units) {
  // The first unit is handed to the reader as an argument, already taken from the stream, so 127
  // units in the buffer plus that one make the 128 allowed.
  std::vector<std::uint16_t> words(127, 'a');
  words.push_back(0);
  auto bytes = std::vector<std::uint8_t>();
  for (const std::uint16_t w : words) bytes.insert(bytes.end(), {static_cast<std::uint8_t>(w), 0});
  TemplateCursor cursor{bytes, 0};
  const auto text = read_template_text(cursor, 'a');
  ASSERT_TRUE(text.has_value());
  EXPECT_EQ(*text, std::string(128, 'a'));
  EXPECT_EQ(cursor.position, bytes.size());

  // Inserted in front of the two terminator bytes, which brings the text to 129 units.
  bytes.insert(bytes.end() - 2, {'a', 0});
  TemplateCursor longer{bytes, 0};
  EXPECT_EQ(read_template_text(longer, 'a').error().message(), kTemplateTextTooLong);

  // A first unit of zero is itself the terminator, so nothing more is read, although the buffer
  // holds letters.
  TemplateCursor empty{bytes, 0};
  EXPECT_EQ(read_template_text(empty, 0).value(), "");
  EXPECT_EQ(empty.position, 0u);

  const auto unterminated = units({'b', 'c'});
  TemplateCursor open{unterminated, 0};
  EXPECT_EQ(read_template_text(open, 'a').error().message(), kTemplateTruncated);
}

TEST(TemplateElements, TextsAreConvertedFromUtf16) {
  struct Case {
    std::vector<std::uint16_t> rest;  // after the first unit, terminator included
    std::uint16_t first;
    const char* utf8;  // nullptr: refused
  };
  // The third row is a surrogate pair: 0xD83D and 0xDC9F combine to U+1F49F, four bytes in UTF-8.
  // The refused rows are a high surrogate followed by the terminator, a low surrogate with no high
  // one before it, and a high surrogate as the last unit.
  const Case cases[] = {
      {{0x00E9, 0}, 'K', "K\xC3\xA9"},
      {{0x20AC, 0}, 'x', "x\xE2\x82\xAC"},
      {{0xDC9F, 0}, 0xD83D, "\xF0\x9F\x92\x9F"},
      {{0}, 0xD800, nullptr},
      {{0x41, 0}, 0xDC00, nullptr},
      {{0xD800, 0}, 'a', nullptr},
  };
  for (const Case& c : cases) {
    std::vector<std::uint8_t> bytes;
    for (const std::uint16_t w : c.rest)
      bytes.insert(bytes.end(), {static_cast<std::uint8_t>(w), static_cast<std::uint8_t>(w >> 8)});
    TemplateCursor cursor{bytes, 0};
    const auto text = read_template_text(cursor, c.first);
    if (c.utf8 != nullptr) {
      EXPECT_EQ(text.value(), c.utf8);
    } else {
      EXPECT_EQ(text.error().message(), kTemplateTextInvalid) << c.first;
    }
  }
}

TEST(TemplateElements, NameOrOrdinalFields) {
  // The 9 must stay unread: a zero word is the whole field, so the position stops at 2.
  const auto none = units({0, 9});
  TemplateCursor a{none, 0};
  EXPECT_EQ(read_name_or_ordinal(a).value(), NameOrOrdinal{});
  EXPECT_EQ(a.position, 2u);

  // 0xFFFF marks an ordinal, and the word after it is the value, four bytes in total.
  const auto ordinal = units({0xFFFF, 0x0080});
  TemplateCursor b{ordinal, 0};
  const NameOrOrdinal button = read_name_or_ordinal(b).value();
  EXPECT_EQ(button.kind, NameOrOrdinal::Kind::Ordinal);
  EXPECT_EQ(button.ordinal, 0x80);
  EXPECT_TRUE(is_button_class(button));

  const auto name = units({'E', 'd', 'i', 't', 0});
  TemplateCursor c{name, 0};
  const NameOrOrdinal edit = read_name_or_ordinal(c).value();
  EXPECT_EQ(edit.kind, NameOrOrdinal::Kind::Name);
  EXPECT_EQ(edit.name, "Edit");
  EXPECT_EQ(c.position, name.size());

  // Skipping has to move the cursor exactly as far as reading does, or the fields that follow
  // would be read from the wrong place.
  TemplateCursor skipped{name, 0};
  EXPECT_TRUE(skip_template_name(skipped).has_value());
  EXPECT_EQ(skipped.position, name.size());
  TemplateCursor skipped_ordinal{ordinal, 0};
  EXPECT_TRUE(skip_template_name(skipped_ordinal).has_value());
  EXPECT_EQ(skipped_ordinal.position, 4u);
  const auto cut = units({0xFFFF});
  TemplateCursor cut_ordinal{cut, 0};
  EXPECT_EQ(skip_template_name(cut_ordinal).error().message(), kTemplateTruncated);
  // Skipping still validates the text, so a lone low surrogate is refused even though the name is
  // thrown away.
  const auto bad = units({0xDC00, 0});
  TemplateCursor bad_name{bad, 0};
  EXPECT_EQ(skip_template_name(bad_name).error().message(), kTemplateTextInvalid);
}

TEST(TemplateElements, TitlesAreTextsOrDroppedOrdinals) {
  const auto ordinal = units({0xFFFF, 211});
  TemplateCursor a{ordinal, 0};
  // The read succeeds and holds no text. An ordinal title is therefore not an error, but its four
  // bytes are still consumed.
  EXPECT_EQ(read_template_title(a).value(), std::nullopt);
  EXPECT_EQ(a.position, 4u);

  const auto empty = units({0});
  TemplateCursor b{empty, 0};
  // An empty text is a title of its own and must not collapse into the "no text" result that an
  // ordinal gives.
  EXPECT_EQ(read_template_title(b).value(), std::optional<std::string>(""));

  const auto text = units({'O', 'K', 0});
  TemplateCursor c{text, 0};
  EXPECT_EQ(read_template_title(c).value(), std::optional<std::string>("OK"));
}

TEST(TemplateElements, ButtonClasses) {
  const auto named = [](const char* name) { return NameOrOrdinal{NameOrOrdinal::Kind::Name, 0, name}; };
  const auto ordinal = [](std::uint16_t o) { return NameOrOrdinal{NameOrOrdinal::Kind::Ordinal, o, {}}; };
  // The ordinal must match exactly, while names match in any letter case but only at full length:
  // "buttons" and "butto" both fail, so neither a prefix nor an extension counts.
  EXPECT_TRUE(is_button_class(ordinal(0x80)));
  EXPECT_FALSE(is_button_class(ordinal(0x81)));
  EXPECT_TRUE(is_button_class(named("Button")));
  EXPECT_TRUE(is_button_class(named("BUTTON")));
  EXPECT_TRUE(is_button_class(named("button")));
  EXPECT_FALSE(is_button_class(named("buttons")));
  EXPECT_FALSE(is_button_class(named("butto")));
  EXPECT_FALSE(is_button_class(named("Static")));
  EXPECT_FALSE(is_button_class(NameOrOrdinal{}));
}

}  // namespace
}  // namespace zk::frontend_templates
