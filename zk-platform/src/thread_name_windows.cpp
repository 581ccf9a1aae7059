// The thread's name through SetThreadDescription and GetThreadDescription, which kernel32 has from
// Windows 10 version 1607 on: they are looked up at run time, and an older system leaves the thread
// unnamed. The stack is the range the system reserved for the thread.
#include <windows.h>

#include <string>

#include "thread_name.h"

namespace zk::platform {
namespace {

using SetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PCWSTR);
using GetThreadDescriptionFunction = HRESULT(WINAPI*)(HANDLE, PWSTR*);

template <typename Function>
Function kernel32_function(const char* name) noexcept {
  const HMODULE kernel32 = GetModuleHandleW(L"kernel32.dll");
  if (kernel32 == nullptr) return Function{};
  return reinterpret_cast<Function>(reinterpret_cast<void*>(GetProcAddress(kernel32, name)));
}

SetThreadDescriptionFunction set_thread_description() noexcept {
  static const auto function = kernel32_function<SetThreadDescriptionFunction>("SetThreadDescription");
  return function;
}

GetThreadDescriptionFunction get_thread_description() noexcept {
  static const auto function = kernel32_function<GetThreadDescriptionFunction>("GetThreadDescription");
  return function;
}

}  // namespace

void name_this_thread(const std::string& name) noexcept {
  const SetThreadDescriptionFunction function = set_thread_description();
  if (function == nullptr || name.empty()) return;
  // The name is UTF-8, already cut on a character boundary.
  const int units = MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), nullptr, 0);
  if (units <= 0) return;
  std::wstring wide(static_cast<std::size_t>(units), L'\0');
  if (MultiByteToWideChar(CP_UTF8, 0, name.data(), static_cast<int>(name.size()), wide.data(), units) !=
      units)
    return;
  static_cast<void>(function(GetCurrentThread(), wide.c_str()));
}

}  // namespace zk::platform

namespace zk::platform {

std::string this_thread_name() {
  const GetThreadDescriptionFunction function = get_thread_description();
  if (function == nullptr) return {};
  PWSTR wide = nullptr;
  if (FAILED(function(GetCurrentThread(), &wide)) || wide == nullptr) return {};
  const int bytes = WideCharToMultiByte(CP_UTF8, 0, wide, -1, nullptr, 0, nullptr, nullptr);
  std::string name;
  if (bytes > 1) {
    name.assign(static_cast<std::size_t>(bytes), '\0');
    if (WideCharToMultiByte(CP_UTF8, 0, wide, -1, name.data(), bytes, nullptr, nullptr) == bytes) {
      name.resize(static_cast<std::size_t>(bytes - 1));
    } else {
      name.clear();
    }
  }
  LocalFree(wide);
  return name;
}

std::size_t this_thread_stack_bytes() noexcept {
  ULONG_PTR low = 0;
  ULONG_PTR high = 0;
  GetCurrentThreadStackLimits(&low, &high);
  return static_cast<std::size_t>(high - low);
}

}  // namespace zk::platform
