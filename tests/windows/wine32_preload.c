/*
 * Preloaded into 32-bit Wine when it runs under QEMU's user-mode emulator
 * (wine32_emulated.sh), on kernels that refuse 32-bit programs.
 *
 * Why it exists: Debian's Wine has no preloader, so at start-up Wine reserves
 * its address areas itself with mmap and MAP_FIXED_NOREPLACE. QEMU's user mode
 * takes that flag as a hint and maps elsewhere when the range is taken; Wine
 * then halves its ranges some 65,000 times, for most of a minute, and still
 * fails on the shared user data page. This library does the preloader's work
 * instead: before Wine starts, it reserves the free parts of the preloader's
 * areas and names them in wine_main_preload_info, which Wine takes as given.
 * Wine's loader defines that pointer itself, and comes first in the lookup:
 * the library's own definition is the same symbol, so the constructor's
 * store reaches the loader's copy, and this one only where the loader has none.
 *
 * Wine starts each new process by executing its 32-bit loader again, which
 * the kernel refuses here; so the library's execv hands what the kernel
 * refuses to the emulator that KELBO12_QEMU_I386 names, with the same
 * environment, and the child starts as its parent did. Wine's own use needs
 * this for 32-bit programs that start 32-bit programs, as GoogleTest's death
 * tests do.
 *
 * It is freestanding: no 32-bit C library is needed to build it, as its few
 * system calls go to the kernel through int $0x80; only the environment and
 * errno are the C library's. Built for x86-64 it does nothing: Wine's 64-bit
 * helpers inherit LD_PRELOAD and load that twin instead of complaining about
 * the wrong ELF class.
 */

struct preload_area {
    void* addr;
    unsigned long size;
};

__attribute__((visibility("default"))) struct preload_area* wine_main_preload_info;

#if defined(__i386__)

/* Every reserved piece, ended by an empty one. */
static struct preload_area reserved[64];

enum {
    sys_read = 3,
    sys_open = 5,
    sys_close = 6,
    sys_execve = 11,
    sys_munmap = 91,
    sys_mmap2 = 192,
    prot_none = 0,
    map_private = 0x02,
    map_anonymous = 0x20,
    map_noreserve = 0x4000,
    map_fixed_noreplace = 0x100000,
    enoexec = 8
};

static long system_call(long number, long a, long b, long c)
{
    long result;
    __asm__ volatile("int $0x80" : "=a"(result) : "a"(number), "b"(a), "c"(b), "d"(c) : "memory");
    return result;
}

/* mmap2's sixth argument, the page offset, goes in ebp, which is saved around the call. */
static long map_none(unsigned long addr, unsigned long size)
{
    long result;
    __asm__ volatile("push %%ebp\n\txor %%ebp, %%ebp\n\tint $0x80\n\tpop %%ebp"
                     : "=a"(result)
                     : "a"(sys_mmap2), "b"(addr), "c"(size), "d"(prot_none),
                       "S"(map_private | map_anonymous | map_noreserve | map_fixed_noreplace), "D"(-1)
                     : "memory");
    return result;
}

/* The areas that Wine's preloader reserves for a 32-bit process, as [start, end). */
static const unsigned long wanted[][2] = {
    {0x00010000UL, 0x00110000UL},
    {0x00110000UL, 0x68000000UL},
    {0x7f000000UL, 0xffff0000UL},
};

/* Holds the mappings that the process has when it starts. */
static char maps[65536];
static unsigned long maps_size;
static unsigned int reserved_count;

static int hex_digit(char c)
{
    if (c >= '0' && c <= '9') {
        return c - '0';
    }
    if (c >= 'a' && c <= 'f') {
        return c - 'a' + 10;
    }
    return -1;
}

static unsigned long read_hex(unsigned long* at)
{
    unsigned long value = 0;
    int digit;
    while (*at < maps_size && (digit = hex_digit(maps[*at])) >= 0) {
        value = value * 16 + (unsigned long)digit;
        ++*at;
    }
    return value;
}

static void reserve(unsigned long start, unsigned long end)
{
    if (start >= end || reserved_count + 1 >= sizeof reserved / sizeof reserved[0]) {
        return;
    }
    const long got = map_none(start, end - start);
    if ((unsigned long)got == start) {
        reserved[reserved_count].addr = (void*)start;
        reserved[reserved_count].size = end - start;
        ++reserved_count;
    } else if ((unsigned long)got < 0xfffff000UL) {
        /* Placed elsewhere: the range was not free after all. */
        system_call(sys_munmap, got, (long)(end - start), 0);
    }
}

/* Reserves the parts of [start, end) that no mapping listed in maps covers; the list is in address order. */
static void reserve_free_parts(unsigned long start, unsigned long end)
{
    unsigned long at = 0;
    while (at < maps_size && start < end) {
        const unsigned long used_start = read_hex(&at);
        ++at;
        const unsigned long used_end = read_hex(&at);
        while (at < maps_size && maps[at++] != '\n') {
        }
        if (used_end <= start || used_start >= end) {
            continue;
        }
        reserve(start, used_start);
        start = used_end;
    }
    reserve(start, end);
}

__attribute__((constructor)) static void reserve_wine_areas(void)
{
    const long file = system_call(sys_open, (long)"/proc/self/maps", 0, 0);
    if (file < 0) {
        return;
    }
    for (;;) {
        const long got = system_call(sys_read, file, (long)(maps + maps_size), (long)(sizeof maps - maps_size));
        if (got <= 0) {
            break;
        }
        maps_size += (unsigned long)got;
    }
    system_call(sys_close, file, 0, 0);
    for (unsigned int i = 0; i < sizeof wanted / sizeof wanted[0]; ++i) {
        reserve_free_parts(wanted[i][0], wanted[i][1]);
    }
    if (reserved_count > 0) {
        wine_main_preload_info = reserved;
    }
}

extern char** environ;
extern int* __errno_location(void) __attribute__((weak));

static const char* environment_value(const char* name)
{
    for (char** entry = environ; entry != 0 && *entry != 0; ++entry) {
        const char* at = *entry;
        const char* wanted_name = name;
        while (*wanted_name != '\0' && *at == *wanted_name) {
            ++at;
            ++wanted_name;
        }
        if (*wanted_name == '\0' && *at == '=') {
            return at + 1;
        }
    }
    return 0;
}

/* A program that the kernel refuses with ENOEXEC, a 32-bit one, runs under
 * the emulator instead: qemu -0 ARGV0 PATH ARGUMENTS... */
__attribute__((visibility("default"))) int execv(const char* path, char* const argv[])
{
    long result = system_call(sys_execve, (long)path, (long)argv, (long)environ);
    const char* qemu = environment_value("KELBO12_QEMU_I386");
    if (result == -enoexec && qemu != 0 && argv[0] != 0) {
        unsigned int count = 0;
        while (argv[count] != 0) {
            ++count;
        }
        const char* words[count + 4];
        words[0] = qemu;
        words[1] = "-0";
        words[2] = argv[0];
        words[3] = path;
        for (unsigned int i = 1; i <= count; ++i) {
            words[i + 3] = argv[i];
        }
        result = system_call(sys_execve, (long)qemu, (long)words, (long)environ);
    }
    if (__errno_location != 0) {
        *__errno_location() = (int)-result;
    }
    return -1;
}

#endif
