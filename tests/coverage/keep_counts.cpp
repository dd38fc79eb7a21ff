#include <sys/resource.h>

#include <cstdlib>

// Linked into the coverage tree's programs alone. They write their counts as
// they exit, after the program's own last write: the file-size limit that a
// process test sets on the program's output would cut those files too, and a
// cut count file spoils every later run's. The limit has done its work by
// then, so it is lifted as far as the test allows (its hard limit).

namespace {

void lift_file_size_limit()
{
    rlimit limit{};
    if (getrlimit(RLIMIT_FSIZE, &limit) == 0 && limit.rlim_cur != limit.rlim_max) {
        limit.rlim_cur = limit.rlim_max;
        (void)setrlimit(RLIMIT_FSIZE, &limit);
    }
}

// An exit handler: exit runs those before the coverage runtime's own step, which writes the counts.
[[maybe_unused]] const int registered = std::atexit(lift_file_size_limit);

}  // namespace
