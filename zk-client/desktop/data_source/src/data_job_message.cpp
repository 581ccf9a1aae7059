// Opening the answers of the data jobs whose outcome travels boxed.
#include "zk/data_source/data_job_message.h"

namespace zk::data_source {

std::shared_ptr<const UserContent> loaded_user_content(const UserContentLoaded& loaded) {
  return std::static_pointer_cast<const UserContent>(loaded.outcome);
}

std::shared_ptr<const UserContent> loaded_user_content(const DataJobMessage& message) {
  const auto* loaded = std::get_if<UserContentLoaded>(&message);
  return loaded == nullptr ? nullptr : loaded_user_content(*loaded);
}

}  // namespace zk::data_source
