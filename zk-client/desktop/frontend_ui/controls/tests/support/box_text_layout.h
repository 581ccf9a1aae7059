// A text layout for tests whose sizes are plain: every character 5 points wide, every line 12
// points high, whatever the font.
#pragma once

#include <memory>
#include <string>

#include "zk/ui/text.h"

namespace zk::frontend_controls::testing {

class BoxTextLayout final : public ui::TextLayout {
 public:
  std::shared_ptr<const ui::Galley> layout_no_wrap(std::string text, const ui::FontId&,
                                                   ui::Color32) override {
    auto galley = std::make_shared<ui::Galley>();
    galley->job = std::make_shared<ui::LayoutJob>();
    galley->rect = {{0.0F, 0.0F}, {5.0F * static_cast<float>(text.size()), 12.0F}};
    return galley;
  }
};

}  // namespace zk::frontend_controls::testing
