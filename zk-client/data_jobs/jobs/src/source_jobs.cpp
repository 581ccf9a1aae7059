// The resource preview and audio sample jobs.
#include "zk/jobs/source_jobs.h"

#include <fmt/format.h>

#include <limits>
#include <utility>

#include "zk/assets/asset_store.h"
#include "zk/assets/asset_stream.h"
#include "zk/audio_store/audio_source.h"
#include "zk/base/ascii.h"
#include "zk/base/sha256.h"
#include "zk/data_source/load_cancelled.h"
#include "zk/formats/dir_archive.h"
#include "zk/formats/game_config.h"
#include "zk/formats/legacy_files.h"
#include "zk/formats/team_record.h"
#include "zk/terrain/resource_view.h"

namespace zk::jobs {
namespace {

// Both separators count, since archive entry names may be typed with either one. The test is used
// only to split a name into components; neither character is changed into the other.
bool is_separator(char c) {
  return c == '/' || c == '\\';
}

// Wraps a refusal text as the Failed alternative of the job message, so that a job reports an
// error to its caller the same way as a result.
data_source::DataJobMessage failed(std::string text) {
  return data_source::Failed{std::move(text)};
}

}  // namespace

// Gives an entry name the single spelling used both for the cache key and for the lookup in the
// archive. Letters are lowered but separators stay as typed: "DATA\SPR\A.SPR" becomes
// "data\spr\a.spr", while "data/spr/a.spr" remains a different name. Each refusal carries the same
// text, so a caller cannot tell which rule failed.
std::expected<std::string, std::string> normalise_entry_name(std::string_view name) {
  const auto refuse = [] { return std::unexpected(std::string(kInvalidEntryName)); };
  if (name.empty() || name.size() > kMaxEntryNameBytes) return refuse();
  std::string normalised;
  normalised.reserve(name.size());
  for (const char raw : name) {
    const char c = base::ascii_lower(raw);
    // The cast comes before the range check because plain char may be signed; a byte such as 0xE9
    // must compare as 233 and be refused, not as a negative number.
    const auto byte = static_cast<unsigned char>(c);
    if (byte < 32 || byte > 126 || c == '*' || c == ':' || c == '?') return refuse();
    normalised += c;
  }
  std::size_t start = 0;
  // The loop runs one past the last character, so that the end of the name closes the final
  // component like a separator would. For "a\" the step at i = 1 accepts "a" and moves start to 2,
  // then the step at i = 2 finds an empty component and refuses. Leading and doubled separators
  // fail by the same empty check.
  for (std::size_t i = 0; i <= normalised.size(); ++i) {
    if (i < normalised.size() && !is_separator(normalised[i])) continue;
    const std::string_view component = std::string_view(normalised).substr(start, i - start);
    if (component.empty() || component == "." || component == "..") return refuse();
    start = i + 1;
  }
  return normalised;
}

// Builds the cache key from the content digest, the decode option, the key version and the
// optional entry. The entry is normalised here too, so direct callers get equal keys for names
// that differ only in letter case; a name that is already normalised passes through unchanged.
// Without an entry the field stays unset, which keeps the key of a whole file apart from that of
// an entry inside it.
std::expected<data_source::PreviewKey, std::string> make_preview_key(
    const std::optional<std::string>& entry, const std::array<std::uint8_t, 32>& digest,
    std::uint64_t decode_option) {
  data_source::PreviewKey key;
  key.digest = digest;
  key.decode_option = decode_option;
  key.version = kPreviewKeyVersion;
  if (entry) {
    auto normalised = normalise_entry_name(*entry);
    if (!normalised) return std::unexpected(normalised.error());
    key.entry = std::vector<std::uint8_t>(normalised->begin(), normalised->end());
  }
  return key;
}

// Estimates the bytes that a preview holds, for the cache's limit. A description of 3 bytes,
// entries of 1 and 2 and an extra of 2 add 8 to the base cost; an image with 4 pixel bytes and 6
// palette bytes adds 10 more. A new buffer in the preview has to be added here, or the cache will
// count it as free.
std::uint64_t preview_cost(const ResourcePreview& preview) {
  std::uint64_t cost = kPreviewBaseCost + preview.description.size() + preview.extra.size();
  if (preview.image) cost += preview.image->pixels.size() + preview.image->palette.size();
  for (const std::string& entry : preview.entries) cost += entry.size();
  return cost;
}

// Stores a private copy under preview.key, so the key must be set before the call. Changes that
// the caller makes to its own preview afterwards do not reach the cached one.
void insert_preview(data_source::PreviewCache& cache, const ResourcePreview& preview) {
  const std::uint64_t cost = preview_cost(preview);
  cache.insert(preview.key, std::make_shared<const ResourcePreview>(preview), cost);
}

// Reads the file, keys it by content and either copies the cached preview or decodes and caches a
// new one. Cancellation is checked again between the slow steps, so a cancelled job stops at the
// next check instead of running to its end.
data_source::DataJobMessage run_resource_preview_job(ResourcePreviewRequest request,
                                                     const data_source::DataJobContext& context) {
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  auto file = assets::read_asset_file(*request.store, request.path);
  if (!file) return failed(file.error().message());
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  // The key rests on the file's bytes and not on its path. A changed file therefore misses the
  // cache, and two paths with equal bytes share one preview. The price is that the file is read
  // and hashed on a cache hit as well.
  const base::Digest digest = base::sha256(file->bytes);
  // The normalised name is kept beside request.entry: this one goes to the key and the archive
  // lookup, the typed one is shown in the description.
  std::optional<std::string> entry;
  if (request.entry) {
    auto normalised = normalise_entry_name(*request.entry);
    if (!normalised) return failed(normalised.error());
    entry = *std::move(normalised);
  }
  auto key = make_preview_key(entry, digest, request.decode_option);
  if (!key) return failed(key.error());
  ResourcePreview preview;
  if (auto cached = context.preview_cache->find(*key)) {
    // The cached object is shared and const, so it is copied before the description is changed
    // below.
    preview = *std::static_pointer_cast<const ResourcePreview>(cached);
  } else {
    if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
      return failed(cancelled.error());
    // The option is 64 bits wide in the request and the key but 32 bits in the decoder. Without
    // this check 4294967296 would be cut to 0 and decode as that slot. Nothing is cached for such
    // a value, because the insertion comes later.
    if (request.decode_option > std::numeric_limits<std::uint32_t>::max())
      return failed(fmt::format("Choose a landscape image slot from 0 through 3."));
    auto view = terrain::open_terrain_resource(file->bytes,
                                               entry ? std::optional<std::string_view>(*entry) : std::nullopt,
                                               static_cast<std::uint32_t>(request.decode_option));
    if (!view) return failed(view.error().message());
    if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
      return failed(cancelled.error());
    preview.description = std::move(view->description);
    preview.entries = std::move(view->entry_names);
    if (view->image) {
      preview.image = PreviewImage{static_cast<std::uint16_t>(view->image->width),
                                   static_cast<std::uint16_t>(view->image->height),
                                   std::move(view->image->rgba),
                                   {}};
    }
    // The key is moved only here, after its last use in the lookup, and before insert_preview
    // reads it from the preview.
    preview.key = *std::move(key);
    insert_preview(*context.preview_cache, preview);
  }
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  // The prefix is added after the insertion, so the cache holds the plain description. Otherwise a
  // hit would be prefixed a second time, and would show the letter case typed by an earlier
  // request.
  if (request.entry)
    preview.description = fmt::format("Archive entry {}: {}", *request.entry, preview.description);
  return data_source::ResourcePreviewReady{file->path,
                                           std::make_shared<const ResourcePreview>(std::move(preview))};
}

// Opens a sample without decoding it. The format comes from the extension alone and is checked
// before the store is touched, so an unsupported file is refused without being opened. Channel 0
// opens under the music limit, any other channel under the effects limit.
std::expected<data_source::AudioSampleOpened, std::string> open_audio_sample(const assets::AssetStore& store,
                                                                             std::string_view path,
                                                                             std::uint8_t channel) {
  const audio_store::AudioFormat format = audio_store::audio_format_from_extension(path);
  if (format == audio_store::AudioFormat::None) return std::unexpected(std::string(kUnsupportedSample));
  auto stream =
      assets::open_asset_stream(store, path, channel == 0 ? kMusicSampleLimit : kEffectsSampleLimit);
  if (!stream) return std::unexpected(stream.error().message());
  const std::uint64_t length = stream->length();
  // An empty file can open as a stream, so it is refused here with the size text.
  if (length == 0 || length > kMusicSampleLimit) return std::unexpected(std::string(kSampleSizeRefusal));
  data_source::AudioSampleOpened opened;
  opened.path = std::string(path);
  opened.length = length;
  opened.source = std::make_shared<assets::AssetStream>(*std::move(stream));
  // The format and channel travel in the message as plain bytes; sample_audio_source turns the
  // format byte back into the enum.
  opened.format = static_cast<std::uint8_t>(format);
  opened.channel = channel;
  return opened;
}

namespace {

// The worker's opened game-data file as the decoder reads it.
class SeekableAudioReader final : public audio_store::AudioReader {
 public:
  // Shares ownership of the stream, so the file stays open for as long as the decoder keeps its
  // reader.
  explicit SeekableAudioReader(std::shared_ptr<assets::SeekableSource> source) noexcept
      : source_(std::move(source)) {}
  // The count may be smaller than the buffer. A stream failure is reduced to one fixed error, so
  // its own text does not reach the decoder.
  audio_store::AudioReadResult<std::size_t> read(std::span<std::uint8_t> buffer) override {
    auto n = source_->read(buffer);
    if (!n) return std::unexpected(kReadError);
    return *n;
  }
  audio_store::AudioReadResult<std::uint64_t> seek(audio_store::SeekOrigin origin,
                                                   std::int64_t offset) override {
    // Starts as a seek from the current position, and the branches below replace it for the other
    // two origins. Offsets from the current position and from the end may be negative; one from
    // the start may not, since the cast to unsigned would turn -1 into 18446744073709551615.
    assets::StreamSeek target = assets::StreamSeek::from_current(offset);
    if (origin == audio_store::SeekOrigin::Start) {
      if (offset < 0) return std::unexpected(kNegativeSeek);
      target = assets::StreamSeek::from_start(static_cast<std::uint64_t>(offset));
    } else if (origin == audio_store::SeekOrigin::End) {
      target = assets::StreamSeek::from_end(offset);
    }
    auto position = source_->seek(target);
    if (!position) return std::unexpected(kReadError);
    return *position;
  }

