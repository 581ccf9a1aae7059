// The sound-bank tool's resources through the front-end executable writer.
#include "zk/testkit/bank_tool_writer.h"

#include <fmt/format.h>

#include <map>

namespace zk::testkit {

// The id changes only the caption; size, font and the two buttons are the same for every dialog.
DialogTemplateSpec bank_tool_dialog_spec(std::uint16_t id) {
  DialogTemplateSpec spec;
  spec.cx = 254;
  spec.cy = 193;
  spec.caption = template_units(fmt::format("Dialog {}", id));
  spec.font = DialogFontSpec{};
  for (std::uint32_t control = 1001; control <= 1002; ++control) {
    DialogControlSpec c;
    c.id = control;
    c.x = static_cast<std::int16_t>(10 * (control - 1000));
    c.y = 20;
    c.cx = 50;
    c.cy = 14;
    c.window_class = template_ordinal(kWriterButtonClass);
    c.title = template_text(fmt::format("&Control {}", control));
    spec.controls.push_back(std::move(c));
  }
  return spec;
}

// A negative height marks a top-down bitmap: the sign stays in `dib.height`, while the pixel rows
// are counted from its magnitude.
DibSpec bank_tool_background_spec(std::int32_t width, std::int32_t height) {
  DibSpec dib;
  dib.width = width;
  dib.height = height;
  dib.bits = 4;
  for (std::uint8_t i = 0; i < 16; ++i)
    dib.palette.push_back({static_cast<std::uint8_t>(16 * i), static_cast<std::uint8_t>(255 - 16 * i), i});
  // Zero means the full palette for the bit depth, here the 16 entries pushed above.
  dib.colours_used = 0;
  const std::int32_t rows = height < 0 ? -height : height;
  // One palette index per pixel, not yet packed; the modulo keeps each within 4 bits. A 4 by 3
  // bitmap gets the rows 0 1 2 3, 1 2 3 4 and 2 3 4 5.
  for (std::int32_t y = 0; y < rows; ++y)
    for (std::int32_t x = 0; x < width; ++x) dib.pixels.push_back(static_cast<std::uint32_t>((x + y) % 16));
  return dib;
}

BankToolSpec sample_bank_tool_spec() {
  BankToolSpec spec;
  spec.string_languages = {1031, 2057};
  spec.background = bank_tool_background_spec(4, 3);
  for (const std::uint16_t id :
       {std::uint16_t{100}, std::uint16_t{102}, std::uint16_t{131}, std::uint16_t{144}})
    spec.dialogs.push_back({.id = id, .language = 1024, .spec = bank_tool_dialog_spec(id)});
  spec.dialogs.push_back({.id = 30721, .language = 1033, .spec = bank_tool_dialog_spec(30721)});
  return spec;
}

// Each part of the spec that is empty leaves its whole resource type out, so a default spec adds
// no types here.
FrontendExe write_bank_tool(const BankToolSpec& spec) {
  FrontendExeSpec exe;
  if (!spec.string_languages.empty()) {
    ResourceSpec block{.name = std::uint32_t{1}, .languages = {}};
    // The text names its language, as in "1031 string", so a reader can tell which variant it was
    // given.
    for (const std::uint16_t language : spec.string_languages)
      block.languages.push_back(
          {.language = language,
           .payload = write_numbered_string_block(1, fmt::format("{} string", language))});
    exe.resources.types.push_back({.name = std::uint32_t{6}, .resources = {std::move(block)}});
  }
  if (spec.background) {
    exe.resources.types.push_back(
        {.name = std::uint32_t{2},
         .resources = {{.name = std::uint32_t{130},
                        .languages = {{.language = 2057, .payload = write_dib(*spec.background)}}}}});
  }
  if (!spec.dialogs.empty()) {
    // One resource per id, its languages in the order given; ids ascending as a resource tree keeps them.
    std::map<std::uint16_t, ResourceSpec> by_id;
    for (const BankToolDialog& dialog : spec.dialogs) {
      // The first dialog with an id creates the entry and later ones add a language to it. A
      // repeated pair of id and language is not merged: both payloads are kept.
      ResourceSpec& resource = by_id[dialog.id];
      resource.name = std::uint32_t{dialog.id};
      resource.languages.push_back(
          {.language = dialog.language, .payload = write_dialog_template(dialog.spec).bytes});
    }
    ResourceTypeSpec type{.name = std::uint32_t{5}, .resources = {}};
    // Walking the map gives ascending ids whatever the order in the spec. Each resource already
    // carries its id as its name, so the key can be dropped.
    for (auto& [id, resource] : by_id) type.resources.push_back(std::move(resource));
    exe.resources.types.push_back(std::move(type));
  }
  return write_frontend_exe(exe);
}

}  // namespace zk::testkit
