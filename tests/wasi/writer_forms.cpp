// The writer's forms that the script does not use, built as the page's module
// is, so that the step view's fold is tested on what the module reports for
// them: an empty put, put_line of 512 and of 513 characters, and new_line(3).
// With KELBO12_FORMS=cut it makes a report too long for a record; with
// KELBO12_FORMS=cells it asks the heap for one cell more than the module can
// tell apart.
#include <array>
#include <cstdlib>
#include <string_view>

#include "console/writer.h"
#include "run/heap.h"
#include "run/shut_down.h"
#include "run/steps.h"

namespace {

void writer_forms()
{
    std::array<char, 513> letters{};
    letters.fill('x');
    console::put(std::string_view{});
    console::put_line(std::string_view{letters.data(), 512});
    console::put_line(std::string_view{letters.data(), 513});
    console::new_line(3);
}

void long_report()
{
    std::array<char, 300> name{};
    name.fill('f');
    name.back() = '\0';
    steps::call(name.data());
}

void cells()
{
    for (int i = 0; i != 17; ++i) {
        (void)run::heap_allocate(8);
    }
}

}  // namespace

int main(int /*argument_count*/, char** /*arguments*/)
{
    console::open_standard_files();
    const char* const chosen = std::getenv("KELBO12_FORMS");
    const std::string_view form = chosen == nullptr ? "" : chosen;
    if (form == "cut") {
        long_report();
    } else if (form == "cells") {
        cells();
    } else {
        writer_forms();
    }
    run::shut_down();
    return 0;
}