 private:
  static constexpr audio_store::AudioReadError kReadError{audio_store::AudioReadErrorKind::Other,
                                                          "game-data stream read failed"};
  static constexpr audio_store::AudioReadError kNegativeSeek{audio_store::AudioReadErrorKind::InvalidInput,
                                                             "negative seek"};
  std::shared_ptr<assets::SeekableSource> source_;
};

}  // namespace

// Takes the sample by value and moves its stream into a reader for the decoder. A sample without a
// stream gives nullopt.
std::optional<audio_store::AudioSource> sample_audio_source(data_source::AudioSampleOpened sample) {
  if (sample.source == nullptr) return std::nullopt;
  return audio_store::AudioSource{std::make_unique<SeekableAudioReader>(std::move(sample.source)),
                                  sample.length, static_cast<audio_store::AudioFormat>(sample.format)};
}

data_source::DataJobMessage run_audio_sample_job(AudioSampleRequest request,
                                                 const data_source::DataJobContext& context) {
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  auto opened = open_audio_sample(*request.store, request.path, request.channel);
  if (!opened) return failed(opened.error());
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  return *std::move(opened);
}

// Proves that a file can be read and reports its stored path and length; the bytes themselves are
// dropped when the job ends.
data_source::DataJobMessage run_resource_read_job(ResourceReadRequest request,
                                                  const data_source::DataJobContext& context) {
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  // The index gives the length, so that a larger file is refused before anything is read.
  const auto entry = assets::lookup_asset_entry(*request.store, request.path);
  if (!entry) return failed(entry.error().message());
  // A file of exactly the limit is still read; one byte more is refused with its path, length and
  // the limit in the text.
  if (entry->get().length > kResourceReadLimit)
    return failed(
        assets::AssetError::file_too_large(entry->get().path, entry->get().length, kResourceReadLimit)
            .message());
  auto file = assets::read_asset_file(*request.store, request.path);
  if (!file) return failed(file.error().message());
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  return data_source::ResourceRead{std::move(file->path), file->length};
}

data_source::DataJobMessage setup_import_worker(SetupRecordRequest request,
                                                const data_source::DataJobContext& context) {
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  auto file = assets::read_asset_file(*request.store, request.path);
  if (!file) return failed(file.error().message());
  const auto checked = formats::read_game_configuration(base::Bytes(file->bytes));
  if (!checked) return failed(checked.error().message());
  // The checked block is copied into a vector of its own, so the record outlives the file buffer,
  // which ends with this job.
  auto record = std::make_shared<const SetupRecord>(
      SetupRecord{std::vector<std::uint8_t>(checked->bytes().begin(), checked->bytes().end())});
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  return data_source::SetupRecordImported{file->path, file->length, std::move(record)};
}

data_source::DataJobMessage run_legacy_file_inspection_job(LegacyInspectionRequest request,
                                                           const data_source::DataJobContext& context) {
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());
  // Must come before the cast to LegacyFileKind below, which would accept any number. It also
  // refuses before the store is asked for the file.
  if (request.kind >= kLegacyKinds) return failed(std::string(kUnknownLegacyKind));
  const auto entry = assets::lookup_asset_entry(*request.store, request.path);
  if (!entry) return failed(entry.error().message());
  if (entry->get().length > formats::kMaxLegacyInspectionBytes) {
    return failed(assets::AssetError::file_too_large(entry->get().path, entry->get().length,
                                                     formats::kMaxLegacyInspectionBytes)
                      .message());
  }
  auto file = assets::read_asset_file(*request.store, request.path);
  if (!file) return failed(file.error().message());
  const base::Bytes bytes(file->bytes);
  auto inspected = formats::inspect_legacy_file(static_cast<formats::LegacyFileKind>(request.kind), bytes);
  // The stored path is put in front, because the inspection's own message speaks only of the
  // content.
  if (!inspected) return failed(fmt::format("{}: {}", file->path, inspected.error().message()));
  if (auto cancelled = data_source::check_load_cancelled(context); !cancelled)
    return failed(cancelled.error());

