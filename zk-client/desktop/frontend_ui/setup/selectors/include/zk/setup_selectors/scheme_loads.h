// The background loads of a supplied scheme file: the file is read from the open game data and
// checked on the data-job worker by the scheme editor's supplied-file loads, and its result reaches
// the result pump as the weapon or option file that the setup (or the editor) then applies. Until
// then the setup keeps its previous scheme.
#pragma once

#include <memory>
#include <optional>
#include <string>

#include "zk/data_source/data_job.h"
#include "zk/data_source/data_job_message.h"

namespace zk::assets {
struct AssetStore;
}

namespace zk::setup_selectors {

// Starts the load of a weapon scheme file (the 5,344-byte image; the result's record is a boxed
// `formats::WeaponScheme`, a refusal `Failed` with its sentence) in the job slot. None when it
// started, else the slot's refusal: the busy sentence, or "Could not start data inspection: {}"
// when the worker cannot start.
[[nodiscard]] std::optional<std::string> start_weapon_scheme_inspection(
    data_source::DataJobSlot& slot, std::shared_ptr<const assets::AssetStore> store, std::string path);

// The same for an option scheme file; the result carries the file's checked bytes.
[[nodiscard]] std::optional<std::string> start_option_scheme_inspection(
    data_source::DataJobSlot& slot, std::shared_ptr<const assets::AssetStore> store, std::string path);

}  // namespace zk::setup_selectors
