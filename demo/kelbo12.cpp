#include "demo/kelbo12.h"

#include <cstdint>
#include <new>
#include <string_view>

#include "console/writer.h"
#include "run/access_check.h"
#include "run/heap.h"

namespace {
// A cell of the list: its value, and the cell after it, or null at the last.
struct cell {
    std::int32_t value;
    cell* next;
};

using run::access_check;

// The value is left as the storage had it: the script always sets it before reading it.
cell* create_cell()
{
    cell* const created = ::new (run::heap_allocate(sizeof(cell))) cell;
    created->next = nullptr;
    return created;
}

void put_value(const cell& c)
{
    console::put(c.value, console::default_width, console::default_base);
}

}  // namespace

// Flattened: it runs once, and inlined whole it makes its writes with little but the checks between them.
[[gnu::flatten]] void kelbo12()
{
    using console::new_line;
    using console::put;
    using console::put_line;
    using namespace std::string_view_literals;

    cell* head = nullptr;
    cell* new_cell = nullptr;
    cell* current = nullptr;

    put("This program will create nodes in a linked list "sv);
    put("and explain when they are being connected and "sv);
    put("when they are being put in a different order."sv);
    new_line(1);

    head = create_cell();
    new_cell = create_cell();

    head->value = 14;
    head->next = nullptr;
    put("The 'head' cell has value: "sv);
    put_value(*head);
    new_line(1);

    if (head->next == nullptr) {
        put_line("The next cell is null."sv);
    } else {
        put_line("The next cell is not null."sv);
    }

    new_cell->value = 21;
    new_cell->next = nullptr;
    put("The new cell has value: "sv);
    put_value(*new_cell);
    new_line(1);

    put_line("Attaching the new cell to head."sv);
    head->next = new_cell;

    // Both walks are written out where they run, so that a failed check names
    // the walk it stands in. The first value goes out before any check.
    put_line("The list now looks like this:"sv);
    current = head;
    put_value(*current);
    while (access_check(current)->next != nullptr) {
        current = current->next;
        put_value(*access_check(current));
    }
    new_line(1);

    // The text goes out before the cell is made: a heap that refuses the cell
    // leaves the text as a begun line, which shutdown ends.
    put("Creating a new cell with value: "sv);
    new_cell = create_cell();
    new_cell->value = 35;
    put_value(*new_cell);
    new_line(1);

    put_line("Inserting new cell between other two cells."sv);
    new_cell->next = access_check(head)->next;
    head->next = new_cell;

    // No line end after this walk: its last field and the closing text share a line.
    put_line("The list now looks like this:"sv);
    current = head;
    put_value(*current);
    while (access_check(current)->next != nullptr) {
        current = current->next;
        put_value(*access_check(current));
    }

    put_line("Program ended normally."sv);
}
