#include <array>

#include "console/writer.h"
#include "run/shut_down.h"

// Writes through the console writer to standard error alone, with the platform
// streams of the build it belongs to, and leaves a line begun there for shutdown
// to end. The program proper never writes to standard error this way, so it
// cannot show where those bytes go; the process tests run this instead.
int main(int /*argument_count*/, char** /*arguments*/)
{
    static std::array<char, 600> long_text;
    for (std::size_t i = 0; i < long_text.size(); ++i) {
        long_text[i] = static_cast<char>('a' + (i % 26));
    }
    console::open_standard_files();
    console::text_file& err = console::standard_err;
    console::put(err, "text ");
    console::put(err, 42, 5, 10);
    console::put_line(err, " and a line");
    console::new_line(err, 2);
    console::put_line(err, {long_text.data(), long_text.size()});
    console::put(err, "begun");
    run::shut_down();
    return 0;
}
