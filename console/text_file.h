#pragma once

#include <cstdint>
#include <cstdio>

namespace console {

enum class file_mode { in, out };

using count = std::uint64_t;

// One of the process's standard files, with the position the writer has reached on it.
struct text_file {
    std::FILE* stream = nullptr;
    file_mode mode = file_mode::out;
    bool is_system_file = true;
    count page = 1;
    count line = 1;
    count col = 1;
    text_file* next_open = nullptr;  // link in the writer's list of open files
};

}  // namespace console
