/* The least program that makes kelbo12's writes: the same bytes in the same
   25 write calls, straight from a constant, with nothing else to do. */
#include <unistd.h>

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
