// The user-content results through the result pump: each is offered to the team, bank, scheme and
// terrain libraries in that order and taken by the first that claims it; a result nobody claims
// leaves the status sentence and undoes the job's shared-state write, and a claimed one keeps it.
#include "zk/data_source/user_content.h"
#include "zk/data_source/data_status.h"

#include <gtest/gtest.h>

#include <memory>
#include <string>
#include <vector>

#include "zk/data_source/result_pump.h"

namespace zk::data_source {
namespace {

// The sentence the pump shows when no library returns true, for loads and saves alike.
constexpr std::string_view kUnclaimed = "Named user-content operation finished. Previous setup retained.";

// Claims the results whose content carries its name, and remembers every offer.
class NamedLibrary final : public UserContentLibrary {
 public:
  // The offers vector is shared by reference between the libraries of a test, so it records the
  // order across them. It must outlive them.
  NamedLibrary(std::string name, std::vector<std::string>& offers)
      : name_(std::move(name)), offers_(offers) {}
  // The offer is noted before the claim is decided, so libraries that decline appear in the record
  // as well.
  bool take_loaded(DataSourceState& state, const UserContentLoaded& loaded) override {
    offers_.push_back(name_ + " load");
    const auto content = loaded_user_content(loaded);
    if (content == nullptr || content->name != name_) return false;
    // Keeping the write is the claiming library's duty, and it comes after the name check so that
    // a library that declines leaves the write to be undone.
    if (content->write) content->write->keep();
    show_data_status(state, DataStatusLine::General, name_ + " library loaded.");
    return true;
  }
  bool take_saved(DataSourceState& state, const UserContentSaved& saved) override {
    offers_.push_back(name_ + " save");
    // The outcome carries no type of its own and the cast does not check it, so the tests must put
    // a UserContent in it. A null outcome stays null and is declined.
    const auto content = std::static_pointer_cast<const UserContent>(saved.outcome);
    if (content == nullptr || content->name != name_) return false;
    show_data_status(state, DataStatusLine::General, name_ + " library saved.");
    return true;
  }

 private:
  std::string name_;
  std::vector<std::string>& offers_;
};

class LibraryHandlers final : public ResultHandlers {
 public:
  // Holds pointers to the libraries, not copies, so those libraries must outlive the handlers.
  explicit LibraryHandlers(UserContentLibraries libraries) : libraries_(libraries) {}
  // The returned flag tells the pump whether somebody claimed the result; on false it shows the
  // unclaimed sentence.
  bool user_content_loaded(DataSourceState& state, const UserContentLoaded& loaded) override {
    return offer_user_content(libraries_, state, loaded);
  }
  bool user_content_saved(DataSourceState& state, const UserContentSaved& saved) override {
    return offer_user_content(libraries_, state, saved);
  }

 private:
  UserContentLibraries libraries_;
};

// A shared-state write that is undone unless kept.
class SlotWrite final : public ResultWrite {
 public:
  // The write takes effect at construction, setting the slot to 2, as a job would do before its
  // result is handled.
  explicit SlotWrite(int& slot) : slot_(slot) { slot_ = 2; }
  // Destruction is the undo: without keep the slot returns to 1. It therefore happens when the
  // last owner of the content lets go.
  ~SlotWrite() override {
    if (!kept_) slot_ = 1;
  }
  void keep() noexcept override { kept_ = true; }

