// The terrain resource viewer on arbitrary bytes. The first byte picks the landscape image ordinal
// (low two bits, plus 4 to probe the ordinal refusal) and whether one named entry is opened; the
// rest is the resource. Every input either opens into a view whose colour image matches its size
// or is refused with a text.
#include <string_view>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/terrain/resource_view.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/lnd_writer.h"
#include "zk/testkit/spr_writer.h"
#include "zk/testkit/theme_builder.h"

namespace {

constexpr std::uint8_t kNamedEntry = 0x10;

std::vector<std::uint8_t> with_control(std::uint8_t control, std::vector<std::uint8_t> body) {
  body.insert(body.begin(), control);
  return body;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  using namespace zk::terrain;
  if (size == 0) return 0;
  const std::uint8_t control = data[0];
  const std::span<const std::uint8_t> body(data + 1, size - 1);
  const std::uint32_t ordinal = (control & 3u) + ((control & 4u) != 0 ? 4u : 0u);
  const std::optional<std::string_view> entry =
      (control & kNamedEntry) != 0 ? std::optional<std::string_view>("rock.img") : std::nullopt;
  const auto view = open_terrain_resource(body, entry, ordinal);
  if (!view) {
    require(!view.error().message().empty());
    return 0;
  }
  require(view->description.size() <= kMaxResourceLabelBytes);
  require(view->entry_names.size() <= kMaxListedEntryNames);
  if (view->image) {
    require(view->image->rgba.size() == std::size_t{view->image->width} * view->image->height * 4);
  }
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(with_control(0, write_sample_img8(6, 4, 5)));
  seeds.push_back(with_control(0, write_sample_img1(9, 3)));
  seeds.push_back(with_control(2, write_lnd(small_lnd_spec())));
  const SprFrameImage frame = sample_spr_frame(5, 3, 4, 1);
  seeds.push_back(with_control(
      0, write_spr(packed_spr_spec(zk::formats::SprProfile::Packed80, 5, 3, 0, std::span(&frame, 1), 1))));
  ThemeBuilder small;
  small.set("rock.img", solid_theme_picture(3, 2)).set("index.txt", std::string_view("rock !"));
  seeds.push_back(with_control(0, small.build()));
  seeds.push_back(with_control(kNamedEntry, small.build()));
  return seeds;
}
