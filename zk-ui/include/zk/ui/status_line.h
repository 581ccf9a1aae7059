// A status line as a page or panel holds it for one frame: the text its owner keeps, and the
// owner's operation that replaces it. The page reads the text and says what its request did through
// `show`; it never holds a writable reference to the owner's field.
#pragma once

#include <functional>
#include <string>

namespace zk::ui {

class StatusLine {
 public:
  // The owner's line: `text` stays the owner's, and `show` is the owner's operation on it.
  StatusLine(const std::string& text, std::function<void(std::string)> show);
  // A line that the caller keeps in a string of its own, replaced in place.
  StatusLine(std::string& line);  // NOLINT(google-explicit-constructor)
  StatusLine(const StatusLine&) = default;
  // A line never changes which text it stands for: assigning a string to it would only point it at
  // that string, so it is no assignable value.
  StatusLine& operator=(const StatusLine&) = delete;

  [[nodiscard]] const std::string& text() const { return *text_; }
  // Replaces the line with `sentence`; an empty sentence clears it.
  void show(std::string sentence) const;

 private:
  const std::string* text_;
  std::function<void(std::string)> show_;
};

}  // namespace zk::ui
