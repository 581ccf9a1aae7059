// Test-only writers for the menu artwork bundle: the fixture executable that holds every resource
// the bundle takes (menu bitmaps, weapon scheme, samples, texts, readout units, templates, Credits,
// startup labels, names, CD titles, editor icons, results, multiplayer and video pictures, the
// backgrounds and the Missions faces), and a small record writer for hand-made bundles.
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "zk/testkit/frontend_writer.h"

namespace zk::testkit {

// The 22 menu bitmaps in bundle order: number, width, height.
struct BundleBitmapSize {
  std::uint16_t id;
  std::uint16_t width;
  std::uint16_t height;
};
[[nodiscard]] std::span<const BundleBitmapSize> bundle_menu_bitmaps();
// The 76 multiplayer bitmaps in record order, with their depth.
struct MultiplayerBitmapSpec {
  std::uint16_t id;
  std::uint16_t width;
  std::uint16_t height;
  std::uint16_t bits;
};
[[nodiscard]] std::vector<MultiplayerBitmapSpec> bundle_multiplayer_bitmaps();

// A 4-bit strip bottom row first, palette entry 15 (128, 0, 128), pixel (x, y) index (x / 4) mod 16.
[[nodiscard]] std::vector<std::uint8_t> write_multiplayer_strip(std::int32_t width, std::int32_t height);
// 2004 bytes: a zero header, then 50 labels of 20 UTF-16 units; label 48 is `code`, the others
// "L<n>".
[[nodiscard]] std::vector<std::uint8_t> write_startup_labels(std::string_view code);

// The resource tree of the full fixture: `sample_frontend_resources()` with written templates in
// place of its placeholder dialogs, a playable weapon scheme, the startup labels "LND", the string
// blocks of every string the front end requires, and every bitmap the bundle takes.
[[nodiscard]] ResourceTreeSpec full_frontend_resources();
// The CD titles written into the fixture's data section.
[[nodiscard]] std::vector<std::string> fixture_cd_titles();
// The fixture executable: the full tree at 0x200000 and a data section at 0x116000 holding the CD
// title table (pointers at 0x116280) and the readout units "px" and "%" at 0x118440.
[[nodiscard]] std::vector<std::uint8_t> write_full_frontend_exe(
    const ResourceTreeSpec& resources = full_frontend_resources(),
    std::span<const std::string> cd_titles = fixture_cd_titles());
// The data section alone, for tests that write their own executables: `pointers` (zero-ended by
// the caller) at 0x116280, the titles' bytes from 0x116400, and `units` at 0x118440.
[[nodiscard]] Pe32SectionSpec write_frontend_data_section(std::span<const std::string> titles,
                                                          std::span<const std::uint8_t, 8> units,
                                                          std::uint32_t image_base = 0x400000);

// Hand-made bundles: the 8-byte header, then records as given.
[[nodiscard]] std::vector<std::uint8_t> menu_bundle_header(std::uint8_t version = 1);
void append_menu_bundle_record(std::vector<std::uint8_t>& bundle, std::uint16_t tag,
                               std::span<const std::uint8_t> payload);
// The header and the first `count` menu bitmaps in bundle order (written indexed bitmaps).
[[nodiscard]] std::vector<std::uint8_t> menu_bundle_with_bitmaps(std::size_t count = 22);

}  // namespace zk::testkit
