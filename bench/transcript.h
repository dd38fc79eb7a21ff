/* kelbo12's transcript as the benchmark's reference programs write it: the same
   bytes, cut into the same 25 writes as kelbo12 makes. */
#ifndef KELBO12_BENCH_TRANSCRIPT_H
#define KELBO12_BENCH_TRANSCRIPT_H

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

#endif
