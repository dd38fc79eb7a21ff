#include "tests/process/wine_words.h"

#include <cctype>
#include <cstdio>
#include <cstdlib>
#include <string_view>

namespace wine_words {

namespace {

bool is_wine_line(std::string_view line)
{
    if (line.starts_with("wine: ") || line.starts_with("wine client error:")) {
        return true;
    }
    const std::size_t colon = line.find(':');
    if (colon == 0 || colon == std::string_view::npos) {
        return false;
    }
    for (const char c : line.substr(0, colon)) {
        if (std::isxdigit(static_cast<unsigned char>(c)) == 0) {
            return false;
        }
    }
    const std::string_view rest = line.substr(colon + 1);
    return rest.starts_with("err:") || rest.starts_with("fixme:") || rest.starts_with("warn:") ||
           rest.starts_with("trace:");
}

// Wine writes each of its lines whole, ending in byte 10 alone.
std::string take_lines(std::string& written)
{
    std::string kept;
    std::string taken;
    std::size_t start = 0;
    while (start < written.size()) {
        const std::size_t end = written.find('\n', start);
        const std::size_t next = end == std::string::npos ? written.size() : end + 1;
        const std::string_view line(written.data() + start, next - start);
        (is_wine_line(line) ? taken : kept).append(line);
        start = next;
    }
    written = kept;
    return taken;
}

// Whether the run shows that the program wrote nothing: a program that ran its
// own code and ended with status 1 wrote its report on standard error, so that
// must be where the run can see it.
bool nothing_written(const process::outcome& result, const process::setup& how)
{
    using process::error_output;
    using process::output;
    const bool output_seen = how.standard_output == output::captured || how.standard_output == output::terminal;
    const bool error_seen = how.standard_error == error_output::captured ||
                            how.standard_error == error_output::terminal ||
                            (how.standard_error == error_output::with_output && output_seen);
    return error_seen && result.err.empty() && (!output_seen || result.out.empty()) && result.terminal.empty();
}

}  // namespace

bool under_wine()
{
    const char* value = std::getenv("KELBO12_UNDER_WINE");
    return value != nullptr && std::string_view(value) == "1";
}

void take_from(process::outcome& result, const process::setup& how)
{
    const std::string said = take_lines(result.err) + take_lines(result.out);
    if (!said.empty()) {
        std::printf("Wine said:\n%s", said.c_str());
    }
    if (result.exit_status == 1 && nothing_written(result, how)) {
        std::printf("Wine ended the program early: status 1, and nothing written by the program\n");
    }
}

}  // namespace wine_words
