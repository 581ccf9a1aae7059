// Building and reading the menu artwork bundle. The builder copies payloads unchanged after the
// checks that need the executable; the reader applies every decoding check, so a bundle from the
// executable, the user's folder or the data-only file is trusted alike only after reading.
#include "zk/menu_bundle/menu_bundle.h"

#include <algorithm>

#include <fmt/format.h>

#include "zk/base/try.h"
#include "zk/cd_titles/cd_titles.h"
#include "zk/editor_icons/editor_icons.h"
#include "zk/formats/pe32.h"
#include "zk/formats/weapon_scheme.h"
#include "zk/frontend_menu/bundle_record.h"
#include "zk/frontend_menu/frontend_text.h"
#include "zk/frontend_menu/resource_directory.h"
#include "zk/frontend_results/results_artwork.h"
#include "zk/frontend_templates/template_stream.h"
#include "zk/menu_bundle/startup_labels.h"
#include "zk/menu_bundle/video_previews.h"
#include "zk/multiplayer_art/multiplayer_art.h"

namespace zk::menu_bundle {

namespace {

// Both the bitmap loop and the sample loop of the reader use this sentence, so a bundle cut short
// in either place gives the same message.
constexpr std::string_view kTruncated = "Truncated original menu resource.";
// The two faces are stored in one group record, 238 before 239. An executable with just one of
// them is refused.
constexpr std::uint16_t kMissionFaceFirst = 238;
constexpr std::uint16_t kMissionFaceSecond = 239;
constexpr std::uint16_t kStatisticsNumber = 231;
constexpr std::uint16_t kMissionFailureNumber = 290;

// Gives only the error half of a result. It converts to std::expected with any value type, so
// functions that return different things can share it.
std::unexpected<base::TextError> fail(std::string message) {
  return std::unexpected(base::TextError(std::move(message)));
}

// Sets the top bit of the sample number, for example 2132 (0x0854) becomes 0x8854. The bitmap ids
// in the table are all below 0x8000 and are used as tags unchanged, so the two kinds can't
// collide. The cast is needed because the OR with 0x8000U yields an unsigned int.
std::uint16_t sample_tag(std::uint16_t number) {
  return static_cast<std::uint16_t>(0x8000U | number);
}

// The size is tested before anything is appended, so a refused payload leaves out as it was. The
// caller passes the refusal sentence, which lets each kind of resource name itself.
std::expected<void, base::TextError> append_fitting(std::vector<std::uint8_t>& out, std::uint16_t tag,
                                                    base::Bytes payload, std::string_view too_large) {
  if (!frontend_menu::bundle_record_fits(out.size(), payload.size())) return fail(std::string(too_large));
  frontend_menu::append_bundle_record(out, tag, payload);
  return {};
}

// Turns the scheme checker's own error into a TextError so that callers can pass it on with
// ZK_TRY. The builder and the reader both call it, which keeps a scheme refused by one from being
// accepted by the other.
std::expected<void, base::TextError> check_weapon_scheme(base::Bytes payload) {
  const auto checked = formats::check_weapon_scheme_image(payload);
  if (!checked) return fail(checked.error().message());
  return {};
}

// Makes a separate copy, so the stored bytes stay valid after the bundle buffer they came from is
// gone.
SharedBytes share(base::Bytes bytes) {
  return std::make_shared<const std::vector<std::uint8_t>>(bytes.begin(), bytes.end());
}

}  // namespace

// Each row is an id, a width and a height. The row order is the record order in the bundle: the
// builder writes in this order and the reader demands the matching id at each place, so moving a
// row makes existing bundles unreadable. The short layout ends after row index 15 (id 324), and
// index 16 (id 248) starts the rest, so a new row must not shift that boundary.
const std::array<MenuBitmapEntry, 22>& menu_bitmap_table() noexcept {
  static constexpr std::array<MenuBitmapEntry, 22> table = {{
      {227, 638, 454}, {333, 630, 360}, {211, 124, 88}, {218, 124, 88}, {217, 100, 114}, {216, 100, 114},
      {212, 80, 132},  {219, 80, 132},  {270, 121, 57}, {271, 121, 57}, {272, 121, 62},  {273, 121, 62},
      {334, 100, 120}, {335, 100, 120}, {323, 24, 24},  {324, 24, 24},  {248, 630, 360}, {235, 70, 88},
      {236, 70, 88},   {237, 70, 88},   {451, 80, 25},  {452, 80, 25},
  }};
  return table;
}

// Writes the header, then the required bitmaps, then the optional records in the order in which
// the reader looks for them. Output grows in a local vector that is returned only at the end, so
// an error at any step yields no partial bundle.
std::expected<std::vector<std::uint8_t>, base::TextError> build_menu_artwork_bundle(base::Bytes executable) {
  const formats::FrontendImage image = ZK_TRY(formats::open_frontend_image(executable));
  std::vector<std::uint8_t> out(kMenuBundleHeader.begin(), kMenuBundleHeader.end());

  for (const MenuBitmapEntry& entry : menu_bitmap_table()) {
    // Two kinds of absence meet here. An empty result means that this id was not found and is
    // reported below with the id. A lookup error, such as a missing bitmap type or language, is
    // passed on with its own message.
    const std::optional<base::Bytes> bitmap = ZK_TRY(frontend_menu::find_menu_bitmap(image, entry.id));
    if (!bitmap) return fail(fmt::format("Missing original frontend resource {}.", entry.id));
    if (bitmap->size() > UINT32_MAX) return fail("Menu bitmap is too large.");
    ZK_TRY(append_fitting(out, entry.id, *bitmap, "Original menu artwork exceeds its import bound."));
  }

  const std::optional<base::Bytes> scheme = ZK_TRY(frontend_menu::find_named_type_resource(
      image, frontend_menu::kDatTypeName, kDefaultWeaponSchemeNumber));
  // The scheme is optional: without it no record is written and the reader leaves its field empty.
  // A scheme that is present but invalid still stops the build.
  if (scheme) {
    ZK_TRY(check_weapon_scheme(*scheme));
    ZK_TRY(append_fitting(out, kDefaultWeaponSchemeTag, *scheme,
                          "Original frontend data exceeds its import bound."));
  }

  // The samples are all looked up before any is written, because whether to write the first
  // depends on whether the others exist.
  std::array<std::optional<base::Bytes>, kFrontendSampleNumbers.size()> samples;
  for (std::size_t i = 0; i < samples.size(); ++i) {
    samples[i] = ZK_TRY(frontend_menu::find_named_type_resource(image, frontend_menu::kWaveTypeName,
                                                                kFrontendSampleNumbers[i]));
  }
  // None at all is accepted and writes nothing. Once one is found, the loop insists on each of
  // them, so having 2132 without 2134 is refused.
  if (std::ranges::any_of(samples, [](const auto& s) { return s.has_value(); })) {
    for (std::size_t i = 0; i < samples.size(); ++i) {
      if (!samples[i]) return fail("Original frontend sample cycle is incomplete.");
      ZK_TRY(frontend_menu::check_wave_envelope(*samples[i]));
      ZK_TRY(append_fitting(out, sample_tag(kFrontendSampleNumbers[i]), *samples[i],
                            "Original frontend resources exceed the bounded data import."));
    }
  }

  // From here down the calls must keep the reader's sequence. The reader tries each optional tag
  // once, in turn, so a record written too early or too late would be left unread and the finished
  // bundle refused.
  ZK_TRY(frontend_menu::import_frontend_text(image, out));

  const std::optional<base::Bytes> units = ZK_TRY(formats::frontend_unit_buffer_words(image));
  if (units) {
    ZK_TRY(frontend_menu::check_readout_units(*units));
    ZK_TRY(append_fitting(out, frontend_menu::kReadoutUnitsTag, *units,
                          "Original frontend resources exceed the bounded import."));
  }

  ZK_TRY(frontend_templates::import_frontend_templates(image, out));
  ZK_TRY(frontend_results::import_credits_background(image, out));
  ZK_TRY(import_startup_labels(image, out));
  ZK_TRY(frontend_menu::import_random_names(image, out));
  ZK_TRY(cd_titles::import_cd_titles(image, out));
  ZK_TRY(editor_icons::import_editor_icons(image, out));
  ZK_TRY(frontend_results::import_results_artwork(image, out));
  ZK_TRY(multiplayer_art::import_multiplayer_artwork(image, out));
  ZK_TRY(import_click_sample(image, out));
  ZK_TRY(import_video_previews(image, out));

  // The last three records come after the video previews because the preview reader accepts only a
  // short list of tags behind its own record.
  const std::optional<base::Bytes> statistics =
      ZK_TRY(frontend_menu::find_menu_bitmap(image, kStatisticsNumber));
  if (statistics) {
    ZK_TRY(frontend_menu::check_statistics_background(*statistics));
    ZK_TRY(append_fitting(out, kStatisticsBackgroundTag, *statistics,
                          "Original statistics background exceeds the bounded import."));
  }
  const std::optional<base::Bytes> failure =
      ZK_TRY(frontend_menu::find_menu_bitmap(image, kMissionFailureNumber));
  if (failure) {
    ZK_TRY(frontend_menu::check_mission_failure_background(*failure));
    ZK_TRY(append_fitting(out, kMissionFailureBackgroundTag, *failure,
                          "Original mission failure background exceeds the bounded import."));
  }
  const std::optional<base::Bytes> first_face =
      ZK_TRY(frontend_menu::find_menu_bitmap(image, kMissionFaceFirst));
  const std::optional<base::Bytes> second_face =
      ZK_TRY(frontend_menu::find_menu_bitmap(image, kMissionFaceSecond));
  // Either face is enough to enter the block, and the loop then refuses the missing one. If both
  // are absent, the group is left out.
  if (first_face || second_face) {
    std::vector<std::uint8_t> group;
    group.reserve(frontend_menu::kMissionButtonFacesBytes);
    for (const auto& [number, face] :
         {std::pair{kMissionFaceFirst, first_face}, std::pair{kMissionFaceSecond, second_face}}) {
      if (!face) return fail("Original Missions button face group is incomplete.");
      if (face->size() != frontend_menu::kMissionButtonFaceBytes)
        return fail("Original Missions button face has an unsupported indexed profile.");
      // The group is itself a run of small records, one for each face with its resource number as
      // the tag. The whole run then becomes the payload of a single outer record.
      frontend_menu::append_bundle_record(group, number, *face);
    }
    // Checks the assembled group and not the separate faces, since this is the form the reader
    // passes to the same function.
    ZK_TRY(frontend_menu::check_mission_button_faces(group));
    ZK_TRY(append_fitting(out, kMissionButtonFacesTag, group,
                          "Original Missions button faces exceed the bounded import."));
  }
  return out;
}

// Walks the bundle once with position, which marks the first byte not yet read. Bitmaps are
// required and come first. Each optional record is then tried in a fixed order, and an absent one
// leaves its field empty without moving position. The bundle is accepted only if the walk ends
// exactly at its last byte.
std::expected<FrontendResourceSet, base::TextError> read_menu_artwork_bundle(base::Bytes bundle) {
  // The lower size test must come first, because taking the header bytes from a shorter bundle
  // would run past its end.
  if (bundle.size() < kMenuBundleHeader.size() || bundle.size() > kMaxMenuBundleBytes ||
      !std::ranges::equal(bundle.first(kMenuBundleHeader.size()), kMenuBundleHeader))
    return fail("Unsupported or oversized original menu artwork bundle.");
  FrontendResourceSet set;
  std::size_t position = kMenuBundleHeader.size();
  set.menu_bitmaps.reserve(menu_bitmap_table().size());
  for (std::size_t i = 0; i < menu_bitmap_table().size(); ++i) {
    // A bundle may stop after the short layout's bitmaps, and only exactly there. With 16 images
    // it returns here with no optional fields set; with 17 it fails the header size test below.
    // Optional records can't follow a short layout, since any further bytes must begin with the
    // next bitmap.
    if (i == kShortLayoutBitmaps && position == bundle.size()) return set;
    const MenuBitmapEntry& entry = menu_bitmap_table()[i];
    if (bundle.size() - position < frontend_menu::kBundleRecordHeaderBytes)
      return fail(std::string(kTruncated));
    // The tag is compared before the record is read, so a wrong image is reported as an ordering
    // error and not as a bad length or profile.
    if (base::read_u16_le(bundle, position) != entry.id)
      return fail("Original menu artwork has missing, duplicate or unordered images.");
    const frontend_menu::BundleRecord record = ZK_TRY(frontend_menu::read_bundle_record(bundle, position));
    set.menu_bitmaps.push_back(ZK_TRY(
        frontend_menu::check_indexed_dib_profile(entry.id, entry.width, entry.height, record.payload)));
    position = record.end;
  }

  // Captures position by reference, so each call sees its current value. The caller must set
  // position to the record's end after accepting it, or the next lookup would start at the same
  // record again.
  const auto optional_record = [&](std::uint16_t tag) {
    return frontend_menu::find_bundle_record(bundle, position, tag);
  };

  if (const auto record = ZK_TRY(optional_record(kDefaultWeaponSchemeTag))) {
    ZK_TRY(check_weapon_scheme(record->payload));
    set.default_weapon_scheme.emplace(record->payload.begin(), record->payload.end());
    position = record->end;
  }
  // Used only to learn whether the cycle is there. Position is not moved, so the loop below reads
  // this first record again along with the others.
  if (const auto first = ZK_TRY(optional_record(sample_tag(kFrontendSampleNumbers[0])))) {
    for (const std::uint16_t number : kFrontendSampleNumbers) {
      // Running out of data partway through the cycle counts as truncation, whereas a different
      // tag in its place is an ordering error.
      if (position == bundle.size()) return fail(std::string(kTruncated));
      const frontend_menu::BundleRecord record = ZK_TRY(frontend_menu::read_bundle_record(bundle, position));
      if (record.tag != sample_tag(number))
        return fail("Original frontend samples are incomplete or unordered.");
      ZK_TRY(frontend_menu::check_wave_envelope(record.payload));
      set.samples.insert_or_assign(number, share(record.payload));
      position = record.end;
    }
  }
  if (const auto record = ZK_TRY(optional_record(frontend_menu::kFrontendTextTag))) {
    set.selected_strings = ZK_TRY(frontend_menu::read_frontend_text(record->payload));
    position = record->end;
  }
  if (const auto record = ZK_TRY(optional_record(frontend_menu::kReadoutUnitsTag))) {
    set.readout_units = ZK_TRY(frontend_menu::check_readout_units(record->payload));
    position = record->end;
  }
  if (const auto record = ZK_TRY(optional_record(frontend_templates::kTemplateStreamTag))) {
    set.dialog_templates = ZK_TRY(frontend_templates::read_template_stream(record->payload));
    position = record->end;
  }
  if (const auto record = ZK_TRY(optional_record(frontend_results::kCreditsBackgroundTag))) {
    set.credits_background = ZK_TRY(frontend_menu::check_indexed_dib_profile(
        frontend_results::kCreditsBackgroundNumber, frontend_results::kCreditsBackgroundWidth,
        frontend_results::kCreditsBackgroundHeight, record->payload));
    position = record->end;
  }
  if (const auto record = ZK_TRY(optional_record(kStartupLabelsTag))) {
    // The decoded code and the raw bytes are both kept. Decoding comes first, so the bytes are
    // stored only if the code in them is valid.
    set.startup_labels = StartupLabels{ZK_TRY(landscape_reserved_code(record->payload))};
    set.startup_labels_bytes = share(record->payload);
    position = record->end;
  }
  if (const auto record = ZK_TRY(optional_record(frontend_menu::kRandomNamesTag))) {
    set.random_names = ZK_TRY(frontend_menu::parse_random_names(record->payload));
    position = record->end;
  }
  // These readers receive position itself and not a record, and the next reader continues from
  // wherever they leave it.
  set.cd_titles = ZK_TRY(cd_titles::read_cd_titles(bundle, position));
  set.editor_icons = ZK_TRY(editor_icons::read_editor_icon_group(bundle, position));
  set.results_artwork = ZK_TRY(frontend_results::read_results_artwork(bundle, position));
  set.multiplayer_artwork = ZK_TRY(multiplayer_art::read_multiplayer_artwork(bundle, position));
  // The click shares the map with the sample cycle under its own number, so samples can hold an
  // entry even when the cycle is absent.
  if (const auto click = ZK_TRY(read_click_sample(bundle, position)))
    set.samples.insert_or_assign(kMultiplayerClickNumber, *click);
  set.video_previews = ZK_TRY(read_video_previews(bundle, position));
  if (const auto record = ZK_TRY(optional_record(kStatisticsBackgroundTag))) {
    set.statistics_background = ZK_TRY(frontend_menu::check_statistics_background(record->payload));
    position = record->end;
  }
  if (const auto record = ZK_TRY(optional_record(kMissionFailureBackgroundTag))) {
    set.mission_failure_background = ZK_TRY(frontend_menu::check_mission_failure_background(record->payload));
    position = record->end;
  }
  if (const auto record = ZK_TRY(optional_record(kMissionButtonFacesTag))) {
    set.mission_button_faces = ZK_TRY(frontend_menu::check_mission_button_faces(record->payload));
    position = record->end;
  }
  // Catches whatever no reader took: an unknown tag, a repeated record, or a known one that came
  // after its turn. The preview reader may refuse some of these earlier with its own sentence.
  if (position != bundle.size()) return fail("Unexpected trailing original menu artwork data.");
  return set;
}

}  // namespace zk::menu_bundle
