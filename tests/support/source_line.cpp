/*
 * Reads the file line by line, counting from 1, and remembers once the anchor has been met; a file
 * that cannot be opened yields no lines and so gives 0.
 */
#include "tests/support/source_line.h"

#include <fstream>
#include <string>

namespace source_line {

long line_of(std::string_view path, std::string_view anchor, std::string_view needle)
{
    std::ifstream text(KELBO12_SOURCE_DIR "/" + std::string(path));
    std::string line;
    bool anchored = anchor.empty();
    for (long number = 1; std::getline(text, line); ++number) {
        anchored = anchored || line.find(anchor) != std::string::npos;
        if (anchored && line.find(needle) != std::string::npos) {
            return number;
        }
    }
    return 0;
}

}  // namespace source_line
