// The profile store as the desktop's store behaves: the content file is the name joined to the
// folder, within the asked byte limit.
#pragma once

#include <string>
#include <string_view>

#include "zk/setup_memory/setup_profile.h"

namespace zk::frontend_languages {

class JoiningProfiles final : public setup_memory::ProfileStore {
 public:
  std::expected<setup_memory::ProfileContentFile, std::string> profile_content_file(
      const std::string& folder, std::string_view name, std::uint64_t byte_limit) override {
    return setup_memory::ProfileContentFile{folder + "/" + std::string(name), std::nullopt, byte_limit};
  }
};

}  // namespace zk::frontend_languages
