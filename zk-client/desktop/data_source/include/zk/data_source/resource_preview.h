// The decoded preview of one game resource that the resource browser shows, as the preview job
// makes it and the shared preview cache keeps it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "zk/data_source/data_job.h"

namespace zk::data_source {

struct PreviewImage {
  std::uint16_t width = 0;
  std::uint16_t height = 0;
  std::vector<std::uint8_t> pixels;  // RGBA, four bytes a pixel
  std::vector<std::uint8_t> palette;
  // What the caption adds after the description, when anything.
  std::string note;
};

struct ResourcePreview {
  std::string description;
  std::vector<std::string> entries;
  std::optional<PreviewImage> image;
  std::vector<std::uint8_t> extra;
  PreviewKey key;
};

}  // namespace zk::data_source
