// The POSIX error number nearest to a Windows system error code (GetLastError), shared by the
// Windows forms that report POSIX numbers; codes without a near number give EIO.
#pragma once

#include <cstdint>

namespace zk::platform {

[[nodiscard]] int errno_from_win32(std::uint32_t code) noexcept;

}  // namespace zk::platform
