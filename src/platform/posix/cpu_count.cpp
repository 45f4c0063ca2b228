/*
 * Takes the smaller of the hardware thread count and the number of processors in the caller's
 * affinity mask.
 */
#include "platform/cpu_count.h"

#include <sched.h>

#include <algorithm>
#include <thread>

namespace parvelox::platform {

unsigned UsableCpuCount() {
  // hardware_concurrency() may return 0 when the count is unknown.
  unsigned count = std::max(1U, std::thread::hardware_concurrency());
  cpu_set_t allowed;
  CPU_ZERO(&allowed);
  if (::sched_getaffinity(0, sizeof allowed, &allowed) == 0)
    count = std::min(count, static_cast<unsigned>(std::max(1, CPU_COUNT(&allowed))));
  return count;
}

}  // namespace parvelox::platform
