#pragma once

#include <cstdio>
#include <string_view>

namespace console {

// The few things the writer asks of the platform's streams. Each returns
// false when the platform refuses; deciding what a refusal means is the writer's job.
[[nodiscard]] bool stream_write(std::FILE* stream, std::string_view bytes);
[[nodiscard]] bool stream_put_byte(std::FILE* stream, char byte);
void stream_unbuffer(std::FILE* stream);

}  // namespace console
