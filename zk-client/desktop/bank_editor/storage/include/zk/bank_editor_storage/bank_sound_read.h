// The start of the data job worker's plain read of one sound file for the sound bank editor: a
// phrase's game-data WAV for its preview, or a WAV of the inspected user folder for a candidate's
// preview or an import. The worker answers with the file's bytes, which the editor checks itself.
#pragma once

#include <expected>
#include <memory>
#include <string>

namespace zk::assets {
struct AssetStore;
}
namespace zk::data_source {
struct DataJobSlot;
}

namespace zk::bank_editor_storage {

// Starts the read of `path` in `store`; the starter's message when the slot refuses it.
[[nodiscard]] std::expected<void, std::string> start_bank_sound_read(
    data_source::DataJobSlot& slot, std::shared_ptr<const assets::AssetStore> store, std::string path);

}  // namespace zk::bank_editor_storage
