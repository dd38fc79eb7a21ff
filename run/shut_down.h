#pragma once

namespace run {

// Closes the console writer's files once per process, on the normal road and the failure road alike.
void shut_down();

}  // namespace run
