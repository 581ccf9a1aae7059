// Startup labels and the multiplayer click.
#include "zk/menu_bundle/startup_labels.h"

#include "zk/base/try.h"
#include "zk/formats/pe32.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/frontend_menu/envelopes.h"
#include "zk/frontend_menu/resource_directory.h"

namespace zk::menu_bundle {

namespace {
// Kept apart from the readers' results so that each function below can return it whatever its
// value type.
std::unexpected<base::TextError> refuse_startup(std::string_view message) {
  return std::unexpected(base::TextError(message));
}
}  // namespace

// Labels lie in 40-byte slots after a 4-byte lead, so index 3 starts at 4 + 40 * 3 = 124 and its
// units are bytes 124 and 125, then 126 and 127, and so on. The exact size and the index are
// tested first because the loop reads at computed offsets with no further bounds test.
std::expected<std::vector<std::uint8_t>, base::TextError> startup_label(base::Bytes bytes,
                                                                        std::size_t index) {
  if (bytes.size() != kStartupLabelsBytes)
    return refuse_startup("Original frontend startup labels have an unsupported size.");
  if (index >= kStartupLabelCount)
    return refuse_startup("Original frontend startup label index is outside its 2000-byte body.");
  std::vector<std::uint8_t> label;
  const std::size_t start = 4 + 40 * index;
  for (std::size_t unit = 0; unit < kStartupLabelUnits; ++unit) {
    // The sum of the unit's two bytes: the character itself for the ASCII labels the game ships.
    const auto byte = static_cast<std::uint8_t>(bytes[start + 2 * unit] + bytes[start + 2 * unit + 1]);
    // A zero unit ends the label early. A label that fills its slot needs no terminator, as the
    // loop then ends by itself.
    if (byte == 0) break;
    label.push_back(byte);
  }
  return label;
}

// Accepts characters from 32 to 126 inclusive, so a space passes and a control character does not.
// The import and the bundle reader both go through here, which keeps their rules the same.
std::expected<std::string, base::TextError> landscape_reserved_code(base::Bytes bytes) {
  const std::vector<std::uint8_t> label = ZK_TRY(startup_label(bytes, kLandscapeReservedLabel));
  for (const std::uint8_t byte : label) {
    if (byte < 32 || byte > 126)
      return refuse_startup("Original landscape reserved code is outside its ASCII profile.");
  }
  // Needs its own test, because the loop above has nothing to object to in an empty label.
  if (label.empty()) return refuse_startup("Original landscape reserved code is empty.");
  return std::string(label.begin(), label.end());
}

std::expected<void, base::TextError> import_startup_labels(const formats::FrontendImage& image,
                                                           std::vector<std::uint8_t>& bundle) {
  const std::optional<base::Bytes> bytes = ZK_TRY(
      frontend_menu::find_named_type_resource(image, frontend_menu::kDatTypeName, kStartupLabelsNumber));
  // An executable without the labels is not an error: nothing is appended and the import succeeds.
  if (!bytes) return {};
  // Called only for its check, and the decoded text is dropped. The record holds the whole
  // resource unchanged, and the reader decodes it again.
  ZK_TRY(landscape_reserved_code(*bytes));
  if (!frontend_menu::bundle_record_fits(bundle.size(), bytes->size()))
    return refuse_startup("Original frontend startup labels exceed the bounded import.");
  frontend_menu::append_bundle_record(bundle, kStartupLabelsTag, *bytes);
  return {};
}

// Follows the same steps as the labels: absent is fine, a bad envelope or lack of room is an
// error, and the bundle is touched only after both tests pass.
std::expected<void, base::TextError> import_click_sample(const formats::FrontendImage& image,
                                                         std::vector<std::uint8_t>& bundle) {
  const std::optional<base::Bytes> bytes = ZK_TRY(
      frontend_menu::find_named_type_resource(image, frontend_menu::kWaveTypeName, kClickSampleNumber));
  if (!bytes) return {};
  ZK_TRY(frontend_menu::check_wave_envelope(*bytes));
  if (!frontend_menu::bundle_record_fits(bundle.size(), bytes->size()))
    return refuse_startup("Multiplayer click exceeds the bounded frontend import.");
  frontend_menu::append_bundle_record(bundle, kClickSampleTag, *bytes);
  return {};
}

// Tells three outcomes apart: an error for a bad record, an empty optional for no click, and a
// shared copy of the bytes. The position is advanced only after the envelope has passed.
std::expected<std::optional<SharedBytes>, base::TextError> read_click_sample(base::Bytes bundle,
                                                                             std::size_t& position) {
  const std::optional<frontend_menu::BundleRecord> record =
      ZK_TRY(frontend_menu::find_bundle_record(bundle, position, kClickSampleTag));
  if (!record) return std::nullopt;
  ZK_TRY(frontend_menu::check_wave_envelope(record->payload));
  position = record->end;
  return std::make_shared<const std::vector<std::uint8_t>>(record->payload.begin(), record->payload.end());
}

}  // namespace zk::menu_bundle
