#include "console/platform_stream.h"
#include "tests/fault/fault_plan.h"

// The C library's streams, with the calls that the plan names refused before they reach them.

namespace console {

bool stream_write(std::FILE* stream, std::string_view bytes)
{
    if (fault_plan::fails_now(fault_plan::site::stream)) {
        return false;
    }
    return std::fwrite(bytes.data(), bytes.size(), 1, stream) == 1;
}

bool stream_put_byte(std::FILE* stream, char byte)
{
    if (fault_plan::fails_now(fault_plan::site::stream)) {
        return false;
    }
    return std::fputc(static_cast<unsigned char>(byte), stream) != EOF;
}

void stream_unbuffer(std::FILE* stream)
{
    fault_plan::program_starts();
    (void)std::setvbuf(stream, nullptr, _IONBF, 0);
}

}  // namespace console
