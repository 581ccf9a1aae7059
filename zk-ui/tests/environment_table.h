// A fake environment for the font search tests: a variable's value is looked up in a table.
#pragma once

#include <map>
#include <optional>
#include <string>

namespace zk::ui::test_support {

inline std::optional<std::string> lookup_in(const std::map<std::string, std::string>& env, const char* name) {
  const auto it = env.find(name);
  if (it == env.end()) return std::nullopt;
  return it->second;
}

}  // namespace zk::ui::test_support
