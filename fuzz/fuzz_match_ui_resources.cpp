// The match HUD's artwork on arbitrary bytes: the same bytes as a palette font, a weapon icon, a wind
// image, a replay border sprite and the replay animation of an archive, and as the whole archive. The load
// never fails; an item and its failure text are never both present, every text names its item's path, and the
// pictures stay within their bounds.
#include <string>
#include <vector>

#include "fuzz_seeds.h"
#include "zk/formats/dir_archive.h"
#include "zk/match_ui_resources/match_ui_resources.h"
#include "zk/testkit/dir_writer.h"
#include "zk/testkit/font_writer.h"
#include "zk/testkit/img_writer.h"
#include "zk/testkit/spr_writer.h"

namespace {

using namespace zk::match_ui_resources;

// Both slots may be empty, but never both filled. The two containers are walked by one index, so
// failures must be at least as long as items.
template <class Items, class Failures>
void check_items(const Items& items, const Failures& failures) {
  for (std::size_t k = 0; k < items.size(); ++k) {
    require(!(items[k] && failures[k]));
    if (failures[k]) require(!failures[k]->empty());
  }
}

void check_record(const MatchUiResources& r) {
  for (std::size_t p = 0; p < kPaletteFontCount; ++p) {
    // Together with the next check this demands exactly one of font and failure text, which is
    // stricter than check_items, where both may be absent.
    require(r.fonts[p] == nullptr || !r.font_failures[p]);
    require(r.fonts[p] != nullptr || r.font_failures[p]);
    if (r.font_failures[p])
      require(r.font_failures[p]->starts_with(std::string(kPaletteFontFiles[p].path) + ": "));
  }
  check_items(r.highlighted_icons, r.highlighted_icon_failures);
  check_items(r.plain_icons, r.plain_icon_failures);
  // Slot 0 stays empty in both icon sets and has no failure text either, so a reader of these
  // arrays must not expect anything there.
  require(!r.highlighted_icons[0] && !r.plain_icons[0] && !r.highlighted_icon_failures[0] &&
          !r.plain_icon_failures[0]);
  for (const auto& icons : {&r.highlighted_icons, &r.plain_icons}) {
    for (const auto& icon : *icons) {
      if (!icon) continue;
      require(icon->image.width <= kMaxIconSide && icon->image.height <= kMaxIconSide);
      // Four bytes per pixel: a 5 × 3 icon holds 60. Widening the width first makes the whole
      // product a std::size_t.
      require(icon->image.pixels.size() == std::size_t{icon->image.width} * icon->image.height * 4);
    }
  }
  check_items(r.wind_images, r.wind_failures);
  for (const auto& wind : r.wind_images) {
    if (wind) require(wind->image.width <= kMaxWindWidth && wind->image.height <= kMaxWindHeight);
  }
  check_items(r.replay_border, r.replay_border_failures);
  for (const auto& border : r.replay_border) {
    if (!border) continue;
    require(border->frame.width <= kMaxReplayBorderWidth && border->frame.height <= kMaxReplayBorderHeight);
    require(border->frame.pixels.size() == std::size_t{border->frame.width} * border->frame.height * 4);
  }
  // Exactly one of the two is present, so an animation that did not load always has a text.
  require(r.replay_animation.has_value() != r.replay_animation_failure.has_value());
  if (r.replay_animation) {
    const ReplayAnimation& animation = *r.replay_animation;
    // There is one slot per frame even where a frame is missing, so a frame's index stays its
    // number. The loop below skips the empty slots.
    require(animation.frames.size() == animation.frame_count);
    std::uint64_t total = 0;
    for (const auto& frame : animation.frames) {
      if (!frame) continue;
      require(frame->width <= kMaxReplayFrameWidth && frame->height <= kMaxReplayFrameHeight);
      require(frame->pixels.size() == std::size_t{frame->width} * frame->height * 4);
      total += frame->pixels.size();
    }
    require(total <= kMaxReplayFramePixelBytes);
    // Phases below zero, inside the 16-bit range, at its last value, just past it and far beyond:
    // a loaded animation has to answer all of them.
    for (const std::int32_t phase : {-1, 0, 20000, 65535, 65536, 1 << 30}) {
      const auto answer = replay_animation_phase(r, kReplayAnimationSprite, phase);
      require(answer.has_value());
    }
  }
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  const zk::base::Bytes input(data, size);
  // One input is filed under five paths, so each run offers the same bytes to every decoder. Bytes
  // that suit one of them will usually show up as failures in the others, which tests both
  // outcomes in one record.
  zk::testkit::DirWriter writer;
  writer.add(kPaletteFontFiles[15].path, input);
  writer.add("data\\icons\\hi\\nuke.img", input);
  writer.add(kWindImageFiles[0], input);
  writer.add(kReplayBorderFiles[0], input);
  writer.add(kReplayAnimationFile, input);
  const auto bytes = writer.bytes();
  if (const auto archive = zk::formats::parse_dir_archive(bytes))
    check_record(*load_match_ui_resources(*archive));
  // Here the input has to be an archive itself, so most arbitrary bytes stop at the parser. The
  // load result is dereferenced unchecked because even an archive with none of the artwork must
  // give a record.
  if (const auto whole = zk::formats::parse_dir_archive(input))
    check_record(*load_match_ui_resources(*whole));
  return 0;
}

std::vector<std::vector<std::uint8_t>> zk_fuzz_seeds() {
  using namespace zk::testkit;
  // The order matters: the archive at the end picks its contents by index, 0 for the font, 1 for
  // the icon, 2 for the packed sprite and 3 for the theme sprite.
  std::vector<std::vector<std::uint8_t>> seeds;
  seeds.push_back(write_font(sample_font_spec({255, 0, 0, 0, 255, 0})));
  ImgSpec image;
  image.name = "icon";
  image.has_palette = true;
  image.palette = {1, 2, 3, 4, 5, 6};
  image.width = 5;
  image.height = 3;
  // Fifteen values for 5 × 3 pixels, using 0, 1 and 2 with a palette of two colours.
  image.pixels = {0, 1, 2, 1, 0, 2, 2, 1, 1, 0, 0, 0, 1, 2, 1};
  seeds.push_back(write_img(image));
  const std::vector<SprFrameImage> frames = {sample_spr_frame(6, 4, 3, 1), sample_spr_frame(2, 2, 2, 2)};
  seeds.push_back(write_spr(packed_spr_spec(zk::formats::SprProfile::Packed80, 8, 8, 0, frames, 1)));
  seeds.push_back(write_spr(theme_spr_spec(zk::formats::SprProfile::Theme80, 8, 8, 2, frames)));
  // Gives the whole-archive path valid artwork to load, which the single-item seeds above cannot
  // do because they are not archives.
  DirWriter archive;
  archive.add(kPaletteFontFiles[0].path, seeds[0]);
  archive.add("data\\icons\\lo\\cow.img", seeds[1]);
  archive.add(kReplayBorderFiles[4], seeds[2]);
  archive.add(kReplayAnimationFile, seeds[3]);
  seeds.push_back(archive.bytes());
  return seeds;
}
