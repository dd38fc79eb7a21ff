#include "tests/process/process_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <optional>
#include <stdexcept>
#include <string_view>

#include "tests/process/wine_words.h"

namespace process {

namespace {

constexpr std::size_t error_output_cut_off = std::size_t{1} << 20;
// A program that never ends (a writer retrying a refusal forever, say) is
// killed, so its test fails instead of holding up the whole run. Emulated
// 32-bit Wine on a loaded machine takes a few seconds; this leaves it plenty.
constexpr std::chrono::seconds time_limit{60};

std::string temporary_file_template()
{
    const char* folder = std::getenv("TMPDIR");
    return std::string(folder != nullptr ? folder : "/tmp") + "/kelbo12-test-XXXXXX";
}

struct temporary_file {
    std::string path;
    int descriptor;

    temporary_file() : path(temporary_file_template()), descriptor(mkstemp(path.data()))
    {
        if (descriptor < 0) {
            throw std::runtime_error("mkstemp failed");
        }
    }
    ~temporary_file()
    {
        close(descriptor);
        unlink(path.c_str());
    }
    temporary_file(const temporary_file&) = delete;
    temporary_file& operator=(const temporary_file&) = delete;
    temporary_file(temporary_file&&) = delete;
    temporary_file& operator=(temporary_file&&) = delete;
};

void move_to(int from, int to)
{
    if (from != to) {
        dup2(from, to);
        close(from);
    }
}

int open_or_die(const char* path, int flags)
{
    const int descriptor = open(path, flags);
    if (descriptor < 0) {
        _exit(126);
    }
    return descriptor;
}

bool uses_terminal(const setup& how)
{
    return how.standard_output == output::terminal || how.standard_error == error_output::terminal;
}

// Both sides of a pseudo-terminal. The runner keeps the main side; its copy
// of the other is closed once the child has its own.
struct pseudo_terminal {
    int main_side = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
    int other_side = -1;

