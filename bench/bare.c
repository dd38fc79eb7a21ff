/* The physical limit: kelbo12's 25 writes as bare system calls and exit_group,
   with no C library at all (x86-64 Linux; built with -nostdlib -static). */

#include "transcript.h"

enum { sys_write = 1, sys_exit_group = 231 };

static long system_call3(long number, long a, long b, long c)
{
    long result;
    __asm__ volatile("syscall" : "=a"(result) : "a"(number), "D"(a), "S"(b), "d"(c) : "rcx", "r11", "memory");
    return result;
}

_Noreturn void _start(void);

_Noreturn void _start(void)
{
    const char *next = transcript;
    int status = 0;
    for (unsigned i = 0; i < sizeof write_sizes; ++i) {
        if (system_call3(sys_write, 1, (long)next, write_sizes[i]) != write_sizes[i]) {
            status = 1;
            break;
        }
        next += write_sizes[i];
    }
    for (;;) {
        system_call3(sys_exit_group, status, 0, 0);
    }
}
