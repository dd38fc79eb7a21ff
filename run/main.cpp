#include <cstdint>

#include "console/writer.h"
#include "demo/kelbo12.h"
#include "run/shut_down.h"

namespace run {

namespace {

std::int32_t exit_status = 0;

void start_up()
{
    console::open_standard_files();
}

}  // namespace

}  // namespace run

// The command line and the environment are handed over by the platform and never read.
int main(int /*argc*/, char** /*argv*/, char** /*envp*/)
{
    run::start_up();
    kelbo12();
    run::shut_down();
    return run::exit_status;
}
