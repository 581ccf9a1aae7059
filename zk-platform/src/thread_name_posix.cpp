// The thread's name and stack through pthreads.
#include <pthread.h>

#include <array>

#include "thread_name.h"

namespace zk::platform {

void name_this_thread(const std::string& name) noexcept {
  static_cast<void>(pthread_setname_np(pthread_self(), name.c_str()));
}

std::string this_thread_name() {
  std::array<char, 64> name{};
  if (pthread_getname_np(pthread_self(), name.data(), name.size()) != 0) return {};
  return name.data();
}

std::size_t this_thread_stack_bytes() noexcept {
  std::size_t bytes = 0;
  pthread_attr_t attributes;
  if (pthread_getattr_np(pthread_self(), &attributes) == 0) {
    static_cast<void>(pthread_attr_getstacksize(&attributes, &bytes));
    pthread_attr_destroy(&attributes);
  }
  return bytes;
}

}  // namespace zk::platform