  data_source::LegacyInspection found;
  switch (inspected->kind) {
    case formats::LegacyFileKind::Session: {
      data_source::LegacySession session{.seed = inspected->game_value_3160,
                                         .stream_bytes = inspected->block_bytes,
                                         .block_count = inspected->block_count};
      // The session was checked whole, so its GAME block reads; its team slots may still not.
      const auto game = formats::read_game_configuration(bytes.first(formats::kGameBlockBytes));
      // Starts as a failure that carries the GAME block's error, and is replaced only when that
      // block was read. Both failures then end in the same branch below.
      std::expected<std::vector<formats::GameTeamSummary>, base::TextError> teams =
          std::unexpected(base::TextError(game ? std::string() : game.error().message()));
      if (game) teams = formats::read_game_team_summaries(*game);
      if (teams) {
        session.team_count = teams->size();
        for (formats::GameTeamSummary& summary : *teams) {
          // The slot byte is reinterpreted as signed: 0xFF becomes -1, while 2 stays 2.
          data_source::LegacyTeam team{.number = summary.slot,
                                       .name = std::move(summary.name),
                                       .speech_bank = std::move(summary.speech_bank),
                                       .cpu = static_cast<std::int8_t>(summary.slot_byte)};
          // Names keep their slot positions, so an unnamed member between two named ones stays as
          // an empty entry instead of closing the gap.
          for (std::size_t m = 0; m < team.members.size(); ++m)
            team.members[m] = std::move(summary.member_names[m]);
          session.teams.push_back(std::move(team));
        }
      } else {
        // Unreadable teams do not fail the job: the seed and block figures are still reported,
        // with this text in place of the team list.
        session.teams_text = fmt::format("teams unreadable ({})", teams.error().message());
      }
      found = std::move(session);
      break;
    }
    case formats::LegacyFileKind::Statistics:
      found = data_source::LegacyResults{.result_bytes = inspected->statistics_length};
      break;
    case formats::LegacyFileKind::InternetDirectory:
      found = data_source::LegacyServers{.server_entries = inspected->record_count,
                                         .directory = std::move(inspected->bytes)};
      break;
  }
  // The path sent back is the store's spelling, which may differ in letter case from the one
  // requested.
  return data_source::LegacyFileInspected{
      file->path, std::make_shared<const data_source::LegacyInspection>(std::move(found))};
}

}  // namespace zk::jobs
