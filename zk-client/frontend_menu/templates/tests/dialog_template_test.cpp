// Parsing written dialog templates: both forms, the bounds, the font rules, the maps by control id,
// the trailing rule and the weapon field check.
#include "zk/frontend_templates/dialog_template.h"

#include <gtest/gtest.h>

#include "zk/frontend_templates/template_elements.h"
#include "zk/testkit/dialog_template_writer.h"

namespace zk::frontend_templates {
namespace {

using frontend_menu::DialogRect;
using frontend_menu::DialogTemplate;
using testkit::DialogControlSpec;
using testkit::DialogTemplateSpec;
using testkit::template_ordinal;
using testkit::template_text;
using testkit::write_dialog_template;

// Builds each case as a DialogTemplateSpec, lets the testkit writer turn it into bytes, parses
// those and compares either the fields or the exact refusal sentence. A few cases pass hand-made
// bytes, where the input is too short or must have an exact size. The weapon check is tested apart
// from the parser, on maps of rectangles that each case alters.
std::expected<DialogTemplate, base::TextError> parse(const DialogTemplateSpec& spec) {
  return parse_dialog_template(write_dialog_template(spec).bytes);
}

// A success becomes the word "parsed", so a test that expects a refusal fails with a readable
// difference instead of reading an error that is not there.
std::string error_of(const std::expected<DialogTemplate, base::TextError>& parsed) {
  return parsed ? std::string("parsed") : parsed.error().message();
}

// The x position comes from the id, 1001 giving 1, so rectangles of neighbouring controls differ
// and a mix-up shows. The negative y checks that positions are read as signed.
DialogControlSpec control(std::uint32_t id, std::uint16_t window_class = testkit::kWriterStaticClass) {
  DialogControlSpec c;
  c.id = id;
  c.window_class = template_ordinal(window_class);
  c.x = static_cast<std::int16_t>(id % 100);
  c.y = -3;
  c.cx = 20;
  c.cy = 8;
  return c;
}

// Covers the plain form with a named menu and an ordinal window class, so both ways of skipping a
// header name are followed by fields that must still line up.
TEST(DialogTemplate, PlainTemplateFieldsAndControls) {
  DialogTemplateSpec spec;
  spec.x = -4;
  spec.y = 6;
  spec.cx = 200;
  spec.cy = 100;
  spec.menu = template_text("Menu");
  spec.window_class = template_ordinal(0x8002);
  spec.caption = testkit::template_units("Setup");
  spec.controls = {control(1001), control(1002, testkit::kWriterButtonClass)};
  spec.controls[0].title = template_text("Label");
  // Differs from the default style, so reading the two plain style words in the wrong order would
  // be noticed.
  spec.controls[0].ex_style = 0x200;
  spec.controls[1].title = template_ordinal(77);
  const auto parsed = parse(spec);
  ASSERT_TRUE(parsed.has_value()) << error_of(parsed);
  EXPECT_EQ(parsed->caption, "Setup");
  EXPECT_EQ(parsed->rect, (DialogRect{-4, 6, 200, 100}));
  EXPECT_FALSE(parsed->font.has_value());
  ASSERT_EQ(parsed->controls.size(), 2u);
  EXPECT_EQ(parsed->controls[0].id, 1001);
  EXPECT_EQ(parsed->controls[0].style, testkit::kWriterChildStyle);
  EXPECT_EQ(parsed->controls[0].ex_style, 0x200u);
  EXPECT_EQ(parsed->controls[0].rect, (DialogRect{1, -3, 20, 8}));
  EXPECT_TRUE(is_button_class(parsed->controls[1].window_class));
  EXPECT_EQ(parsed->control_rects.size(), 2u);
  EXPECT_EQ(parsed->control_texts.at(1001), "Label");
  EXPECT_FALSE(parsed->control_texts.contains(1002));  // an ordinal title has no text
  // The second control has the button class, but its style holds neither automatic type, so no
  // kind is entered.
  EXPECT_TRUE(parsed->button_kinds.empty());
}

// The extended form has more fields and another style order; a single field too many or too few
// would shift everything after it.
TEST(DialogTemplate, ExtendedTemplateReadsItsOrderOfStylesAndItsFont) {
  DialogTemplateSpec spec;
  spec.extended = true;
  spec.caption = testkit::template_units("Weapons");
  spec.font = testkit::DialogFontSpec{
      .point_size = 9, .weight = 700, .italic = 1, .charset = 0xEE, .typeface = u"Arial"};
  // 0x12345 does not fit in 16 bits and 7 does, so both outcomes of page_control_id are covered.
  spec.controls = {control(0x12345), control(7)};
  spec.controls[0].style = 0x50010000;
  spec.controls[0].ex_style = 0x4;
  // The parser drops the help id. A nonzero value makes sure it is not taken for one of the
  // styles.
  spec.controls[0].help_id = 99;
  const auto parsed = parse(spec);
  ASSERT_TRUE(parsed.has_value()) << error_of(parsed);
  ASSERT_TRUE(parsed->font.has_value());
  EXPECT_EQ(*parsed->font, (frontend_menu::TemplateFont{9, 700, 1, 0xEE, "Arial"}));
  EXPECT_EQ(parsed->controls[0].style, 0x50010000u);
  EXPECT_EQ(parsed->controls[0].ex_style, 0x4u);
  // The whole id is in the maps; the pages' 16-bit id does not alias a short one.
  EXPECT_TRUE(parsed->control_rects.contains(0x12345));
  EXPECT_EQ(parsed->controls[0].id, 0xFFFF);
  EXPECT_EQ(parsed->controls[1].id, 7);
}

// The plain form stores no weight, italic or charset, so these must come back unset, not as 0.
TEST(DialogTemplate, PlainFontHasSizeAndTypefaceOnly) {
  DialogTemplateSpec spec;
  spec.font = testkit::DialogFontSpec{};
  const auto parsed = parse(spec);
  ASSERT_TRUE(parsed.has_value()) << error_of(parsed);
  EXPECT_EQ(*parsed->font,
            (frontend_menu::TemplateFont{8, std::nullopt, std::nullopt, std::nullopt, "MS Sans Serif"}));
}

TEST(DialogTemplate, TemplateSizeBoundIsCheckedFirst) {
  // Controls with titles up to just short of 8,192 bytes, the last title stretched so that the
  // template and its padding word end exactly at 8,192.
  DialogTemplateSpec big;
  // Each control takes at least 66 bytes: 18 for styles, rectangle and id, 4 for the class, 42 for
  // the title and 2 for the creation data. At most 124 fit into 8192, so the limit of 128 controls
  // is not reached first.
  while (write_dialog_template(big).bytes.size() + 60 < 8192) {
    // Ids count up from 1, so no duplicate can refuse the template before its size matters.
    DialogControlSpec c = control(static_cast<std::uint32_t>(big.controls.size() + 1));
    c.title = template_text(std::string(20, 'x'));
    big.controls.push_back(c);
  }
  // The 2 bytes kept back are for the padding word added below. A title unit takes 2 bytes, so a
  // gap of 8 is filled by 4 more units.
  const std::size_t gap = 8192 - write_dialog_template(big).bytes.size() - 2;
  big.controls.back().title.text += std::u16string(gap / 2, u'y');
  big.trailing = {0, 0};
  auto bytes = write_dialog_template(big).bytes;
  ASSERT_EQ(bytes.size(), 8192u);
  EXPECT_TRUE(parse_dialog_template(bytes).has_value()) << error_of(parse_dialog_template(bytes));
  // At 8193 bytes the trailing rule would be broken as well; the expected sentence shows that the
  // size is judged first.
  bytes.push_back(0);
  EXPECT_EQ(error_of(parse_dialog_template(bytes)), kDialogExceedsBound);
  // Refused before anything else is looked at.
  EXPECT_EQ(error_of(parse_dialog_template(std::vector<std::uint8_t>(8193, 0xFF))), kDialogExceedsBound);
}

// Goes through the header's early exits: no bytes, three bytes, a plain header of nine bytes,
// which is one short, a wrong version, and an extended header that ends after its signature.
TEST(DialogTemplate, HeaderForms) {
  struct Case {
    std::vector<std::uint8_t> bytes;
    std::string_view message;
  };
  DialogTemplateSpec version2;
  version2.extended = true;
  version2.version = 2;
  const Case cases[] = {
      {{}, kTemplateTruncated},
      {{1, 0, 0xFF}, kTemplateTruncated},
      {{0, 0, 0, 0, 0, 0, 0, 0, 0}, kTemplateTruncated},
      {write_dialog_template(version2).bytes, kDialogUnsupportedExtended},
      // Version 1 and the signature, then nothing: the help id is missing.
      {{1, 0, 0xFF, 0xFF}, kTemplateTruncated},
  };
  for (const Case& c : cases)
    EXPECT_EQ(error_of(parse_dialog_template(c.bytes)), c.message) << c.bytes.size();

  // A plain template whose second word happens to be 0xFFFF is taken as extended.
  DialogTemplateSpec plain;
  // Stored little-endian as 02 00 FF FF, so the first word is read as version 2 and the second as
  // the signature.
  plain.style = 0xFFFF0002;
  EXPECT_EQ(error_of(parse(plain)), kDialogUnsupportedExtended);
}

// Both forms share the limit: 128 controls pass and one more is refused.
TEST(DialogTemplate, ControlCountBound) {
  for (const bool extended : {false, true}) {
    DialogTemplateSpec spec;
    spec.extended = extended;
    for (std::uint32_t i = 0; i < 128; ++i) spec.controls.push_back(control(2000 + i));
    const auto full = parse(spec);
    ASSERT_TRUE(full.has_value()) << error_of(full);
    EXPECT_EQ(full->controls.size(), 128u);
    EXPECT_EQ(full->control_rects.size(), 128u);
    // Id 3000 lies outside 2000 to 2127, so the count is the sole reason for the refusal.
    spec.controls.push_back(control(3000));
    EXPECT_EQ(error_of(parse(spec)), kDialogTooManyControls);
  }
  DialogTemplateSpec none;
  // With no controls, the padding word directly follows the header and is still allowed.
  none.trailing = {0, 0};
  const auto empty = parse(none);
  ASSERT_TRUE(empty.has_value());
  EXPECT_TRUE(empty->controls.empty());
  // The bytes 0, 1 form the word 0x0100, so looking at the first byte alone would wrongly accept
  // them.
  none.trailing = {0, 1};
  EXPECT_EQ(error_of(parse(none)), kDialogTrailingData);
  // A declared count beyond the controls present runs into the end.
  none.trailing.clear();
  none.control_count = 1;
  EXPECT_EQ(error_of(parse(none)), kTemplateTruncated);
}

// Uses the extended form, since only there are weight, italic and charset in the bytes. The cases
// sit on both sides of each limit: sizes 0, 1, 72 and 73, weights 1000 and 1001, italic 1 and 2.
TEST(DialogTemplate, FontRules) {
  struct Case {
    std::uint16_t size;
    std::uint16_t weight;
    std::uint8_t italic;
    std::uint8_t charset;
    std::u16string face;
    std::string_view message;  // empty: accepted
  };
  const Case cases[] = {
      {72, 400, 0, 0, u"Arial", {}},
      {1, 1000, 1, 255, u"Arial", {}},
      {73, 400, 0, 0, u"Arial", kDialogFontSize},
      {0, 400, 0, 0, u"Arial", kDialogFontSize},
      {8, 1001, 0, 0, u"Arial", kDialogFontAttributes},
      {8, 400, 2, 0, u"Arial", kDialogFontAttributes},
      {8, 400, 0, 0, u"", kDialogFontFamily},
  };
  for (const Case& c : cases) {
    DialogTemplateSpec spec;
    spec.extended = true;
    spec.font = testkit::DialogFontSpec{c.size, c.weight, c.italic, c.charset, c.face};
    const auto parsed = parse(spec);
    if (c.message.empty()) {
      ASSERT_TRUE(parsed.has_value()) << error_of(parsed);
      // Charset has no limit of its own, so 255 must come through unchanged.
      EXPECT_EQ(parsed->font->charset, c.charset);
    } else {
      EXPECT_EQ(error_of(parsed), c.message) << c.size << " " << c.weight;
    }
  }
}

// Separates the control list, which takes all controls, from the maps, which take named ones and
// refuse a repeated id.
TEST(DialogTemplate, ControlIdsEnterTheMapsOnce) {
  DialogTemplateSpec spec;
  spec.controls = {control(0xFFFF), control(0xFFFF), control(40), control(41)};
  spec.controls[0].title = template_text("first");
  spec.controls[3].title = template_text("");
  const auto parsed = parse(spec);
  ASSERT_TRUE(parsed.has_value()) << error_of(parsed);
  EXPECT_EQ(parsed->controls.size(), 4u);
  // Two of the four controls count, 40 and 41; the pair with id 0xFFFF is neither entered nor seen
  // as a duplicate.
  EXPECT_EQ(parsed->control_rects.size(), 2u);
  // Control 40 was given no title and still has an empty text here, while "first" belongs to an
  // unnamed control and is left out.
  EXPECT_EQ(parsed->control_texts.size(), 2u);
  EXPECT_EQ(parsed->control_texts.at(41), "");
  spec.controls.push_back(control(40));
  EXPECT_EQ(error_of(parse(spec)), kDialogDuplicateId);

  DialogTemplateSpec extended;
  extended.extended = true;
  extended.controls = {control(0xFFFFFFFF, testkit::kWriterButtonClass), control(0xFFFFFFFF)};
  // Type 3 on a button would normally be entered as a check box; without an id it must not be.
  extended.controls[0].style |= 3;
  const auto unnamed = parse(extended);
  ASSERT_TRUE(unnamed.has_value()) << error_of(unnamed);
  EXPECT_TRUE(unnamed->control_rects.empty());
  EXPECT_TRUE(unnamed->button_kinds.empty());
  EXPECT_EQ(unnamed->controls[0].id, 0xFFFF);
}

// A kind needs both a button class, as ordinal or name, and automatic type 3 or 6. "buttons" shows
// that a longer name does not match, and ordinal 0x82 that the type alone is not enough.
TEST(DialogTemplate, AutomaticButtonKinds) {
  struct Case {
    testkit::TemplateNameField window_class;
    std::uint32_t type;
    std::uint8_t kind;  // 0: no entry
  };
  const Case cases[] = {
      {template_ordinal(0x80), 3, frontend_menu::kDialogCheckboxKind},
      {template_ordinal(0x80), 6, kDialogRadioKind},
      {template_ordinal(0x80), 0, 0},
      {template_ordinal(0x80), 2, 0},
      {template_text("BUTTON"), 3, frontend_menu::kDialogCheckboxKind},
      {template_text("Button"), 6, kDialogRadioKind},
      {template_text("buttons"), 3, 0},
      {template_ordinal(0x82), 3, 0},
  };
  for (const Case& c : cases) {
    DialogTemplateSpec spec;
    spec.controls = {control(5016)};
    spec.controls[0].window_class = c.window_class;
    // The upper style bits are set as well, so the test fails if the type is compared without
    // masking: 0x50010003 has to count as 3.
    spec.controls[0].style = 0x50010000 | c.type;
    const auto parsed = parse(spec);
    ASSERT_TRUE(parsed.has_value()) << error_of(parsed);
    EXPECT_EQ(parsed->button_kinds.contains(5016), c.kind != 0) << c.type;
    EXPECT_EQ(parsed->controls[0].kind, c.kind) << c.type;
    if (c.kind == frontend_menu::kDialogCheckboxKind) {
      EXPECT_TRUE(parsed->contains(5016, c.kind));
    }
  }
}

// Checks what may follow a control's title and what may follow the last control.
TEST(DialogTemplate, CreationDataAndTrailingBytes) {
  DialogTemplateSpec spec;
  spec.controls = {control(1)};
  spec.controls[0].creation_data_size = 2;
  EXPECT_EQ(error_of(parse(spec)), kDialogCreationData);
  // Reset so that in the loop below the trailing bytes alone decide the result.
  spec.controls[0].creation_data_size = 0;
  struct Case {
    std::vector<std::uint8_t> trailing;
    bool accepted;
  };
  // Nothing or one zero word is accepted. A nonzero word, a single byte and two zero words are
  // each refused.
  for (const Case& c : {Case{{}, true}, Case{{0, 0}, true}, Case{{1, 0}, false}, Case{{0}, false},
                        Case{{0, 0, 0, 0}, false}}) {
    spec.trailing = c.trailing;
    EXPECT_EQ(parse(spec).has_value(), c.accepted) << c.trailing.size();
    if (!c.accepted) {
      EXPECT_EQ(error_of(parse(spec)), kDialogTrailingData);
    }
  }
}

// Alignment must be counted from the start of the template, not from the memory address or the
// start of a larger buffer.
TEST(DialogTemplate, ControlsAlignFromTheTemplatesFirstByteWhateverTheBuffer) {
  DialogTemplateSpec spec;
  spec.caption = u"odd";  // leaves the first control two bytes short of a multiple of 4
  spec.controls = {control(10), control(11)};
  spec.controls[0].title = template_text("x");
  const auto file = write_dialog_template(spec);
  // Confirms that the writer itself placed the control on a multiple of 4; otherwise the test
  // would prove nothing about the parser.
  ASSERT_EQ(file.control_offsets[0] % 4, 0u);
  // One extra byte in front moves the template within its buffer, and subspan(1) cuts it off
  // again. Position 0 of the cursor is then index 1 of the vector.
  std::vector<std::uint8_t> shifted(file.bytes.size() + 1);
  std::copy(file.bytes.begin(), file.bytes.end(), shifted.begin() + 1);
  const auto parsed = parse_dialog_template(base::Bytes(shifted).subspan(1));
  ASSERT_TRUE(parsed.has_value()) << error_of(parsed);
  EXPECT_EQ(parsed->control_texts.at(10), "x");
  // The second control is found only if alignment is applied again after the first one, whose
  // title has its own length.
  EXPECT_EQ(parsed->control_rects.at(11), (DialogRect{11, -3, 20, 8}));
}

// Weapon fields: a label, its input below (kind 1, with a readout) or beside it (kind 0).
std::map<std::uint32_t, DialogRect> weapon_rects() {
  // One complete field of each kind: 5000 and 5001 have different y values, while 5015 and 5016
  // share y 40. The other fields are absent as a whole, which the check allows.
  return {{5000, {4, 4, 80, 8}},
          {5001, {4, 14, 80, 12}},
          {5002, {90, 14, 20, 12}},
          {5015, {4, 40, 80, 10}},
          {5016, {90, 40, 10, 10}}};
}

// Starts from an accepted map and changes one field per case, so each sentence can be traced to
// one rule.
TEST(CheckWeaponTemplate, FieldArrangements) {
  struct Case {
    const char* what;
    // A plain function pointer is enough, because the lambdas below capture nothing.
    void (*change)(std::map<std::uint32_t, DialogRect>&);
    std::string_view message;  // empty: accepted
  };
  const Case cases[] = {
      {"as written", [](auto&) {}, {}},
      {"no input", [](auto& r) { r.erase(5001); }, kWeaponMissingInput},
      {"label and input share a row", [](auto& r) { r[5001].y = 4; }, kWeaponArrangement},
      {"kind 0 on two rows", [](auto& r) { r[5016].y = 50; }, kWeaponArrangement},
      {"empty label", [](auto& r) { r[5000].cx = 0; }, kWeaponArrangement},
      {"negative input height", [](auto& r) { r[5001].cy = 0xFFFF; }, kWeaponArrangement},
      {"no readout", [](auto& r) { r.erase(5002); }, kWeaponMissingReadout},
      {"empty readout", [](auto& r) { r[5002].cy = 0; }, kWeaponReadoutSize},
      {"input without label", [](auto& r) { r.erase(5000); }, kWeaponOrphanInput},
      {"readout without label", [](auto& r) { r.erase(5000), r.erase(5001); }, kWeaponOrphanInput},
      {"kind 0 input without label", [](auto& r) { r.erase(5015); }, kWeaponOrphanInput},
      {"a row absent", [](auto& r) { r.erase(5015), r.erase(5016); }, {}},
  };
  for (const Case& c : cases) {
    // A fresh copy for every case, so that an erased or altered control does not carry over into
    // the next one.
    auto rects = weapon_rects();
    c.change(rects);
    // Any id other than 200 would do; the check uses the id for that one exemption.
    const auto checked = check_weapon_template(4900, rects);
    if (c.message.empty()) {
      EXPECT_TRUE(checked.has_value()) << c.what;
    } else {
      ASSERT_FALSE(checked.has_value()) << c.what;
      EXPECT_EQ(checked.error().message(), c.message) << c.what;
    }
    // Dialog 200 passes whatever it holds.
    EXPECT_TRUE(check_weapon_template(200, rects).has_value()) << c.what;
  }
  // An empty map passes before any field is looked at.
  EXPECT_TRUE(check_weapon_template(4901, {}).has_value());
  // This map is not empty, so every field is looked up, but 1 and 4999 belong to none of them.
  // Unrelated controls do not disturb the check.
  EXPECT_TRUE(check_weapon_template(4901, {{1, {0, 0, 1, 1}}, {4999, {0, 0, 1, 1}}}).has_value());
}

}  // namespace
}  // namespace zk::frontend_templates
