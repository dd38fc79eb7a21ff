#include "console/platform_stream.h"

namespace console {

bool stream_write(std::FILE* stream, std::string_view bytes)
{
    return std::fwrite(bytes.data(), bytes.size(), 1, stream) == 1;
}

bool stream_put_byte(std::FILE* stream, char byte)
{
    return std::fputc(static_cast<unsigned char>(byte), stream) != EOF;
}

void stream_unbuffer(std::FILE* stream)
{
    // Only an invalid mode makes this fail, and _IONBF is valid.
    (void)std::setvbuf(stream, nullptr, _IONBF, 0);
}

}  // namespace console
