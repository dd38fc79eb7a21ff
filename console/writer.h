#pragma once

#include <cstdint>
#include <string_view>

#include "console/text_file.h"

namespace console {

extern text_file standard_in;
extern text_file standard_out;
extern text_file standard_err;

extern text_file* current_out;  // none once finalize has run
extern text_file* open_files;   // most recently added first

extern int default_width;
extern int default_base;

void open_standard_files();
void finalize();

void put(text_file& file, std::string_view text);
void put_line(text_file& file, std::string_view text);
void new_line(text_file& file, count spacing = 1);
void put(text_file& file, std::int32_t item, int width, int base);

// The file that the forms below write to; raises constraint_error once finalize has run.
[[nodiscard]] text_file& current_output();

inline void put(std::string_view text)
{
    put(current_output(), text);
}

inline void put_line(std::string_view text)
{
    put_line(current_output(), text);
}

inline void new_line(count spacing = 1)
{
    new_line(current_output(), spacing);
}

inline void put(std::int32_t item, int width, int base)
{
    put(current_output(), item, width, base);
}

}  // namespace console
