// The bounded undo and redo histories that both scheme documents keep: whole earlier images, at most
// 128 of each, the oldest dropped first.
#pragma once

#include <cstddef>
#include <deque>
#include <utility>

namespace zk::formats {

inline constexpr std::size_t kSchemeHistoryLimit = 128;

// Appends `image` and drops the oldest entries while more than 128 are held.
template <typename Image>
void push_bounded_history(std::deque<Image>& history, Image image) {
  history.push_back(std::move(image));
  while (history.size() > kSchemeHistoryLimit) history.pop_front();
}

}  // namespace zk::formats
