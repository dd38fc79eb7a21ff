/*
 * Plays bytes into a fresh libvterm terminal and reads the resulting grid of cells back as UTF-8
 * text. shown owns the terminal for one call, so nothing carries over to the next; the screen it
 * obtains belongs to that terminal. row_text reads one row at a time, and append_utf8 encodes its
 * code points.
 */
#include "tests/process/vterm_screen.h"

#include <vterm.h>

#include <algorithm>
#include <cstdint>
#include <memory>
#include <vector>

namespace vterm_screen {

namespace {

struct vterm_free_deleter {
    void operator()(VTerm* terminal) const { vterm_free(terminal); }
};

// The ranges pick one to four bytes. For example 0x20ac takes three: 0xe2, 0x82, 0xac.
void append_utf8(std::string& text, std::uint32_t code_point)
{
    const auto byte = [](std::uint32_t value) { return static_cast<char>(static_cast<unsigned char>(value)); };
    if (code_point < 0x80) {
        text += byte(code_point);
    } else if (code_point < 0x800) {
        text += byte(0xc0 | (code_point >> 6));
        text += byte(0x80 | (code_point & 0x3f));
    } else if (code_point < 0x10000) {
        text += byte(0xe0 | (code_point >> 12));
        text += byte(0x80 | ((code_point >> 6) & 0x3f));
        text += byte(0x80 | (code_point & 0x3f));
    } else {
        text += byte(0xf0 | (code_point >> 18));
        text += byte(0x80 | ((code_point >> 12) & 0x3f));
        text += byte(0x80 | ((code_point >> 6) & 0x3f));
        text += byte(0x80 | (code_point & 0x3f));
    }
}

// One row of cells; an empty cell, never written or erased, reads as a blank.
std::string row_text(const VTermScreen* screen, int row, int columns)
{
    std::string text;
    int column = 0;
    while (column < columns) {
        VTermScreenCell cell{};
        vterm_screen_get_cell(screen, VTermPos{row, column}, &cell);
        if (cell.chars[0] == 0) {
            text += ' ';
        }
        // A cell may hold a base character and its combining marks; the list ends at a zero or
        // when the array is full, so the bound is tested first.
        for (int i = 0; i < VTERM_MAX_CHARS_PER_CELL && cell.chars[i] != 0; ++i) {
            append_utf8(text, cell.chars[i]);
        }
        // A wide character covers the cell after it too.
        column += std::max(1, static_cast<int>(cell.width));
    }
    // In an all-blank row the search gives npos, and npos + 1 wraps to 0, so the whole text goes.
    text.erase(text.find_last_not_of(' ') + 1);
    return text;
}

}  // namespace

std::string shown(std::string_view bytes, int rows, int columns)
{
    const std::unique_ptr<VTerm, vterm_free_deleter> terminal(vterm_new(rows, columns));
    vterm_set_utf8(terminal.get(), 1);
    VTermScreen* const screen = vterm_obtain_screen(terminal.get());
    // The screen must be reset before any input reaches it.
    vterm_screen_reset(screen, 1);
    vterm_input_write(terminal.get(), bytes.data(), bytes.size());

    std::vector<std::string> lines;
    lines.reserve(static_cast<std::size_t>(rows));
    for (int row = 0; row < rows; ++row) {
        lines.push_back(row_text(screen, row, columns));
    }
    // Only rows at the bottom go; an empty row between written ones stays as a bare line end.
    while (!lines.empty() && lines.back().empty()) {
        lines.pop_back();
    }
    std::string all;
    for (const std::string& line : lines) {
        all += line + '\n';
    }
    return all;
}

}  // namespace vterm_screen