 private:
  int& slot_;
  bool kept_ = false;
};

// The content owns the write and the message owns the content, so dropping the message undoes a
// write that nobody kept.
DataJobPoll loaded_poll(std::string name, std::shared_ptr<ResultWrite> write = nullptr) {
  return DataJobMessage{UserContentLoaded{std::make_shared<const UserContent>(
      UserContent{.name = std::move(name), .bytes = {1, 2, 3}, .write = std::move(write)})}};
}

TEST(UserContentResults, TheFirstLibraryInOrderThatClaimsItTakesIt) {
  struct Case {
    std::string content;
    std::vector<std::string> offers;
    std::string status;
  };
  // Each row lists the offers up to and including the claiming library. For "bank" that is team,
  // then bank, and the scheme and terrain libraries must not be asked.
  const Case cases[] = {
      {"team", {"team load"}, "team library loaded."},
      {"bank", {"team load", "bank load"}, "bank library loaded."},
      {"scheme", {"team load", "bank load", "scheme load"}, "scheme library loaded."},
      {"terrain", {"team load", "bank load", "scheme load", "terrain load"}, "terrain library loaded."},
      {"other", {"team load", "bank load", "scheme load", "terrain load"}, std::string(kUnclaimed)},
  };
  for (const Case& c : cases) {
    std::vector<std::string> offers;
    NamedLibrary team("team", offers), bank("bank", offers), scheme("scheme", offers),
        terrain("terrain", offers);
    LibraryHandlers handlers({&team, &bank, &scheme, &terrain});
    DataSourceState state;
    pump_data_operation_results(state, {}, loaded_poll(c.content), handlers);
    EXPECT_EQ(offers, c.offers) << c.content;
    EXPECT_EQ(state.status_line(), c.status) << c.content;
  }
}

TEST(UserContentResults, SavesFollowTheSameOrderAndAbsentLibrariesAreSkipped) {
  std::vector<std::string> offers;
  NamedLibrary scheme("scheme", offers), terrain("terrain", offers);
  // The first two places are null, so the offers must begin with scheme instead of failing on a
  // missing library.
  LibraryHandlers handlers({nullptr, nullptr, &scheme, &terrain});
  DataSourceState state;
  pump_data_operation_results(
      state, {},
      DataJobMessage{UserContentSaved{std::make_shared<const UserContent>(UserContent{.name = "terrain"})}},
      handlers);
  EXPECT_EQ(offers, (std::vector<std::string>{"scheme save", "terrain save"}));
  EXPECT_EQ(state.status_line(), "terrain library saved.");
  // With no library at all every result is unclaimed.
  LibraryHandlers none({});
  pump_data_operation_results(
      state, {},
      DataJobMessage{UserContentSaved{std::make_shared<const UserContent>(UserContent{.name = "team"})}},
      none);
  EXPECT_EQ(state.status_line(), kUnclaimed);
}

// The slot value tells the two endings apart: 2 when the write stands, 1 when it was undone.
TEST(UserContentResults, AClaimedWriteStandsAndAnUnclaimedOneIsUndone) {
  std::vector<std::string> offers;
  NamedLibrary terrain("terrain", offers);
  LibraryHandlers handlers({nullptr, nullptr, nullptr, &terrain});
  int slot = 1;
  DataSourceState state;
  // The poll is a temporary, gone by the end of this statement, so the value 2 checked next shows
  // that keep was called before the write was destroyed.
  pump_data_operation_results(state, {}, loaded_poll("terrain", std::make_shared<SlotWrite>(slot)), handlers);
  EXPECT_EQ(slot, 2);
  slot = 1;
  // Building the write sets the slot to 2 again. The terrain library declines "team", nobody keeps
  // the write, and its destructor puts back the 1.
  pump_data_operation_results(state, {}, loaded_poll("team", std::make_shared<SlotWrite>(slot)), handlers);
  EXPECT_EQ(slot, 1);
  EXPECT_EQ(state.status_line(), kUnclaimed);
}

// The lookup answers null for a load without an outcome, for a save and for a failure, so callers
// can test the pointer without first checking the kind of message.
TEST(UserContentResults, OnlyALoadOpensAsLoadedContent) {
  const DataJobMessage loaded =
      UserContentLoaded{.outcome = std::make_shared<const UserContent>(UserContent{"teams", {}, nullptr})};
  ASSERT_NE(loaded_user_content(loaded), nullptr);
  EXPECT_EQ(loaded_user_content(loaded)->name, "teams");
  EXPECT_EQ(loaded_user_content(DataJobMessage{UserContentLoaded{}}), nullptr);
  EXPECT_EQ(loaded_user_content(DataJobMessage{UserContentSaved{}}), nullptr);
  EXPECT_EQ(loaded_user_content(DataJobMessage{Failed{"no"}}), nullptr);
}

}  // namespace
}  // namespace zk::data_source
