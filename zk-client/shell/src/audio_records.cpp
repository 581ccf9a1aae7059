// The start-up load of the audio records: the channel levels, the music file pattern and the CD
// order, in that order; and the apply of a music file pattern chosen later.
#include "zk/shell/audio_records.h"

#include <utility>

#include <fmt/format.h>

#include "zk/audio/audio_host.h"
#include "zk/base/utf8.h"
#include "zk/playlist/playlist.h"
#include "zk/settings_file/record_storage.h"
#include "zk/settings_file/user_folder.h"
#include "zk/ui/status_line.h"

namespace zk::shell {
namespace {

// Brings the saved audio choices into one `DesktopAudioRecords` at start-up, and later checks,
// saves and adopts a new music file pattern. `load_audio_records` runs the three loads in turn;
// failures become status sentences instead of return values. Trouble with the levels does not stop
// the other two loads, while a missing folder or a music record storage that cannot be opened also
// ends the CD order's load. The music load leaves its opened storage in the records, and
// `apply_music_files` depends on it: without one, a new pattern lasts for this run only.
void load_levels(DesktopAudioRecords& records, audio::AudioHost& host, const ui::StatusLine& status,
                 const std::expected<std::string, base::TextError>& folder,
                 std::span<const std::string> protected_folders) {
  const auto unavailable = [&](std::string_view reason) {
    status.show(fmt::format("Audio storage unavailable: {}. Settings apply for this run.", reason));
  };
  if (!folder) return unavailable(folder.error().message());
  auto path = audio_settings::check_audio_settings_path(
      fmt::format("{}/{}", *folder, audio_settings::kAudioSettingsFileName));
  if (!path) return unavailable(path.error().message());
  // Set before the protected-folder check and the read, so the path remains known when the file
  // itself cannot be loaded.
  records.preferences.settings_path = *path;
  const auto not_loaded = [&](std::string_view reason) {
    status.show(fmt::format("Audio settings not loaded: {}. Current settings retained.", reason));
  };
  if (auto allowed = settings_file::resolve_user_settings_path(protected_folders, *path); !allowed)
    return not_loaded(allowed.error().message());
  auto loaded = audio_settings::load_audio_settings(*path, records.applied);
  if (!loaded) return not_loaded(loaded.error().message());
  records.applied = *loaded;
  // Staged and applied start out equal, so no level counts as edited after a load.
  records.preferences.staged = *loaded;
  apply_audio_levels(host, *loaded);
  status.show(std::string(kAudioSettingsLoaded));
}

// The music file pattern; false when a failure before its read ends the CD order's load too.
bool load_music_pattern(DesktopAudioRecords& records, const std::string& folder,
                        std::span<const std::string> protected_folders) {
  // Reports through the CD status because the false it returns makes the caller skip
  // `load_cd_record`, which would otherwise have set that status.
  const auto cd_failure = [&](std::string_view reason) {
    records.cd.status = fmt::format("CD preferences not loaded: {}. Previous file retained.", reason);
    return false;
  };
  // `load_cd_record` opens its storage in this same folder without a check of its own, so it must
  // run only after this one has passed.
  if (auto allowed = settings_file::resolve_user_settings_path(protected_folders, folder); !allowed)
    return cd_failure(allowed.error().message());
  auto storage = settings_file::open_record_storage(folder, kMusicFilesRecord);
  if (!storage) return cd_failure(storage.error().message());
  // Kept before the read, so a pattern file that is unreadable or refused can still be replaced
  // through `apply_music_files`.
  records.music_storage = *storage;
  auto read = settings_file::read_record_file(*storage);
  if (!read) {
    records.music_status =
        fmt::format("Music file setting not loaded: {}. The default is used.", read.error().message());
    return true;
  }
  // The outer value says the read worked, the inner one whether there was a record. With none, the
  // pattern keeps its value and no status is shown.
  if (!*read) return true;
  const std::vector<std::uint8_t>& bytes = **read;
  const auto refused = [&](std::string_view reason) {
    records.music_status = fmt::format("{} The default music files are used.", reason);
  };
  if (!base::is_utf8(bytes)) {
    refused(kPatternNotUtf8);
    return true;
  }
  std::string text(bytes.begin(), bytes.end());
  // A stored pattern passes the same validation as one chosen later, so an edited file cannot
  // bring in a pattern that `apply_music_files` would refuse.
  if (auto checked = playlist::validate_music_pattern(text, kMusicPatternProbeTrack); !checked) {
    refused(checked.error());
    return true;
  }
  records.music_pattern = std::move(text);
  return true;
}

void load_cd_record(DesktopAudioRecords& records, const std::string& folder) {
  frontend_cd::CdOrderDesk& cd = records.cd;
  auto storage = settings_file::open_record_storage(folder, frontend_cd::kCdOrderRecord);
  if (!storage) {
    cd.status =
        fmt::format("CD preferences not loaded: {}. Previous file retained.", storage.error().message());
    return;
  }
  cd.storage = *storage;
  auto read = settings_file::read_record_file(*storage);
  if (!read) {
    // A file longer than the record is refused by the read's own bound; it is the same wrong length
    // as a shorter one.
    const std::string too_long =
        fmt::format("{} {} exceed {} bytes.", frontend_cd::kCdOrderRecord.label,
                    frontend_cd::kCdOrderRecord.noun, frontend_cd::kCdOrderRecord.byte_limit);
    // The two failures are told apart by their text alone, so `too_long` has to match the reader's
    // wording byte for byte; after any difference a long file gets the general sentence.
    cd.status =
        read.error().message() == too_long
            ? std::string(frontend_cd::kUnsupportedRecord)
            : fmt::format("CD preferences not loaded: {}. Previous file retained.", read.error().message());
    return;
  }
  if (*read) {
    auto words = frontend_cd::decode_cd_order(**read);
    if (!words) {
      cd.status = words.error();
      return;
    }
    cd.applied = *words;
    cd.applied_origin = frontend_cd::CdOrderOrigin::Record;
  } else {
    // Having no record is not a failure: the applied order is emptied and `load_cd_order` still
    // runs, whereas the failures above return before it.
    cd.applied.reset();
  }
  frontend_cd::load_cd_order(cd);
}

}  // namespace

// The position in `levels` becomes the channel's enum value, so `levels[1]` goes to the channel
// numbered 1; the array must keep the order of `AudioChannel`.
void apply_audio_levels(audio::AudioHost& host, const audio_settings::AudioSettings& settings) {
  for (std::size_t channel = 0; channel < settings.levels.size(); ++channel)
    host.set_level(static_cast<audio::AudioChannel>(channel), settings.levels[channel]);
}

void load_audio_records(DesktopAudioRecords& records, audio::AudioHost& host,
                        const ui::StatusLine& audio_status,
                        const std::expected<std::string, base::TextError>& folder,
                        std::span<const std::string> protected_folders) {
  // Set ahead of the loads because `load_cd_order` works on the whole desk, title count included.
  records.cd.title_count = kStartupCdTitles;
  records.cd.protected_folders.assign(protected_folders.begin(), protected_folders.end());
  // A random state supplied by the caller is kept. Otherwise the pointer refers to a member of
  // `records` itself, so `records` must stay at its address while the desk is in use.
  if (records.cd.random == nullptr) records.cd.random = &records.frontend_random;
  // Runs before the folder test because it reports a missing folder in its own status line.
  load_levels(records, host, audio_status, folder, protected_folders);
  if (!folder) {
    records.cd.status =
        fmt::format("CD preferences not loaded: {}. Previous file retained.", folder.error().message());
    return;
  }
  if (!load_music_pattern(records, *folder, protected_folders)) return;
  load_cd_record(records, *folder);
}

bool apply_music_files(DesktopAudioRecords& records, std::span<const std::string> protected_folders,
                       const std::string& pattern) {
  const auto refuse = [&](std::string_view reason) {
    records.music_status = fmt::format("{} {}", reason, kMusicFilesRetained);
    return false;
  };
  if (auto checked = playlist::validate_music_pattern(pattern, kMusicPatternProbeTrack); !checked) {
    return refuse(checked.error());
  }
  if (!records.music_storage) {
    records.music_status = std::string(kMusicFilesForThisRun);
  } else {
    // Checked again at every save, against the protected folders passed in now, not those known at
    // start-up.
    if (auto allowed =
            settings_file::resolve_user_settings_path(protected_folders, records.music_storage->directory);
        !allowed) {
      return refuse(allowed.error().message());
    }
    if (auto written =
            settings_file::write_settings_atomically(*records.music_storage, std::string_view(pattern));
        !written) {
      return refuse(written.error().message());
    }
    records.music_status = std::string(kMusicFilesSaved);
  }
  // Adopted last: if the write fails, for example, `refuse` has already returned false and the
  // pattern in use is still the previous one.
  records.music_pattern = pattern;
  return true;
}

}  // namespace zk::shell
