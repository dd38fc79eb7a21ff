#include "tests/process/process_runner.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <sys/mman.h>
#include <sys/resource.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <csignal>
#include <cstdlib>
#include <fstream>
#include <iterator>
#include <stdexcept>
#include <string_view>

extern char** environ;

namespace process {

namespace {

constexpr std::size_t error_output_cut_off = std::size_t{1} << 20;
// A program that never ends (a writer retrying a refusal forever, say) is
// killed, so its test fails instead of holding up the whole run. Emulated
// 32-bit Wine on a loaded machine takes a few seconds; this leaves it plenty.
constexpr std::chrono::seconds time_limit{60};

struct temporary_file {
    std::string path;
    int descriptor;

    temporary_file()
    {
        const char* folder = std::getenv("TMPDIR");
        path = std::string(folder != nullptr ? folder : "/tmp") + "/kelbo12-test-XXXXXX";
        descriptor = mkstemp(path.data());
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

// In the child, between fork and exec: only async-signal-safe calls.
[[noreturn]] void become(const setup& how, int out_file, int err_file, int gone_pipe, int sealed_file,
                         char* const* argv, char* const* envp)
{
    if (how.standard_input == input::closed) {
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
    }
    for (const int descriptor : {out_file, err_file, gone_pipe, sealed_file}) {
        if (descriptor > STDERR_FILENO) {
            close(descriptor);
        }
    }
    signal(SIGPIPE, how.ignore_broken_pipe_signal ? SIG_IGN : SIG_DFL);
    if (how.output_file_size_limit) {
        signal(SIGXFSZ, SIG_IGN);
        const rlimit limit{*how.output_file_size_limit, *how.output_file_size_limit};
        setrlimit(RLIMIT_FSIZE, &limit);
    }
    execve(argv[0], argv, envp);
    _exit(127);
}

bool is_sanitizer_setting(std::string_view entry)
{
    for (const std::string_view prefix : {"ASAN_OPTIONS=", "LSAN_OPTIONS=", "UBSAN_OPTIONS="}) {
        if (entry.substr(0, prefix.size()) == prefix) {
            return true;
        }
    }
    return false;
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

// Reads the child's standard error until it is closed, the cut-off is reached
// or the time limit runs out; then the child is killed.
std::string read_until_closed(int descriptor, pid_t child)
{
    const auto deadline = std::chrono::steady_clock::now() + time_limit;
    std::string err;
    char chunk[4096];
    while (err.size() < error_output_cut_off) {
        const auto left =
            std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
        pollfd ready{descriptor, POLLIN, 0};
        const int polled = left.count() > 0 ? poll(&ready, 1, static_cast<int>(left.count())) : 0;
        if (polled == 0) {
            kill(child, SIGKILL);
            ADD_FAILURE() << "the program ran longer than " << time_limit.count() << " s and was killed";
            break;
        }
        const ssize_t got = polled > 0 ? read(descriptor, chunk, sizeof chunk) : -1;
        if (got > 0) {
            err.append(chunk, static_cast<std::size_t>(got));
        } else if (got == 0 || errno != EINTR) {
            break;
        }
    }
    return err;
}

std::vector<char*> pointers_to(std::vector<std::string>& strings)
{
    std::vector<char*> pointers;
    for (std::string& s : strings) {
        pointers.push_back(s.data());
    }
    pointers.push_back(nullptr);
    return pointers;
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

    const pid_t child = fork();
    if (child < 0) {
        throw std::runtime_error("fork failed");
    }
    if (child == 0) {
        close(err_pipe[0]);
        become(how, out_file.descriptor, err_pipe[1], gone_pipe, sealed_file, argv.data(), envp.data());
    }
    for (const int descriptor : {gone_pipe, sealed_file}) {
        if (descriptor >= 0) {
            close(descriptor);
        }
    }
    close(err_pipe[1]);
    // A program that writes the same bytes again and again is cut off: once the
    // pipe is closed, its next write there ends it.
    std::string err = read_until_closed(err_pipe[0], child);
    close(err_pipe[0]);
    int status = 0;
    while (waitpid(child, &status, 0) < 0) {
        if (errno != EINTR) {
            throw std::runtime_error("waitpid failed");
        }
    }

    outcome result;
    result.out = read_file(out_file.path);
    result.err = std::move(err);
    if (WIFEXITED(status)) {
        result.exit_status = WEXITSTATUS(status);
    }
    if (WIFSIGNALED(status)) {
        result.signal = WTERMSIG(status);
    }
    return result;
}

}  // namespace process
