/* bench/baseline.c with kelbo12's three cells: each from malloc, as kelbo12's
   come from the C library's malloc, given a value and linked in, with the
   writes where kelbo12 makes them. This is the C floor for a program that
   keeps a list on the heap. */
#include <stdlib.h>
#include <unistd.h>

#include "transcript.h"

struct cell {
    int value;
    struct cell *next;
};

static struct cell *create_cell(int value)
{
    struct cell *const created = malloc(sizeof *created);
    if (created == NULL) {
        _exit(1);
    }
    created->value = value;
    created->next = NULL;
    return created;
}

/* Makes writes first to last - 1 of the 25. */
static int put_writes(const char **next, size_t first, size_t last)
{
    for (size_t i = first; i < last; ++i) {
        if (write(STDOUT_FILENO, *next, write_sizes[i]) != write_sizes[i]) {
            return 0;
        }
        *next += write_sizes[i];
    }
    return 1;
}

int main(void)
{
    const char *next = transcript;
    if (!put_writes(&next, 0, 4)) {
        return 1;
    }
    struct cell *const head = create_cell(14);
    head->next = create_cell(21);
    if (!put_writes(&next, 4, 17)) {
        return 1;
    }
    struct cell *const middle = create_cell(35);
    middle->next = head->next;
    head->next = middle;
    return put_writes(&next, 17, sizeof write_sizes) ? 0 : 1;
}
