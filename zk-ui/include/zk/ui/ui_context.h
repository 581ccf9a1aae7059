// The handle of the UI context: the shared state of the immediate-mode UI. Every clone refers to
// the same context; its parts sit behind separate locks inside.
#pragma once

#include <memory>

namespace zk::ui {

struct ContextState;

class UiContext {
 public:
  // A new context: no textures, empty input, no focus, empty memory and frame state, two passes
  // allowed per frame and accessibility off.
  UiContext();
  explicit UiContext(std::shared_ptr<ContextState> state) : state_(std::move(state)) {}

  [[nodiscard]] ContextState& state() const { return *state_; }
  [[nodiscard]] const std::shared_ptr<ContextState>& shared() const { return state_; }
  friend bool operator==(const UiContext& a, const UiContext& b) { return a.state_ == b.state_; }

 private:
  std::shared_ptr<ContextState> state_;
};

}  // namespace zk::ui
