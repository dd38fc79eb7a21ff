#include <unistd.h>

#include <cerrno>

#include "console/platform_stream.h"

// On POSIX systems the streams' file descriptors take the bytes directly: the
// streams are unbuffered anyway, and going through stdio would cost a C library
// call chain per write for nothing. Each call still either hands over every
// byte or reports a refusal, as fwrite does.

namespace console {

bool stream_write(std::FILE* stream, std::string_view bytes)
{
    const int descriptor = fileno(stream);
    while (!bytes.empty()) {
        const ssize_t taken = ::write(descriptor, bytes.data(), bytes.size());
        if (taken < 0 && errno == EINTR) {
            continue;
        }
        if (taken <= 0) {
            return false;
        }
        bytes.remove_prefix(static_cast<std::size_t>(taken));
    }
    return true;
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
