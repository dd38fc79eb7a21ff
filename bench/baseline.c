/* The least program that makes kelbo12's writes: the same bytes in the same
   25 write calls, straight from a constant, with nothing else to do. */
#include <unistd.h>

#include "transcript.h"

int main(void)
{
    const char *next = transcript;
    for (size_t i = 0; i < sizeof write_sizes; ++i) {
        if (write(STDOUT_FILENO, next, write_sizes[i]) != write_sizes[i]) {
            return 1;
        }
        next += write_sizes[i];
    }
    return 0;
}
