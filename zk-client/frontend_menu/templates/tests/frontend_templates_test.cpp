// The templates the front end reads (home 102 and its menu 209, setup 149, the weapon dialogs 200 and
// 4900 to 4937), written by the test writer and parsed whole; then single-byte corruptions of their
// header and control fields, each with its sentence, and a sweep over every byte that must never
// give anything but a parse or one of the parser's sentences.
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "zk/frontend_templates/dialog_template.h"
#include "zk/frontend_templates/template_elements.h"
#include "zk/testkit/dialog_template_writer.h"

namespace zk::frontend_templates {
namespace {

using frontend_menu::DialogRect;
using testkit::DialogTemplateFile;
using testkit::write_dialog_template;

// Success is folded into the text "parsed", so a table row can expect acceptance or refusal
// through the same string comparison.
std::string error_of(base::Bytes bytes) {
  const auto parsed = parse_dialog_template(bytes);
  return parsed ? std::string("parsed") : parsed.error().message();
}

TEST(FrontendTemplates, EveryWrittenTemplateParsesAndEveryWeaponTemplatePassesItsCheck) {
  for (const auto& [id, spec] : testkit::frontend_dialog_specs()) {
    const auto parsed = parse_dialog_template(write_dialog_template(spec).bytes);
    // A failure ends the whole test, because the lines after it dereference the result. The
    // streamed message is evaluated only when the assertion fails, so error() is not called on a
    // template that parsed.
    ASSERT_TRUE(parsed.has_value()) << id << ": " << parsed.error().message();
    EXPECT_EQ(parsed->controls.size(), spec.controls.size()) << id;
    if (id == 200 || id >= 4900) {
      EXPECT_TRUE(check_weapon_template(id, parsed->control_rects).has_value()) << id;
    }
  }
}

TEST(FrontendTemplates, HomeMenuAndSetupDialogsHoldTheControlsThePagesPlace) {
  const auto home = parse_dialog_template(write_dialog_template(testkit::frontend_home_dialog_spec()).bytes);
  ASSERT_TRUE(home.has_value());
  EXPECT_EQ(home->caption, "Tumbets2");
  EXPECT_EQ(home->rect, (DialogRect{0, 0, 424, 265}));
  EXPECT_EQ(home->font->typeface, "MS Sans Serif");
  EXPECT_EQ(home->font->weight, 400);
  EXPECT_EQ(home->control_rects.at(1302), (DialogRect{2, 15, 419, 218}));
  EXPECT_EQ(home->control_rects.at(1003), (DialogRect{79, 228, 325, 30}));
  EXPECT_EQ(home->control_texts.at(1248), "X");
  EXPECT_EQ(home->controls.size(), 5u);
  EXPECT_EQ(home->control_rects.size(), 4u);  // the caption strip has no id

  const auto menu = parse_dialog_template(write_dialog_template(testkit::frontend_menu_dialog_spec()).bytes);
  ASSERT_TRUE(menu.has_value());
  std::vector<std::uint16_t> order;
  // The rectangles are looked up by id and say nothing about sequence, so the order is taken from
  // controls, which must keep the one in the template.
  for (const auto& c : menu->controls) order.push_back(c.id);
  EXPECT_EQ(order, (std::vector<std::uint16_t>{1214, 1215, 1216, 1217, 1252, 1253}));
  EXPECT_EQ(menu->control_rects.at(1214), (DialogRect{243, 133, 83, 54}));
  // A title given as an ordinal leaves no entry at all, not an empty text, while the rectangle of
  // the same control is still recorded.
  EXPECT_FALSE(menu->control_texts.contains(1214));  // a bitmap ordinal
  EXPECT_FALSE(menu->font.has_value());

  const auto setup =
      parse_dialog_template(write_dialog_template(testkit::frontend_setup_dialog_spec()).bytes);
  ASSERT_TRUE(setup.has_value());
  // The corruption table below leans on this dialog having at least fourteen controls: it
  // addresses control_fields[13], and it lowers the count to 13 to leave control bytes unread.
  for (const std::uint32_t id :
       {1065u, 1265u, 1033u, 1262u, 1296u, 1038u, 1298u, 1297u, 1034u, 1299u, 1039u, 1037u, 1032u, 1066u})
    EXPECT_TRUE(setup->control_rects.contains(id)) << id;
  EXPECT_EQ(setup->control_rects.at(1032), (DialogRect{9, 125, 349, 72}));
  EXPECT_EQ(setup->font->weight, 700);
  EXPECT_TRUE(is_button_class(setup->controls.back().window_class));

  const auto weapons =
      parse_dialog_template(write_dialog_template(testkit::frontend_weapon_dialog_spec(4917)).bytes);
  ASSERT_TRUE(weapons.has_value());
  // The lookup takes the id and the kind together, so a control with the right id but another kind
  // would not satisfy it.
  EXPECT_TRUE(weapons->contains(5016, frontend_menu::kDialogCheckboxKind));
  EXPECT_TRUE(weapons->contains(5071, frontend_menu::kDialogCheckboxKind));
  EXPECT_EQ(weapons->control_rects.size(), 17u);  // two separators have no id
}

struct Corruption {
  const char* what;
  // A function and not a number, because the positions are known only once the writer has laid out
  // the template. The lambdas capture nothing, so they convert to this pointer type; those that
  // return a literal need the explicit std::size_t, or they would deduce int and not convert.
  std::size_t (*offset)(const DialogTemplateFile&);
  std::uint8_t value;
  // Either one of the parser's sentences or "parsed", for a byte the parser must let through.
  std::string_view message;
};

TEST(FrontendTemplates, SingleByteCorruptionsGiveTheirSentence) {
  const DialogTemplateFile home = write_dialog_template(testkit::frontend_home_dialog_spec());
  const DialogTemplateFile menu = write_dialog_template(testkit::frontend_menu_dialog_spec());
  const DialogTemplateFile setup = write_dialog_template(testkit::frontend_setup_dialog_spec());
  struct Target {
    const char* name;
    const DialogTemplateFile* file;
    std::vector<Corruption> corruptions;
  };
  // Rectangles are four little-endian words, so +5 is the high byte of cx and +7 that of cy:
  // home's cx 424 is 0x01A8, and 0x21 there makes 0x21A8 = 8616, over the limit of 8192. In the
  // menu, 0xBE turns the second id 1215 (0x04BF) into 1214, which the first control already has. A
  // count of 6 on home's five controls makes the parser run out of bytes. High bytes 0xD8, 0xDB
  // and 0xDC turn a letter into a surrogate without its partner. A zero at font +6 empties the
  // typeface name.
  const Target targets[] = {
      {"home (extended)",
       &home,
       {
           {"version", [](const DialogTemplateFile&) -> std::size_t { return 0; }, 2,
            kDialogUnsupportedExtended},
           {"control count", [](const DialogTemplateFile& f) { return f.count_offset; }, 129,
            kDialogTooManyControls},
           {"count one more", [](const DialogTemplateFile& f) { return f.count_offset; }, 6,
            kTemplateTruncated},
           {"dialog cx", [](const DialogTemplateFile& f) { return f.rect_offset + 5; }, 0x21,
            kTemplateSizeOutsideProfile},
           {"dialog cy", [](const DialogTemplateFile& f) { return f.rect_offset + 7; }, 0x80,
            kTemplateSizeOutsideProfile},
           {"caption unit", [](const DialogTemplateFile& f) { return f.caption_offset + 1; }, 0xD8,
            kTemplateTextInvalid},
           {"font size", [](const DialogTemplateFile& f) { return *f.font_offset; }, 73, kDialogFontSize},
           {"font size zero", [](const DialogTemplateFile& f) { return *f.font_offset; }, 0, kDialogFontSize},
           {"font weight", [](const DialogTemplateFile& f) { return *f.font_offset + 3; }, 0x04,
            kDialogFontAttributes},
           {"font italic", [](const DialogTemplateFile& f) { return *f.font_offset + 4; }, 2,
            kDialogFontAttributes},
           {"font family", [](const DialogTemplateFile& f) { return *f.font_offset + 6; }, 0,
            kDialogFontFamily},
           {"control cx", [](const DialogTemplateFile& f) { return f.control_fields[1].rect + 5; }, 0xFF,
            kTemplateSizeOutsideProfile},
           {"control id", [](const DialogTemplateFile& f) { return f.control_fields[3].id; }, 0xC0,
            kDialogDuplicateId},
           {"creation data", [](const DialogTemplateFile& f) { return f.control_fields[4].creation_data; }, 4,
            kDialogCreationData},
       }},
      {"menu (plain)",
       &menu,
       {
           {"control count", [](const DialogTemplateFile& f) { return f.count_offset; }, 200,
            kDialogTooManyControls},
           {"dialog cx", [](const DialogTemplateFile& f) { return f.rect_offset + 5; }, 0xFF,
            kTemplateSizeOutsideProfile},
           {"control id", [](const DialogTemplateFile& f) { return f.control_fields[1].id; }, 0xBE,
            kDialogDuplicateId},
           {"control cy", [](const DialogTemplateFile& f) { return f.control_fields[5].rect + 7; }, 0x20,
            kTemplateSizeOutsideProfile},
           {"creation data",
            [](const DialogTemplateFile& f) { return f.control_fields[5].creation_data + 1; }, 1,
            kDialogCreationData},
           {"padding word", [](const DialogTemplateFile& f) { return f.bytes.size() - 1; }, 1,
            kDialogTrailingData},
           {"style high word", [](const DialogTemplateFile&) -> std::size_t { return 2; }, 0xFF, "parsed"},
       }},
      {"setup (extended)",
       &setup,
       {
           {"class name", [](const DialogTemplateFile& f) { return f.control_fields[13].window_class + 1; },
            0xDC, kTemplateTextInvalid},
           {"title text", [](const DialogTemplateFile& f) { return f.control_fields[4].title + 1; }, 0xDB,
            kTemplateTextInvalid},
           {"count fewer", [](const DialogTemplateFile& f) { return f.count_offset; }, 13,
            kDialogTrailingData},
           {"font charset", [](const DialogTemplateFile& f) { return *f.font_offset + 5; }, 0xEE, "parsed"},
       }},
  };
  for (const Target& target : targets) {
    for (const Corruption& c : target.corruptions) {
      // Copied afresh for each row, so that one corruption cannot hide or cause the result of the
      // next.
      std::vector<std::uint8_t> bytes = target.file->bytes;
      const std::size_t at = c.offset(*target.file);
      // Checked before the write below, which would otherwise land outside the vector if a
      // recorded offset were wrong.
      ASSERT_LT(at, bytes.size()) << target.name << ": " << c.what;
      bytes[at] = c.value;
      EXPECT_EQ(error_of(bytes), c.message) << target.name << ": " << c.what;
    }
    // Every cut short of the whole template is truncated (the plain menu's padding word is optional).
    const auto& whole = target.file->bytes;
    // The prefixes run from the empty one to three bytes short of the whole: a template of 100
    // bytes is cut to 0 through 97. The prefix two bytes short is left out because it is the menu
    // without its padding word, which parses.
    for (std::size_t size = 0; size + 2 < whole.size(); ++size) {
      const std::string message = error_of(base::Bytes(whole).first(size));
      EXPECT_TRUE(message == kTemplateTruncated || message == kDialogTrailingData)
          << target.name << " " << size;
    }
  }
}

TEST(FrontendTemplates, EverySingleByteChangeParsesOrGivesOneOfTheParsersSentences) {
  // A new sentence in the parser has to be added here, or the sweep stops at the first byte that
  // provokes it. The set compares text, not addresses.
  const std::set<std::string_view> sentences = {
      kDialogExceedsBound,    kTemplateTruncated,          kTemplateRangeOverflow, kDialogUnsupportedExtended,
      kDialogTooManyControls, kTemplateSizeOutsideProfile, kTemplateTextTooLong,   kTemplateTextInvalid,
      kDialogFontSize,        kDialogFontAttributes,       kDialogFontFamily,      kDialogCreationData,
      kDialogDuplicateId,     kDialogTrailingData};
  // Kept apart from the parser's set because these come from the separate weapon check, which runs
  // only on templates that parsed.
  const std::set<std::string_view> weapon_sentences = {
      kWeaponMissingInput, kWeaponArrangement, kWeaponMissingReadout, kWeaponReadoutSize, kWeaponOrphanInput};
  // Guards against an empty success: if the parser accepted whatever it was given, no sentence
  // would be compared and the loop alone would still pass.
  std::size_t refused = 0;
  for (const auto& [id, spec] : testkit::frontend_dialog_specs()) {
    if (id > 4900) continue;  // the weapon dialogs share one layout: 200 and 4900 stand for them
    const std::vector<std::uint8_t> whole = write_dialog_template(spec).bytes;
    for (std::size_t at = 0; at < whole.size(); ++at) {
      // Zero clears counts and terminates texts early, 0xFF pushes lengths and extents to their
      // upper end, and the flipped top bit makes a value that depends on the byte, such as 0x01 to
      // 0x81. Where a byte already holds 0x00 or 0xFF, one of the changes leaves the template as
      // written, which the checks below also allow.
      for (const std::uint8_t change :
           {std::uint8_t{0x00}, std::uint8_t{0xFF}, static_cast<std::uint8_t>(whole[at] ^ 0x80)}) {
        std::vector<std::uint8_t> bytes = whole;
        bytes[at] = change;
        const auto parsed = parse_dialog_template(bytes);
        if (!parsed) {
          ++refused;
          ASSERT_TRUE(sentences.contains(parsed.error().message()))
              << id << " @" << at << ": " << parsed.error().message();
          continue;
        }
        // An accepted template must respect the control limit even when the changed byte was the
        // count itself.
        ASSERT_LE(parsed->controls.size(), kMaxDialogControls);
        // Run for the home, menu and setup ids too. Whether the check passes is not tested here,
        // only that a refusal uses one of its own sentences.
        const auto checked = check_weapon_template(id, parsed->control_rects);
        if (!checked) {
          ASSERT_TRUE(weapon_sentences.contains(checked.error().message())) << id << " @" << at;
        }
      }
    }
  }
  EXPECT_GT(refused, 0u);
}

}  // namespace
}  // namespace zk::frontend_templates
