// A value kept on the heap with value semantics: copies copy the value, comparisons compare it. An
// error type with a large, rarely filled payload is returned as Boxed<E>, so that the std::expected
// of every successful step stays the size of its value plus a pointer.
#pragma once

#include <memory>
#include <utility>

namespace zk::base {

template <class T>
class Boxed {
 public:
  // Implicit, so that `return std::unexpected(error)` of an unboxed error still works.
  Boxed(T value) : value_(std::make_unique<T>(std::move(value))) {}  // NOLINT(google-explicit-constructor)
  Boxed(const Boxed& other) : value_(std::make_unique<T>(*other.value_)) {}
  Boxed(Boxed&&) noexcept = default;
  Boxed& operator=(const Boxed& other) {
    if (this != &other) value_ = std::make_unique<T>(*other.value_);
    return *this;
  }
  Boxed& operator=(Boxed&&) noexcept = default;
  ~Boxed() = default;

  // A moved-from box is empty; only assignment and destruction may follow.
  [[nodiscard]] const T& operator*() const& noexcept { return *value_; }
  [[nodiscard]] T& operator*() & noexcept { return *value_; }
  [[nodiscard]] T operator*() && { return std::move(*value_); }
  [[nodiscard]] const T* operator->() const noexcept { return value_.get(); }
  [[nodiscard]] T* operator->() noexcept { return value_.get(); }
  // Lets a box stand where the value is compared or passed by reference.
  operator const T&() const noexcept { return *value_; }  // NOLINT(google-explicit-constructor)

  friend bool operator==(const Boxed& a, const Boxed& b) { return *a.value_ == *b.value_; }
  friend bool operator==(const Boxed& a, const T& b) { return *a.value_ == b; }

 private:
  std::unique_ptr<T> value_;
};

}  // namespace zk::base
