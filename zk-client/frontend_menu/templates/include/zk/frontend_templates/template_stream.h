// The dialog templates of the artwork bundle: five fixed groups of the front-end executable (the
// weapon dialogs 200 and 4900 to 4937, then the mission, layout, terrain and setup/team templates),
// each present whole or not at all, checked by the template parser and packed as one stream of raw
// templates (tag 0x7FFD), and that stream read back into the dialog id to template map.
#pragma once

#include <cstddef>
#include <cstdint>
#include <expected>
#include <vector>

#include "zk/base/bytes.h"
#include "zk/base/text_error.h"
#include "zk/frontend_menu/menu_resources.h"

namespace zk::formats {
struct FrontendImage;
}

namespace zk::frontend_templates {

inline constexpr std::uint16_t kTemplateStreamTag = 0x7FFD;
inline constexpr std::size_t kMaxTemplateStreamBytes = 131072;

[[nodiscard]] std::expected<void, base::TextError> import_frontend_templates(
    const formats::FrontendImage& image, std::vector<std::uint8_t>& bundle);
[[nodiscard]] std::expected<frontend_menu::DialogTemplates, base::TextError> read_template_stream(
    base::Bytes bytes);

}  // namespace zk::frontend_templates
