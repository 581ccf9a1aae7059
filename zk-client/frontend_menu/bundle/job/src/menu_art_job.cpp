// The artwork import job. Files are read whole and bounded before use; the executable's bytes are
// released before its bundle is read back, and the stored import is written only after that bundle
// passed every check the other sources pass.
#include "zk/menu_art_job/menu_art_job.h"

#include <algorithm>

#include <fmt/format.h>

#include "zk/assets/asset_error.h"
#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/assets/terrain_resources.h"
#include "zk/audio_store/audio_error.h"
#include "zk/audio_store/audio_source.h"
#include "zk/audio_store/playback_source.h"
#include "zk/formats/palette.h"
#include "zk/frontend_menu/envelopes.h"

#include "zk/base/byte_text.h"

namespace zk::menu_art_job {

namespace {

// Chooses where the menu artwork comes from and turns the result into one job message. The job
// body tries its sources in order; bytes from each of them pass through decode_and_verify_bundle,
// and a set that is accepted leaves through succeed, which adds the theme colours. Errors travel
// as plain strings and become a Failed message only at the end. No state is kept between runs:
// bytes and sets are moved from step to step, so a moved object must not be read again.
constexpr std::array<std::uint16_t, 4> kCycleSamples = {2132, 2134, 2135, 2136};
constexpr std::uint16_t kClickSample = 322;
// A stored import whose string table lacks one of these ids still loads, but counts as incomplete
// and serves only as a fallback.
constexpr std::array<std::uint16_t, 11> kRequiredStrings = {17,  119,  140,  141,  600, 743,
                                                            744, 2028, 2133, 3500, 3512};
constexpr std::array<std::uint16_t, 12> kRequiredTemplates = {2141, 2142, 2144, 2145, 139, 140,
                                                              143,  145,  288,  149,  131, 152};
// Compared for equality: a stored set of 16 bitmaps can be read, yet is not complete.
constexpr std::size_t kFullMenuBitmaps = 22;

// Turns the cancel flag into an ordinary error, so a cancelled step returns early like a failed
// one. The flag is polled between steps; a read or decode under way is not interrupted.
std::expected<void, std::string> check_cancel(const data_source::DataJobContext& context) {
  if (context.cancelled()) return std::unexpected(std::string(data_source::kLoadingCancelled));
  return {};
}

data_source::DataJobMessage failed(std::string text) {
  return data_source::Failed{std::move(text)};
}

// Theme folders: every folder holding level.dir or water.dir, by lower-case path, each once.
std::expected<void, std::string> collect_theme_colours(const assets::AssetStore& store,
                                                       FrontendResourceSet& set,
                                                       const data_source::DataJobContext& context) {
  set.theme_colours.clear();
  std::vector<std::pair<std::string, std::string>> folders;
  for (const assets::AssetPath& archive : assets::theme_archive_paths(store)) {
    // Both spellings are cut at their last slash: Data/Level/Arctic/level.dir gives the key
    // data/level/arctic for comparing and the path Data/Level/Arctic for reading. An archive
    // without a slash has no folder and is skipped.
    const auto cut = archive.normalised.rfind('/');
    const auto key_cut = archive.key.rfind('/');
    if (cut == std::string::npos || key_cut == std::string::npos) continue;
    folders.emplace_back(archive.key.substr(0, key_cut), archive.normalised.substr(0, cut));
  }
  // The sort must come first, because unique drops only neighbouring duplicates. A folder with
  // both level.dir and water.dir arrives twice and leaves once.
  std::ranges::sort(folders, {}, &std::pair<std::string, std::string>::first);
  const auto [first, last] = std::ranges::unique(folders, {}, &std::pair<std::string, std::string>::first);
  folders.erase(first, last);
  for (const auto& [key, path] : folders) {
    if (auto cancelled = check_cancel(context); !cancelled) return cancelled;
    const std::string colour_path = fmt::format("{}/colour.txt", path);
    const auto entry = assets::lookup_asset_entry(store, colour_path);
    // The indexed length is tested before reading, so an oversized file is not loaded; the bytes
    // really read are measured again below. A file of 4096 bytes passes, one of 4097 is skipped.
    if (!entry || entry->get().length > kMaxColourTextBytes) continue;
    const auto file = assets::read_asset_file(store, colour_path);
    if (!file || file->bytes.size() > kMaxColourTextBytes) continue;
    const std::string_view text = base::bytes_text(file->bytes);
    const auto colour = formats::parse_theme_colour_text(text);
    // A missing, oversized or unparsable colour file is no error: the folder just gets no entry.
    // Cancellation is the one way this function fails.
    if (!colour) continue;
    set.theme_colours.insert_or_assign(key, *colour);
  }
  return {};
}

// Every success passes through here, but it can still end as Failed when the job is cancelled. The
// colours are written before the set is moved into a shared pointer to const, after which it can't
// be changed through the message.
data_source::DataJobMessage succeed(const assets::AssetStore& store, std::string status,
                                    FrontendResourceSet set, const data_source::DataJobContext& context) {
  if (auto colours = collect_theme_colours(store, set, context); !colours) return failed(colours.error());
  // Catches a cancel raised during the last folder, or when there were no folders and the loop
  // never looked.
  if (auto cancelled = check_cancel(context); !cancelled) return failed(cancelled.error());
  return data_source::FrontendArtworkImported{std::move(status),
                                              std::make_shared<const FrontendResourceSet>(std::move(set))};
}

}  // namespace

std::expected<settings_file::RecordStorage, base::TextError> stored_artwork_import(
    std::string_view user_data_folder) {
  // Trailing slashes go so that the join below adds just one: "/home/user//" becomes
  // "/home/user/ui". The size test keeps a lone "/" and also keeps back() from being called on an
  // empty string.
  std::string folder(user_data_folder);
  while (folder.size() > 1 && folder.back() == '/') folder.pop_back();
  return settings_file::open_record_storage(fmt::format("{}/{}", folder, kStoredImportFolder),
                                            kStoredArtworkImport);
}

// Tests keys only: an id mapped to a null pointer counts as present, and an empty id list gives
// true.
bool has_all_sample_ids(std::span<const std::uint16_t> ids, const SampleMap& samples) {
  return std::ranges::all_of(ids, [&](std::uint16_t id) { return samples.contains(id); });
}

// Null means the id is absent. Otherwise the result points into the map, so it must not outlive
// the entry, and the shared pointer it leads to may itself be null.
const menu_bundle::SharedBytes* find_sample_entry(const SampleMap& samples, std::uint16_t id) {
  const auto it = samples.find(id);
  return it == samples.end() ? nullptr : &it->second;
}

bool has_required_frontend_strings(const std::optional<frontend_menu::OriginalStringTable>& table) {
  return table &&
         std::ranges::all_of(kRequiredStrings, [&](std::uint16_t id) { return table->contains(id); });
}

bool has_required_frontend_templates(const std::optional<frontend_menu::DialogTemplates>& templates) {
  return templates &&
         std::ranges::all_of(kRequiredTemplates, [&](std::uint16_t id) { return templates->contains(id); });
}

// Asked only of the stored import; a data-only bundle or a fresh import is accepted without it.
// False does not reject the set, it sends the job on to the executable.
bool stored_set_complete(const FrontendResourceSet& set) {
  if (set.menu_bitmaps.size() != kFullMenuBitmaps || !set.default_weapon_scheme) return false;
  if (!has_all_sample_ids(kCycleSamples, set.samples)) return false;
  if (find_sample_entry(set.samples, kClickSample) == nullptr || !set.selected_strings) return false;
  if (!has_required_frontend_strings(set.selected_strings) || !set.dialog_templates || !set.readout_units)
    return false;
  return has_required_frontend_templates(set.dialog_templates) && set.cd_titles && set.credits_background &&
         set.startup_labels && set.random_names && set.editor_icons && set.results_artwork &&
         set.multiplayer_artwork && set.video_previews && set.statistics_background &&
         set.mission_failure_background && set.mission_button_faces;
}

std::string frontend_artwork_unavailable_text(const assets::AssetError& error) {
  return fmt::format(
      "Original menu artwork is unavailable: {}. Import artwork from your original installation or supply "
      "{}. "
      "Play and Settings remain available.",
      error.message(), kDataOnlyBundlePath);
}

std::expected<void, std::string> verify_frontend_samples(const FrontendResourceSet& set,
                                                         const data_source::DataJobContext& context) {
  if (auto cancelled = check_cancel(context); !cancelled) return cancelled;
  for (const auto& [id, bytes] : set.samples) {
    if (auto cancelled = check_cancel(context); !cancelled) return cancelled;
    // The null test must stay first, since the envelope check dereferences the pointer.
    if (!bytes || !frontend_menu::check_wave_envelope(*bytes))
      return std::unexpected(
          std::string("Original frontend sample has a corrupt or unsupported WAVE envelope."));
    audio_store::AudioSource source;
    source.length = bytes->size();
    source.format = audio_store::AudioFormat::Wav;
    source.reader = std::make_unique<audio_store::MemoryAudioReader>(bytes);
    // The opened source is dropped at the end of each round; opening it serves only to prove that
    // the decoder accepts the sample.
    const auto opened = audio_store::open_audio_source(audio_store::AudioChannel::Effects, std::move(source));
    if (!opened)
      return std::unexpected(fmt::format("Original frontend sample could not be decoded: {}",
                                         audio_store::message(opened.error())));
  }
  return {};
}

// Taken by value and moved in by the job, so the executable's buffer ends with this call and does
// not sit in memory beside the decoded set.
std::expected<std::vector<std::uint8_t>, std::string> bundle_from_frontend_exe(
    std::vector<std::uint8_t> executable) {
  auto bundle = menu_bundle::build_menu_artwork_bundle(executable);
  executable = {};
  if (!bundle) return std::unexpected(std::move(bundle).error().message());
  return std::move(*bundle);
}

std::expected<VerifiedBundle, std::string> decode_and_verify_bundle(
    std::vector<std::uint8_t> bundle, const data_source::DataJobContext& context) {
  auto set = menu_bundle::read_menu_artwork_bundle(bundle);
  if (!set) return std::unexpected(std::move(set).error().message());
  if (auto samples = verify_frontend_samples(*set, context); !samples)
    return std::unexpected(samples.error());
  // The raw bytes travel with the set because a fresh import is saved from them; the other two
  // sources use only the set.
  return VerifiedBundle{std::move(bundle), std::move(*set)};
}

data_source::DataJobMessage import_frontend_artwork(const ArtworkImportInput& input,
                                                    const data_source::DataJobContext& context) {
  if (auto cancelled = check_cancel(context); !cancelled) return failed(cancelled.error());
  if (!input.store) return failed(std::string(data_source::kStoppedWithoutResult));
  const assets::AssetStore& store = *input.store;

  // 1. The data-only bundle decides alone when it is there.
  auto data_only = assets::read_asset_file(store, kDataOnlyBundlePath);
  // Once this file can be read there is no way on to the other sources: a bundle that fails its
  // checks fails the job, even beside a good executable.
  if (data_only) {
    auto verified = decode_and_verify_bundle(std::move(data_only->bytes), context);
    if (!verified) return failed(verified.error());
    return succeed(store, std::string(kLoadedFromDataOnly), std::move(verified->set), context);
  }
  // Only a missing file leads to the next source. Any other read error ends the job, so a bundle
  // that is there but unreadable is not passed over silently.
  if (data_only.error().cause != assets::AssetError::Cause::Missing)
    return failed(data_only.error().message());

  // 2. The stored import: complete, it serves; incomplete, it is the fallback.
  std::string status;
  std::optional<FrontendResourceSet> fallback;
  if (input.stored_import) {
    // The note ends in a space because the final status sentence is appended to it.
    const auto note = [](std::string_view text) {
      return fmt::format("Previous artwork import could not be read: {} ", text);
    };
    auto stored = settings_file::read_record_file(*input.stored_import);
    // Three results: an error leaves a note, an empty optional leaves no trace, and bytes go on to
    // be verified.
    if (!stored) {
      status = note(stored.error().message());
    } else if (*stored) {
      auto verified = decode_and_verify_bundle(std::move(**stored), context);
      if (!verified) {
        // The error may also be a cancel; the check before step 3 then ends the job and the note
        // is not shown.
        status = note(verified.error());
      } else if (stored_set_complete(verified->set)) {
        return succeed(store, std::string(kLoadedFromStoredImport), std::move(verified->set), context);
      } else {
        fallback = std::move(verified->set);
      }
    }
  }

  // 3. The executable.
  if (auto cancelled = check_cancel(context); !cancelled) return failed(cancelled.error());
  // A placeholder error; each branch below replaces it.
  std::expected<VerifiedBundle, std::string> fresh = std::unexpected(std::string());
  if (auto executable = assets::read_asset_file(store, kFrontendExePath); !executable) {
    fresh = std::unexpected(frontend_artwork_unavailable_text(executable.error()));
  } else if (auto bundle = bundle_from_frontend_exe(std::move(executable->bytes)); !bundle) {
    fresh = std::unexpected(bundle.error());
  } else {
    fresh = decode_and_verify_bundle(std::move(*bundle), context);
  }
  // The last look at the flag before the stored import is replaced. A cancel during the write
  // leaves the new file in place, and succeed then reports the cancellation.
  if (auto cancelled = check_cancel(context); !cancelled) return failed(cancelled.error());
  if (!fresh) {
    // Without a fallback the import error stands alone and any note in status is dropped. With one
    // there is no note to lose, as a fallback exists only when the stored file was read and
    // verified.
    if (!fallback) return failed(fresh.error());
    return succeed(
        store,
        fmt::format("Existing data-only frontend import retained. Newer setup/default/sample resources "
                    "could not be imported: {}",
                    fresh.error()),
        std::move(*fallback), context);
  }
  fallback.reset();
  if (!input.stored_import) {
    status += kLoadedWithoutStorage;
  } else if (auto saved = settings_file::write_settings_atomically(*input.stored_import, fresh->bytes);
             saved) {
    status += kImportedAndSaved;
  } else {
    // A failed save does not fail the job: the verified set is in memory and is served for this
    // run.
    status += fmt::format("Artwork is available for this run; local import could not be saved: {}",
                          saved.error().message());
  }
  return succeed(store, std::move(status), std::move(fresh->set), context);
}

}  // namespace zk::menu_art_job
