#pragma once

#include <cstddef>
#include <string>
#include <string_view>

// A small terminal emulator for the process tests: enough of the control
// sequences that a console host puts around a program's text (cursor moves,
// erasing, modes and titles) to tell what a person would read.
namespace terminal_screen {

// What a terminal of the given width shows once it has been sent the bytes:
// each row with its trailing blanks left out and ended by a line end, the
// empty rows below the last written one left out.
std::string shown(std::string_view bytes, std::size_t width);

}  // namespace terminal_screen