    pseudo_terminal()
    {
        if (main_side < 0 || grantpt(main_side) != 0 || unlockpt(main_side) != 0) {
            throw std::runtime_error("posix_openpt failed");
        }
        const char* const name = ptsname(main_side);
        other_side = name != nullptr ? open(name, O_RDWR | O_NOCTTY) : -1;
        if (other_side < 0) {
            throw std::runtime_error("opening the pseudo-terminal failed");
        }
        const winsize size{terminal_rows, terminal_columns, 0, 0};
        ioctl(main_side, TIOCSWINSZ, &size);
    }
    ~pseudo_terminal()
    {
        close_other_side();
        if (main_side >= 0) {
            close(main_side);
        }
    }
    void close_other_side()
    {
        if (other_side >= 0) {
            close(other_side);
            other_side = -1;
        }
    }
    pseudo_terminal(const pseudo_terminal&) = delete;
    pseudo_terminal& operator=(const pseudo_terminal&) = delete;
    pseudo_terminal(pseudo_terminal&&) = delete;
    pseudo_terminal& operator=(pseudo_terminal&&) = delete;
};

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become(const setup& how, int out_file, int err_file, int gone_pipe, int sealed_file, int terminal,
                         char* const* argv, char* const* envp)
{
    if (terminal >= 0) {
        // A session of its own, with the terminal as its controlling terminal, as a shell gives a command.
        setsid();
        ioctl(terminal, TIOCSCTTY, 0);
        dup2(terminal, STDIN_FILENO);
    } else if (how.standard_input == input::closed) {
        close(STDIN_FILENO);
    } else {
        move_to(open_or_die("/dev/null", O_RDONLY), STDIN_FILENO);
    }
    switch (how.standard_output) {
    case output::captured:
        dup2(out_file, STDOUT_FILENO);
        break;
    case output::full_device:
        move_to(open_or_die("/dev/full", O_WRONLY), STDOUT_FILENO);
        break;
    case output::closed:
        close(STDOUT_FILENO);
        break;
    case output::reader_gone:
        dup2(gone_pipe, STDOUT_FILENO);
        break;
    case output::write_sealed:
        dup2(sealed_file, STDOUT_FILENO);
        break;
    case output::terminal:
        dup2(terminal, STDOUT_FILENO);
        break;
    }
    switch (how.standard_error) {
    case error_output::captured:
        dup2(err_file, STDERR_FILENO);
        break;
    case error_output::full_device:
        move_to(open_or_die("/dev/full", O_WRONLY), STDERR_FILENO);
        break;
    case error_output::with_output:
        dup2(out_file, STDERR_FILENO);
        break;
    case error_output::reader_gone:
        dup2(gone_pipe, STDERR_FILENO);
        break;
    case error_output::terminal:
        dup2(terminal, STDERR_FILENO);
        break;
    }
    for (const int descriptor : {out_file, err_file, gone_pipe, sealed_file, terminal}) {
        if (descriptor > STDERR_FILENO) {
            close(descriptor);
        }
    }
    if (signal(SIGPIPE, how.ignore_broken_pipe_signal ? SIG_IGN : SIG_DFL) == SIG_ERR) {
        _exit(126);
    }
    if (how.output_file_size_limit) {
        if (signal(SIGXFSZ, SIG_IGN) == SIG_ERR) {
            _exit(126);
        }
#if defined(KELBO12_COVERAGE)
        // The coverage tree's programs lift the limit up to the hard one as
        // they exit, to write their counts whole (tests/coverage/keep_counts.cpp).
        rlimit limit{*how.output_file_size_limit, RLIM_INFINITY};
        getrlimit(RLIMIT_FSIZE, &limit);
        limit.rlim_cur = *how.output_file_size_limit;
#else
        const rlimit limit{*how.output_file_size_limit, *how.output_file_size_limit};
#endif
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execve(argv[0], argv, envp);
    _exit(127);
}

bool is_sanitizer_setting(std::string_view entry)
{
    constexpr std::array<std::string_view, 3> prefixes{"ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS="};
    return std::ranges::any_of(prefixes, [entry](std::string_view prefix) { return entry.starts_with(prefix); });
}

// A replaced environment still carries the sanitizers' settings: they are the
// test run's, not part of what the program is given to read.
std::vector<std::string> environment_for(const setup& how)
{
    std::vector<std::string> entries;
    if (how.environment) {
        entries = *how.environment;
    }
    for (char** entry = environ; *entry != nullptr; ++entry) {
        if (!how.environment || is_sanitizer_setting(*entry)) {
            entries.emplace_back(*entry);
        }
    }
    for (const std::string& extra : how.extra_environment) {
        const std::string name = extra.substr(0, extra.find('=') + 1);
        std::erase_if(entries, [&](const std::string& entry) { return entry.starts_with(name); });
        entries.push_back(extra);
    }
    return entries;
}

int write_sealed_file()
{
    const int descriptor = memfd_create("kelbo12-sealed", MFD_CLOEXEC | MFD_ALLOW_SEALING);
    if (descriptor < 0 || fcntl(descriptor, F_ADD_SEALS, F_SEAL_WRITE) != 0) {
        throw std::runtime_error("a write-sealed memory file cannot be made");
    }
    return descriptor;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    pointers.reserve(strings.size() + 1);
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
}

// The child's end, within the time limit: a program whose standard error
// shares its output, or that closed both, is still killed if it never ends.
int wait_until(pid_t child, std::chrono::steady_clock::time_point deadline)
{
    int status = 0;
    bool killed = false;
    for (;;) {
        const pid_t ended = waitpid(child, &status, killed ? 0 : WNOHANG);
        if (ended == child) {
            return status;
        }
        if (ended < 0 && errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
        if (!killed && std::chrono::steady_clock::now() >= deadline) {
            kill(child, SIGKILL);
            killed = true;
            ADD_FAILURE() << "the program ran longer than " << time_limit.count() << " s and was killed";
        } else if (!killed) {
            usleep(1000);
        }
    }
}

}  // namespace

std::string read_file(const std::string& path)
{
    std::ifstream file(path, std::ios::binary);
    return {std::istreambuf_iterator<char>(file), std::istreambuf_iterator<char>()};
}

outcome run(const command& what, const setup& how)
{
    std::vector<std::string> words;
    if (!what.launcher.empty()) {
        words.push_back(what.launcher);
    }
    words.push_back(what.program);
    words.insert(words.end(), how.arguments.begin(), how.arguments.end());
    std::vector<std::string> environment = environment_for(how);
    // On a terminal Wine's words would stand on the screen under test, among the program's.
    if (wine_words::under_wine() && uses_terminal(how)) {
        std::erase_if(environment, [](const std::string& entry) { return entry.starts_with("WINEDEBUG="); });
        environment.emplace_back("WINEDEBUG=-all");
    }
    const std::vector<char*> argv = pointers_to(words);
    const std::vector<char*> envp = pointers_to(environment);

    // Standard error goes through a pipe, so a file-size limit meant for the
    // output cannot cut the report short.
    const temporary_file out_file;
    int err_pipe[2];
    if (pipe(err_pipe) != 0) {
        throw std::runtime_error("pipe failed");
    }
    int gone_pipe = -1;
    if (how.standard_output == output::reader_gone || how.standard_error == error_output::reader_gone) {
        int ends[2];
        if (pipe(ends) != 0) {
            throw std::runtime_error("pipe failed");
        }
        close(ends[0]);
        gone_pipe = ends[1];
    }
    const int sealed_file = how.standard_output == output::write_sealed ? write_sealed_file() : -1;

    std::optional<pseudo_terminal> terminal;
    if (uses_terminal(how)) {
        terminal.emplace();
    }

    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        close(err_pipe[0]);
        become(how, out_file.descriptor, err_pipe[1], gone_pipe, sealed_file, terminal ? terminal->other_side : -1,
               argv.data(), envp.data());
    }
    for (const int descriptor : {gone_pipe, sealed_file}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
    close(err_pipe[1]);
    if (terminal) {
        terminal->close_other_side();
    }
    outcome result;
    // Both are read side by side, so neither can fill up while the other is waited for.
    std::vector<pollfd> sources{{err_pipe[0], POLLIN, 0}};
    std::vector<std::string*> into{&result.err};
    if (terminal) {
        sources.push_back({terminal->main_side, POLLIN, 0});
        into.push_back(&result.terminal);
    }
    char chunk[4096];
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    while (sources[0].fd >= 0 || (sources.size() > 1 && sources[1].fd >= 0)) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        const int polled = left.count() > 0 ? poll(sources.data(), sources.size(), static_cast<int>(left.count())) : 0;
        if (polled == 0) {
            break;  // the time limit: wait_until kills it
        }
        if (polled < 0) {
            if (errno == EINTR) {
                continue;
            }
            throw std::runtime_error("poll failed");
        }
        for (std::size_t i = 0; i < sources.size(); ++i) {
            if (sources[i].fd < 0 || sources[i].revents == 0) {
                continue;
            }
            const ssize_t got = read(sources[i].fd, chunk, sizeof chunk);
            if (got > 0) {
                into[i]->append(chunk, static_cast<std::size_t>(got));
            }
            // A program that writes the same bytes again and again is cut off: once
            // the pipe is closed, or the terminal hung up, its next write there ends
            // it. The terminal's reads end in an error (EIO) once no one holds its
            // other side any more.
            const bool done =
                got == 0 || (got < 0 && errno != EINTR && errno != EAGAIN) || into[i]->size() >= error_output_cut_off;
            if (done) {
                close(sources[i].fd);
                sources[i].fd = -1;
                if (i == 1 && terminal) {
                    terminal->main_side = -1;
                }
            }
        }
    }
    // Left open only when the time limit ran out; the terminal's side closes with it.
    if (sources[0].fd >= 0) {
        close(sources[0].fd);
    }
    const int status = wait_until(child, deadline);

    result.out = read_file(out_file.path);
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    if (wine_words::under_wine()) {
        wine_words::take_from(result, how);
    }
    return result;
}

}  // namespace process
