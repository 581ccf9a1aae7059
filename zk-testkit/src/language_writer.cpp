// The language fixture reuses the menu dialog's template as each mission dialog's bytes: the import
// only needs them to parse.
#include "zk/testkit/language_writer.h"

#include <algorithm>

#include "zk/testkit/dialog_template_writer.h"

namespace zk::testkit {

std::vector<std::uint8_t> mission_dialog_template_bytes() {
  return write_dialog_template(frontend_menu_dialog_spec()).bytes;
}

ResourceTreeSpec language_frontend_resources() {
  ResourceTreeSpec spec = sample_frontend_resources();
  for (ResourceTypeSpec& type : spec.types) {
    const auto* number = std::get_if<std::uint32_t>(&type.name);
    if (number == nullptr || *number != 5) continue;
    const std::vector<std::uint8_t> bytes = mission_dialog_template_bytes();
    type.resources.push_back(ResourceSpec{std::uint32_t{2141}, {{2057, bytes, 0}, {1033, bytes, 0}}});
    type.resources.push_back(ResourceSpec{std::uint32_t{2142}, {{1033, bytes, 0}}});
    type.resources.push_back(ResourceSpec{std::uint32_t{2144}, {{2057, bytes, 0}}});
    // The directory lists ids ascending.
    std::ranges::sort(type.resources, {},
                      [](const ResourceSpec& resource) { return std::get<std::uint32_t>(resource.name); });
  }
  return spec;
}

std::vector<std::uint8_t> language_frontend_exe() {
  FrontendExeSpec spec;
  spec.resources = language_frontend_resources();
  return write_frontend_exe(spec).file.bytes;
}

}  // namespace zk::testkit
