#include <unistd.h>

#include <cerrno>

#include "console/platform_stream.h"

// On POSIX systems the streams' file descriptors take the bytes directly: the
// streams are unbuffered anyway, and going through stdio would cost a C library
// call chain per write for nothing. Each call still either hands over every
// byte or reports a refusal, as fwrite does.

namespace console {

namespace {

// The writer only ever holds the standard streams, whose descriptors are fixed;
// asking the C library would take the stream's lock on every write.
int descriptor_of(std::FILE* stream)
{
    if (stream == stdout) [[likely]] {
        return STDOUT_FILENO;
    }
    if (stream == stderr) {
        return STDERR_FILENO;
    }
    return fileno(stream);
}

}  // namespace

namespace {

// After a first write that took less than everything: go on past short counts
// and interruptions until all is taken or the system refuses.
[[gnu::noinline]] bool write_rest(std::FILE* stream, std::string_view bytes, ssize_t taken)
{
    const int descriptor = descriptor_of(stream);
    for (;;) {
        if (taken > 0) {
            bytes.remove_prefix(static_cast<std::size_t>(taken));
            if (bytes.empty()) {
                return true;
            }
        } else if (taken == 0 || errno != EINTR) {
            return false;
        }
        taken = ::write(descriptor, bytes.data(), bytes.size());
    }
}

}  // namespace

bool stream_write(std::FILE* stream, std::string_view bytes)
{
    const ssize_t taken = ::write(descriptor_of(stream), bytes.data(), bytes.size());
    // Almost always the system takes everything at once; a refusal's -1 compares unequal too.
    if (static_cast<std::size_t>(taken) == bytes.size()) [[likely]] {
        return true;
    }
    return write_rest(stream, bytes, taken);
}

bool stream_put_byte(std::FILE* stream, char byte)
{
    return stream_write(stream, {&byte, 1});
}

void stream_unbuffer(std::FILE* stream)
{
    // Nothing here writes through stdio, but the report on standard error does,
    // and nothing may be held back inside the process.
    (void)std::setvbuf(stream, nullptr, _IONBF, 0);
}

}  // namespace console
