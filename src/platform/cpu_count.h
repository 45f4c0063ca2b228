#pragma once

namespace parvelox::platform {

// How many CPUs this process may run on, at least 1: fewer than the machine has when the run is
// restricted to some of them (taskset, a container's CPU set).
unsigned UsableCpuCount();

}  // namespace parvelox::platform
