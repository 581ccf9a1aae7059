// The user-content results go to the first library that claims them, in the fixed order team, bank,
// scheme, terrain.
#include "zk/data_source/user_content.h"

#include <array>

namespace zk::data_source {
namespace {

// Both overloads below share this walk and differ only in the member function that they pass as
// `take`, so loaded and saved results follow the same order.
template <class Result, class Take>
bool offer(const UserContentLibraries& libraries, DataSourceState& state, const Result& result, Take take) {
  const std::array<UserContentLibrary*, 4> order{libraries.team, libraries.bank, libraries.scheme,
                                                 libraries.terrain};
  // The order decides who gets a result that two libraries would accept: if bank and terrain both
  // claim it, bank is asked first and terrain never sees it.
  for (UserContentLibrary* library : order) {
    // A null entry is passed over before `take` dereferences it, so a caller may leave a library
    // out.
    if (library != nullptr && take(*library, state, result)) return true;
  }
  // False tells the caller that the result is still unclaimed.
  return false;
}

}  // namespace

bool offer_user_content(const UserContentLibraries& libraries, DataSourceState& state,
                        const UserContentLoaded& loaded) {
  return offer(libraries, state, loaded,
               [](UserContentLibrary& library, DataSourceState& s, const UserContentLoaded& r) {
                 return library.take_loaded(s, r);
               });
}

bool offer_user_content(const UserContentLibraries& libraries, DataSourceState& state,
                        const UserContentSaved& saved) {
  return offer(libraries, state, saved,
               [](UserContentLibrary& library, DataSourceState& s, const UserContentSaved& r) {
                 return library.take_saved(s, r);
               });
}

}  // namespace zk::data_source
