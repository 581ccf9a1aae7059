// POSIX threads for the detached workers: the stack size goes through the creation attributes, the
// name is set by the new thread itself before its body runs, so that a crash report written from
// the body already sees it.
#include "zk/platform/thread.h"

#include <pthread.h>

#include <cstring>
#include <memory>
#include <utility>

namespace zk::platform {
namespace {

struct ThreadStart {
  std::string name;
  std::function<void()> body;
};

void* run_thread(void* raw) {
  const std::unique_ptr<ThreadStart> start(static_cast<ThreadStart*>(raw));
  static_cast<void>(pthread_setname_np(pthread_self(), start->name.c_str()));
  try {
    start->body();
  } catch (...) {
    // The body reports its own failures through its result; an escaped exception must not take the
    // whole program with it, so it ends only this thread.
  }
  return nullptr;
}

}  // namespace

std::string system_thread_name(std::string_view name) {
  if (name.size() <= kSystemThreadNameBytes) return std::string(name);
  std::size_t end = kSystemThreadNameBytes;
  while (end > 0 && (static_cast<unsigned char>(name[end]) & 0xC0U) == 0x80U) --end;
  return std::string(name.substr(0, end));
}

std::expected<void, std::string> start_detached_thread(std::string_view name, std::function<void()> body,
                                                       std::size_t stack_bytes) {
  auto start = std::make_unique<ThreadStart>(ThreadStart{system_thread_name(name), std::move(body)});
  pthread_attr_t attributes;
  if (const int error = pthread_attr_init(&attributes); error != 0)
    return std::unexpected(std::strerror(error));
  int error = pthread_attr_setstacksize(&attributes, stack_bytes);
  if (error == 0) error = pthread_attr_setdetachstate(&attributes, PTHREAD_CREATE_DETACHED);
  pthread_t thread{};
  if (error == 0) error = pthread_create(&thread, &attributes, &run_thread, start.get());
  static_cast<void>(pthread_attr_destroy(&attributes));
  if (error != 0) return std::unexpected(std::string(std::strerror(error)));
  // The new thread owns the start record from here on.
  static_cast<void>(start.release());
  return {};
}

}  // namespace zk::platform
