/*
 * Replays a byte stream to find the text it leaves on a screen: shown splits the bytes into plain
 * characters, control characters and escape sequences, and hands them in order to one screen,
 * which moves a cursor over a growing list of rows. Rows and columns count from 0 inside but from
 * 1 in the sequences. There is no height, so nothing scrolls. Each plain byte takes one column, so
 * a multi-byte UTF-8 character takes several. The width must be at least 1, because width_ - 1 is
 * unsigned.
 */
#include "tests/process/terminal_screen.h"

#include <algorithm>
#include <vector>

namespace terminal_screen {

namespace {

// column_ stays between 0 and width_, where width_ itself means that the last column is filled and
// the wrap is still due.
class screen {
public:
    explicit screen(std::size_t width) : width_(width) {}

    void put(char c)
    {
        // The cursor stays on the last column until the next character, which wraps.
        if (column_ >= width_) {
            column_ = 0;
            ++row_;
        }
        std::string& line = line_at(row_);
        // Cursor moves can leave a row shorter than the cursor's column: writing at column 5 of
        // "ab" first pads it to six characters.
        if (line.size() <= column_) {
            line.resize(column_ + 1, ' ');
        }
        line[column_++] = c;
    }

    void control(char c)
    {
        switch (c) {
        case '\r':
            column_ = 0;
            break;
        // Moves down only; the first column takes a '\r' as well.
        case '\n':
            ++row_;
            break;
        case '\b':
            column_ = column_ > 0 ? column_ - 1 : 0;
            break;
        case '\t':
            // Stops are 8 apart: column 3 goes to 8, and column 8 to 16. With a width of 80,
            // column 75 is held at 79.
            column_ = std::min(width_ - 1, (column_ / 8 + 1) * 8);
            break;
        default:
            break;
        }
    }

    // A control sequence ESC [ parameters final; private ones (ESC [ ? ...) set
    // modes such as the cursor's visibility, which change nothing that is read.
    void sequence(char final, const std::vector<std::size_t>& parameters, bool is_private)
    {
        if (is_private) {
            return;
        }
        const auto parameter = [&](std::size_t i, std::size_t otherwise) {
            // A parameter left out and one given as 0 both take the default, so ESC [ H goes to
            // the top left corner.
            return i < parameters.size() && parameters[i] != 0 ? parameters[i] : otherwise;
        };
        const std::size_t n = parameter(0, 1);
        // Erasing reads its parameter raw, because 0 is a mode of its own there.
        const std::size_t mode = parameters.empty() ? 0 : parameters[0];
        switch (final) {
        case 'A':
            // Compared before subtracting because rows are unsigned: 5 up from row 3 stops at 0.
            row_ = row_ > n ? row_ - n : 0;
            break;
        case 'B':
            row_ += n;
            break;
        case 'C':
            column_ = std::min(width_ - 1, column_ + n);
            break;
        case 'D':
            column_ = column_ > n ? column_ - n : 0;
            break;
        case 'G':
            column_ = std::min(width_, n) - 1;
            break;
        case 'd':
            row_ = n - 1;
            break;
        case 'H':
        case 'f':
            row_ = n - 1;
            column_ = std::min(width_, parameter(1, 1)) - 1;
            break;
        case 'K':
            erase_in_line(row_, mode);
            break;
        case 'J':
            if (mode == 0) {
                erase_in_line(row_, 0);
                lines_.resize(std::min(lines_.size(), row_ + 1));
            } else if (mode == 1) {
                for (std::size_t r = 0; r < row_ && r < lines_.size(); ++r) {
                    lines_[r].clear();
                }
                erase_in_line(row_, 1);
            } else {
                // The cursor stays where it is, so the next character makes the rows above it
                // again, empty.
                lines_.clear();
            }
            break;
        default:
            break;
        }
    }

    void save_cursor()
    {
        saved_row_ = row_;
        saved_column_ = column_;
    }

    void restore_cursor()
    {
        row_ = saved_row_;
        column_ = saved_column_;
    }

    std::string text() const
    {
        std::vector<std::string> rows = lines_;
        for (std::string& row : rows) {
            // A row of blanks alone gives npos, and npos + 1 is 0, so the whole row is erased and
            // can be dropped below if it is last.
            row.erase(row.find_last_not_of(' ') + 1);
        }
        while (!rows.empty() && rows.back().empty()) {
            rows.pop_back();
        }
        std::string all;
        for (const std::string& row : rows) {
            all += row + '\n';
        }
        return all;
    }

private:
    // The reference holds only until lines_ next changes size.
    std::string& line_at(std::size_t row)
    {
        if (lines_.size() <= row) {
            lines_.resize(row + 1);
        }
        return lines_[row];
    }

    void erase_in_line(std::size_t row, std::size_t mode)
    {
        std::string& line = line_at(row);
        if (mode == 0) {
            line.resize(std::min(line.size(), column_));
        } else if (mode == 1) {
            // The cursor's own column is erased too: at column 2, "abcdef" becomes three blanks
            // and "def".
            std::fill_n(line.begin(), std::min(line.size(), column_ + 1), ' ');
        } else {
            line.clear();
        }
    }

    std::size_t width_;
    std::vector<std::string> lines_;
    std::size_t row_ = 0;
    std::size_t column_ = 0;
    std::size_t saved_row_ = 0;
    std::size_t saved_column_ = 0;
};

}  // namespace

std::string shown(std::string_view bytes, std::size_t width)
{
    screen s(width);
    std::size_t i = 0;
    const auto at_end = [&] { return i >= bytes.size(); };
    while (!at_end()) {
        const char c = bytes[i++];
        if (c != '\x1b') {
            // Where char is signed, bytes from 0x80 up are negative, and without the cast they
            // would be taken for control characters.
            if (static_cast<unsigned char>(c) < 0x20 || c == '\x7f') {
                s.control(c);
            } else {
                s.put(c);
            }
            continue;
        }
        if (at_end()) {
            break;
        }
        const char kind = bytes[i++];
        if (kind == '[') {
            // Starts with one 0 so that the digits have a place to go: "12;5" builds {12, 5}.
            std::vector<std::size_t> parameters{0};
            bool is_private = false;
            while (!at_end()) {
                const char p = bytes[i++];
                if (p >= '0' && p <= '9') {
                    parameters.back() = parameters.back() * 10 + static_cast<std::size_t>(p - '0');
                } else if (p == ';') {
                    parameters.push_back(0);
                } else if (p >= 0x40 && p <= 0x7e) {
                    s.sequence(p, parameters, is_private);
                    break;
                } else {
                    // Reading goes on to the final byte, so the rest of an ignored sequence is not
                    // shown as text.
                    is_private = true;
                }
            }
        } else if (kind == ']') {
            // A title or the like, up to BEL or ESC backslash.
            while (!at_end() && bytes[i] != '\a' && bytes[i] != '\x1b') {
                ++i;
            }
            if (!at_end()) {
                // An ESC as the last byte puts i past the end, which is why at_end tests with >=.
                i += bytes[i] == '\a' ? 1U : 2U;
            }
        } else if (kind == '7') {
            s.save_cursor();
        } else if (kind == '8') {
            s.restore_cursor();
        } else if (kind == '(' || kind == ')') {
            ++i;  // a character set, which changes nothing read here
        }
    }
    return s.text();
}

}  // namespace terminal_screen
