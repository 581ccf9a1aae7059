// The program's store of the saved scheme library's file in tests, counting the loads and saves it
// was asked to start: the jobs are the real ones of the data job slot, so the library file of the
// user folder is written through its temporary slot and the result pump applies the answers.
#pragma once

#include <expected>
#include <memory>
#include <string>

#include "zk/scheme_page/scheme_library_store.h"

namespace zk::scheme_page::testing {

class FakeSchemeLibraryStore final : public SchemeLibraryStore {
 public:
  std::expected<void, std::string> start_scheme_library_load(
      scheme_editor_storage::SchemeStorageDesk& desk) override {
    ++loads;
    return file_->start_scheme_library_load(desk);
  }
  std::expected<void, std::string> start_scheme_library_save(scheme_editor_storage::SchemeStorageDesk& desk,
                                                             const SchemeLibrary& library) override {
    ++saves;
    return file_->start_scheme_library_save(desk, library);
  }

  int loads = 0;
  int saves = 0;

 private:
  std::shared_ptr<SchemeLibraryStore> file_ = scheme_library_file_store();
};

}  // namespace zk::scheme_page::testing
