#include <gtest/gtest.h>

#include <ostream>
#include <string>

#include "tests/process/expected.h"
#include "tests/process/process_runner.h"
#include "tests/process/vterm_screen.h"
#include "tests/support/source_lines.h"

// The program run as a person runs it, from a terminal.

namespace {

// Each 10 as the terminal's line discipline passes it on, after a 13.
std::string as_the_terminal_sends(const std::string& bytes)
{
    std::string sent;
    for (const char c : bytes) {
        if (c == '\n') {
            sent += '\r';
        }
        sent += c;
    }
    return sent;
}

struct terminal_case {
    std::string name;
    process::output standard_output;
    std::string (*shown)();  // what a person reads on the terminal
    int exit_status;
};

void PrintTo(const terminal_case& c, std::ostream* os)
{
    *os << c.name;
}

std::string transcript()
{
    return expected::transcript();
}

std::string device_error_report()
{
    return expected::report("QOR.IO_EXCEPTIONS.DEVICE_ERROR",
                            source_lines::writer_at(source_lines::put_text_refusal()));
}

class on_a_terminal : public testing::TestWithParam<terminal_case> {};

// Where a console host stands between the program and the terminal
// (KELBO12_CONSOLE_HOST=1, as Wine's does), the bytes are its rendering of the
// console, which must carry its control sequences: otherwise the program's
// bytes did not take the console's road. Elsewhere they are the program's
// own, as the line discipline passes them on.
TEST_P(on_a_terminal, shows_what_the_program_writes_there)
{
    const terminal_case& c = GetParam();
    process::setup s;
    s.standard_output = c.standard_output;
    s.standard_error = process::error_output::terminal;
    const process::outcome run = process::run(expected::program(), s);

    EXPECT_EQ(vterm_screen::shown(run.terminal, process::terminal_rows, process::terminal_columns), c.shown());
    if (expected::console_host()) {
        EXPECT_NE(run.terminal.find("\x1b["), std::string::npos)
            << "no console host's control sequence reached the terminal:\n"
            << testing::PrintToString(run.terminal);
    } else {
        EXPECT_EQ(run.terminal, as_the_terminal_sends(expected::with_line_ends(c.shown())));
    }
    EXPECT_EQ(run.out, "");
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, c.exit_status);
    EXPECT_FALSE(run.signal.has_value());
}

INSTANTIATE_TEST_SUITE_P(terminal, on_a_terminal,
                         testing::Values(terminal_case{"standard_output_and_error", process::output::terminal,
                                                       transcript, 0},
                                         terminal_case{"standard_error_with_standard_output_on_a_full_device",
                                                       process::output::full_device, device_error_report, 1}),
                         [](const testing::TestParamInfo<terminal_case>& p) { return p.param.name; });

}  // namespace
