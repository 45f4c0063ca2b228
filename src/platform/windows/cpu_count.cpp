/*
 * Lowers the hardware thread count, at least 1, to the processors the process may run on: 16
 * threads with affinity mask 0x0F give 4.
 */
#include "platform/cpu_count.h"

#include <windows.h>

#include <algorithm>
#include <bit>
#include <thread>

namespace parvelox::platform {

unsigned UsableCpuCount() {
  unsigned count = std::max(1U, std::thread::hardware_concurrency());
  DWORD_PTR process = 0;
  DWORD_PTR system = 0;
  if (::GetProcessAffinityMask(::GetCurrentProcess(), &process, &system) && process != 0)
    count = std::min(count, static_cast<unsigned>(std::popcount(process)));
  return count;
}

}  // namespace parvelox::platform
