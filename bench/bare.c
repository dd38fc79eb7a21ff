/* The physical limit: kelbo12's 25 writes as bare system calls and exit_group,
   with no C library at all (x86-64 Linux; built with -nostdlib -static). */

static const char transcript[] =
    "This program will create nodes in a linked list and explain when they are being connected and "
    "when they are being put in a different order.\n"
    "The 'head' cell has value:          14\n"
    "The next cell is null.\n"
    "The new cell has value:          21\n"
    "Attaching the new cell to head.\n"
    "The list now looks like this:\n"
    "         14         21\n"
    "Creating a new cell with value:          35\n"
    "Inserting new cell between other two cells.\n"
    "The list now looks like this:\n"
    "         14         35         21Program ended normally.\n";

static const unsigned char write_sizes[] = {48, 46, 45, 1,  27, 11, 1,  23, 24, 11, 1,  32, 30,
                                            11, 11, 1,  32, 11, 1,  44, 30, 11, 11, 11, 24};

enum { sys_write = 1, sys_exit_group = 231 };

static long system_call3(long number, long a, long b, long c)
{
    long result;
    __asm__ volatile("syscall"
                     : "=a"(result)
                     : "a"(number), "D"(a), "S"(b), "d"(c)
                     : "rcx", "r11", "memory");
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
