// The body of the speech cue catalogue's load job.
#include "zk/bank_preview/speech_cue_catalogue.h"

#include <memory>

#include "zk/assets/asset_stream.h"

namespace zk::bank_preview {

// The name is moved into the job body, which therefore depends on nothing of the caller's when it
// runs.
data_source::StoreJobBody speech_cue_catalogue_job(std::string name) {
  return [name = std::move(name)](std::shared_ptr<const assets::AssetStore> store,
                                  const data_source::DataJobContext& context) -> data_source::DataJobMessage {
    if (context.cancelled()) return data_source::Failed{std::string(data_source::kLoadingCancelled)};
    auto file = assets::read_asset_file(*store, name);
    if (!file) return data_source::Failed{file.error().message()};
    auto catalogue = read_speech_cue_catalogue(file->bytes);
    if (!catalogue) return data_source::Failed{catalogue.error().message()};
    // The first check spares a cancelled job the read; this one drops a catalogue that was
    // finished after the cancel.
    if (context.cancelled()) return data_source::Failed{std::string(data_source::kLoadingCancelled)};
    // Counted before the catalogue is moved into the shared pointer, since the moved-from entries
    // can no longer be relied on.
    const std::uint64_t cues = catalogue->entries.size();
    return data_source::SpeechCueCatalogueLoaded{
        file->path, file->length, std::make_shared<const SpeechCueCatalogue>(*std::move(catalogue)), cues};
  };
}

}  // namespace zk::bank_preview
