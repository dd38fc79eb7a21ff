#pragma once

#include <string>
#include <string_view>

// What a person reads on a terminal, as libvterm's screen shows it after the
// bytes that reached the terminal.
namespace vterm_screen {

// The screen of a terminal of the given size once it has been sent the bytes:
// each row with its trailing blanks left out and ended by a line end, the
// empty rows below the last written one left out.
std::string shown(std::string_view bytes, int rows, int columns);

}  // namespace vterm_screen
