#pragma once

#include <optional>
#include <string>
#include <vector>

// Runs a program as a child process with its standard files and limits set up
// as a test asks, and gives back what it wrote and how it ended.
namespace process {

enum class input { null_device, closed };
// write_sealed: a memory file sealed against writing, which the system refuses with EPERM.
enum class output { captured, full_device, closed, reader_gone, write_sealed, terminal };
enum class error_output { captured, full_device, with_output, reader_gone, terminal };

struct setup {
    std::vector<std::string> arguments;
    std::optional<std::vector<std::string>> environment;  // replaces the inherited one when set
    std::vector<std::string> extra_environment;           // added, replacing entries of the same name
    input standard_input = input::null_device;
    output standard_output = output::captured;
    error_output standard_error = error_output::captured;
    std::optional<unsigned long> output_file_size_limit;  // bytes; SIGXFSZ is ignored with it
    bool ignore_broken_pipe_signal = false;
};

// A terminal is a pseudo-terminal that the run opens and makes the program's
// controlling terminal, with its standard input on it too; what reaches the
// terminal is read until the last holder of its other side has closed it.
// It is wide enough for the transcript's longest line.
constexpr unsigned short terminal_rows = 24;
constexpr unsigned short terminal_columns = 160;

struct outcome {
    std::string out;
    std::string err;
    std::string terminal;            // the bytes read from the terminal, when there is one
    std::optional<int> exit_status;  // set when the process exited
    std::optional<int> signal;       // set when a signal ended it
};

// The command that runs: an optional launcher, then the program, then the arguments.
struct command {
    std::string launcher;
    std::string program;
};

outcome run(const command& what, const setup& how);

std::string read_file(const std::string& path);

}  // namespace process
