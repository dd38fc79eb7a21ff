/* How long one cpuid instruction takes on this machine, against as many
   register moves: under a hypervisor cpuid leaves the guest and comes back. */
#define _POSIX_C_SOURCE 199309L
#include <stdio.h>
#include <time.h>

static double seconds(void)
{
    struct timespec t;
    clock_gettime(CLOCK_MONOTONIC, &t);
    return (double)t.tv_sec + (double)t.tv_nsec / 1e9;
}

int main(void)
{
    enum { count = 20000 };
    unsigned a, b, c, d;
    double start = seconds();
    for (unsigned i = 0; i < count; ++i) {
        __asm__ volatile("cpuid" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "a"(i & 7u), "c"(0));
    }
    const double with_cpuid = seconds() - start;
    start = seconds();
    for (unsigned i = 0; i < count; ++i) {
        __asm__ volatile("mov %4, %0" : "=a"(a), "=b"(b), "=c"(c), "=d"(d) : "r"(i & 7u));
    }
    const double without = seconds() - start;
    printf("%.3f\n", (with_cpuid - without) / count * 1e6);
    return 0;
}
