// The user's libraries that answer the user-content jobs (the team, sound bank, scheme and terrain
// libraries). A finished load or save is offered whole to each library in that order; the first that
// recognises it as the answer to its own pending operation takes it, and the others never see it.
// A library that takes a `UserContent` carrying a job's shared-state write keeps that write; a result
// nobody takes is dropped with the write undone.
#pragma once

#include "zk/data_source/data_job_message.h"
#include "zk/data_source/data_source_state.h"

namespace zk::data_source {

class UserContentLibrary {
 public:
  UserContentLibrary() = default;
  UserContentLibrary(const UserContentLibrary&) = delete;
  UserContentLibrary& operator=(const UserContentLibrary&) = delete;
  virtual ~UserContentLibrary() = default;
  // True when the result answers this library's pending operation and was applied.
  [[nodiscard]] virtual bool take_loaded(DataSourceState&, const UserContentLoaded&) { return false; }
  [[nodiscard]] virtual bool take_saved(DataSourceState&, const UserContentSaved&) { return false; }
};

// The libraries in the order they are offered a result; an absent one is skipped.
struct UserContentLibraries {
  UserContentLibrary* team = nullptr;
  UserContentLibrary* bank = nullptr;
  UserContentLibrary* scheme = nullptr;
  UserContentLibrary* terrain = nullptr;
};

// Whether one of the libraries took the result.
[[nodiscard]] bool offer_user_content(const UserContentLibraries& libraries, DataSourceState& state,
                                      const UserContentLoaded& loaded);
[[nodiscard]] bool offer_user_content(const UserContentLibraries& libraries, DataSourceState& state,
                                      const UserContentSaved& saved);

}  // namespace zk::data_source
