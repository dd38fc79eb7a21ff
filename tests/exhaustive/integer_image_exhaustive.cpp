/*
 * Compares console::integer_image with a second implementation over ranges of 32-bit values and
 * turns the result into an exit status: 0 for a pass, 1 for a failure, 2 for wrong arguments. The
 * comparing loop is check, which walks one range in order for both run_part and run_all. run_part
 * covers a range in its own process and can leave a record, from which run_total later proves that
 * separate parts join up. run_all instead cuts the values into jobs that its threads take from a
 * shared counter. Each thread notes the value in hand for the signal handler, which main installs
 * before any checking starts.
 */
#include <sched.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <atomic>
#include <charconv>
#include <csignal>
#include <cstdint>
#include <cstdio>
#include <limits>
#include <optional>
#include <string>
#include <string_view>
#include <thread>
#include <vector>

#include "console/integer_image.h"
#include "tests/support/counted_field.h"

// Holds integer_image to the field that tests/support/counted_field.h writes
// its own way, for every 32-bit value at one width and base:
//
//   integer_image_exhaustive part WIDTH BASE I N [RECORD]
//       the I-th of N equal parts of the values, in order; RECORD, when given,
//       gets the part's width, base, first and last value and count once it passes
//   integer_image_exhaustive total RECORD...
//       the parts' records, together, hold every value once, at one width and base
//   integer_image_exhaustive all WIDTH [BASE...]
//       every value in each BASE (2 to 16 when none is given), on every processor
//       that the process may use
//
// A mismatch names the value, the width, the base and both images, and the
// status is then 1; a crash names the value, the width and the base.

namespace {

// The bounds are held in 64 bits because the count of values, 4294967296, and the value one past
// the highest do not fit in 32.
constexpr std::int64_t lowest = std::numeric_limits<std::int32_t>::min();
constexpr std::int64_t highest = std::numeric_limits<std::int32_t>::max();
constexpr std::int64_t every_value = highest - lowest + 1;

// The images are owned copies, since a mismatch outlives the buffer and the reference field in
// check that the compared views came from.
struct mismatch {
    std::int64_t value;
    std::string image;
    std::string expected;
};

// Every mismatch is counted but only one is kept, so the memory used stays small however many
// values differ.
struct outcome {
    std::int64_t checked = 0;
    std::int64_t mismatches = 0;
    std::optional<mismatch> first;  // the lowest value that mismatched
};

// A stray byte in an image shows as \xNN.
std::string shown(std::string_view image)
{
    // The quote and the backslash are escaped too, so that the text printed between quotes reads
    // one way only: a backslash shows as \x5c, a line end as \x0a.
    std::string text;
    for (const char c : image) {
        if (c >= ' ' && c <= '~' && c != '"' && c != '\\') {
            text += c;
        } else {
            constexpr std::string_view hex = "0123456789abcdef";
            // Plain char may be signed; without the cast a byte above 127 could be negative and
            // give a wrong index into hex.
            const auto byte = static_cast<unsigned char>(c);
            text += "\\x";
            text += hex.at(byte / 16U);
            text += hex.at(byte % 16U);
        }
    }
    return text;
}

void report(const mismatch& m, int width, int base)
{
    std::printf(
        "mismatch at value %lld, width %d, base %d: integer_image gives \"%s\" (%zu characters), the reference "
        "\"%s\" (%zu)\n",
        static_cast<long long>(m.value), width, base, shown(m.image).c_str(), m.image.size(), shown(m.expected).c_str(),
        m.expected.size());
}

// Byte by byte: the image's bytes were stored a moment ago in pieces of
// other sizes, and memcmp's wide loads wait on those stores, which took most
// of the sweep's time.
bool same(std::string_view a, std::string_view b)
{
    // Equal sizes are settled first, so the loop may index b by a's length.
    if (a.size() != b.size()) {
        return false;
    }
    for (std::size_t i = 0; i < a.size(); ++i) {
        if (a[i] != b[i]) {
            return false;
        }
    }
    return true;
}

// The field being built, for a crash inside integer_image to name.
struct in_hand {
    std::int64_t value;
    int width;
    int base;
};
// A fault's handler runs on the thread that faulted, so with one entry for each thread it names
// that thread's own field. Volatile keeps the stores in check, which check itself never reads
// back, from being optimised away.
thread_local volatile in_hand current{};

// Only what a signal handler may call: the digits by hand, then write.
void write_number(std::int64_t n)
{
    // Room for any 64-bit value, at most 19 digits and a sign; the digits are filled in from the
    // end backwards.
    std::array<char, 24> digits{};
    std::size_t at = digits.size();
    // Negating in unsigned arithmetic is defined even for the lowest value, which has no positive
    // counterpart in its own type. The do loop below runs at least once, so zero is written as
    // "0".
    std::uint64_t magnitude = n < 0 ? 0U - static_cast<std::uint64_t>(n) : static_cast<std::uint64_t>(n);
    do {
        digits.at(--at) = static_cast<char>('0' + (magnitude % 10));
        magnitude /= 10;
    } while (magnitude != 0);
    if (n < 0) {
        digits.at(--at) = '-';
    }
    (void)::write(STDOUT_FILENO, digits.data() + at, digits.size() - at);
}

void write_text(std::string_view text)
{
    (void)::write(STDOUT_FILENO, text.data(), text.size());
}

// After the message the default action is restored and the same signal raised again, so the
// process still dies of that signal and whoever started it sees a crash, not an ordinary exit.
extern "C" void name_the_crash(int signal_number)
{
    write_text("integer_image_exhaustive: signal ");
    write_number(signal_number);
    write_text(" at value ");
    write_number(current.value);
    write_text(", width ");
    write_number(current.width);
    write_text(", base ");
    write_number(current.base);
    write_text("\n");
    (void)std::signal(signal_number, SIG_DFL);
    (void)std::raise(signal_number);
}

void name_crashes()
{
    for (const int signal_number : {SIGSEGV, SIGBUS, SIGFPE, SIGILL}) {
        (void)std::signal(signal_number, name_the_crash);
    }
}

// Every value from first to last, in order, as the reference counts them.
outcome check(int width, int base, std::int64_t first, std::int64_t last)
{
    // The reference is placed at first once and then stepped along with value, so the two must
    // advance together: a step left out or made twice would make the images that follow disagree.
    reference::counted_field expected(base);
    expected.start_at(first);
    console::field_buffer buffer;
    outcome result;
    current.width = width;
    current.base = base;
    // Needs first <= last, as the only way out is the equality test inside the loop. Leaving
    // there, before the step, also keeps the reference from being moved past last.
    for (std::int64_t value = first;; ++value) {
        // Noted before the call, so that a crash inside it is reported with this value and not the
        // one before.
        current.value = value;
        const std::string_view image = console::integer_image(static_cast<std::int32_t>(value), width, base, buffer);
        const std::string_view wanted = expected.image(width);
        if (!same(image, wanted)) [[unlikely]] {
            // Values rise through the loop, so the first mismatch met is also the lowest; the
            // sweep goes on afterwards to count the rest.
            if (result.mismatches++ == 0) {
                result.first = mismatch{value, std::string(image), std::string(wanted)};
            }
        }
        ++result.checked;
        if (value == last) {
            return result;
        }
        expected.step();
    }
}

std::optional<std::int64_t> number(std::string_view text)
{
    std::int64_t value = 0;
    const auto [end, error] = std::from_chars(text.data(), text.data() + text.size(), value);
    // The whole text must be the number: "12x" stops at the x and is refused, as are an empty
    // text, a leading plus or space, and a value too large for 64 bits.
    if (error != std::errc{} || end != text.data() + text.size()) {
        return std::nullopt;
    }
    return value;
}

// The width or base that an argument names, when the writer takes it.
std::optional<int> field_width(std::string_view text)
{
    const auto width = number(text);
    // The range is tested in 64 bits, before the narrowing to int, so that a huge argument is
    // refused and cannot wrap round to a small width.
    if (!width || *width < 0 || *width > console::max_field_width) {
        return std::nullopt;
    }
    return static_cast<int>(*width);
}

std::optional<int> field_base(std::string_view text)
{
    const auto base = number(text);
    if (!base || *base < 2 || *base > 16) {
        return std::nullopt;
    }
    return static_cast<int>(*base);
}

int usage()
{
    (void)std::fputs(
        "usage: integer_image_exhaustive part WIDTH BASE I N [RECORD]\n"
        "       integer_image_exhaustive total RECORD...\n"
        "       integer_image_exhaustive all WIDTH [BASE...]\n",
        stderr);
    // Kept apart from status 1, so that a caller can tell a wrong command line from a failed
    // check.
    return 2;
}

bool write_record(const std::string& path, int width, int base, std::int64_t first, std::int64_t last,
                  std::int64_t checked)
{
    std::FILE* file = std::fopen(path.c_str(), "w");
    if (file == nullptr) {
        return false;
    }
    const bool written = std::fprintf(file, "%d %d %lld %lld %lld\n", width, base, static_cast<long long>(first),
                                      static_cast<long long>(last), static_cast<long long>(checked)) > 0;
    // fclose stands first so that the file is closed even when the print failed. Its own result
    // counts as well, because buffered text may meet a full disk only when it is flushed here.
    return std::fclose(file) == 0 && written;
}

int run_part(const std::vector<std::string_view>& arguments)
{
    if (arguments.size() != 4 && arguments.size() != 5) {
        return usage();
    }
    const auto width = field_width(arguments[0]);
    const auto base = field_base(arguments[1]);
    const auto part = number(arguments[2]);
    const auto parts = number(arguments[3]);
    // parts is tested before part is compared with it, so neither optional is read while empty. No
    // more parts than values are allowed, since a part without any values would break check's need
    // for first <= last.
    if (!width || !base || !parts || *parts < 1 || *parts > every_value || !part || *part < 1 || *part > *parts) {
        return usage();
    }
    // Both ends come from the same rounded-down product, so one part ends just before the next
    // begins. With N = 3, part 1 runs from -2147483648 to -715827884 and part 2 starts at
    // -715827883; the sizes differ by at most one.
    const std::int64_t first = lowest + (every_value * (*part - 1) / *parts);
    const std::int64_t last = lowest + (every_value * *part / *parts) - 1;
    std::optional<std::string> record;
    if (arguments.size() == 5) {
        record = std::string(arguments[4]);
        // A record left by an earlier run must not stand for this one.
        (void)std::remove(record->c_str());
    }
    const int w = *width;
    const int b = *base;
    const outcome result = check(w, b, first, last);
    if (result.first) {
        report(*result.first, w, b);
    }
    std::printf("part %lld of %lld at width %d in base %d: values %lld to %lld, %lld checked, ",
                static_cast<long long>(*part), static_cast<long long>(*parts), w, b, static_cast<long long>(first),
                static_cast<long long>(last), static_cast<long long>(result.checked));
    // Returning here leaves no record behind, so a record's existence means that its part passed;
    // that is why it carries no count of mismatches.
    if (result.mismatches != 0) {
        std::printf("%lld mismatched (the first above)\n", static_cast<long long>(result.mismatches));
        return 1;
    }
    std::printf("no mismatch\n");
    // A part whose record cannot be written fails although its values matched, because the total
    // could not count it.
    if (record && !write_record(*record, w, b, first, last, result.checked)) {
        (void)std::fprintf(stderr, "cannot write the record %s\n", record->c_str());
        return 1;
    }
    return 0;
}

// In the order in which write_record prints them, and all of the type that number gives.
struct part_record {
    std::int64_t width;
    std::int64_t base;
    std::int64_t first;
    std::int64_t last;
    std::int64_t checked;
};

std::optional<part_record> read_record(const std::string& path)
{
    std::FILE* file = std::fopen(path.c_str(), "r");
    if (file == nullptr) {
        return std::nullopt;
    }
    std::array<char, 128> line{};
    const bool read = std::fgets(line.data(), static_cast<int>(line.size()), file) != nullptr;
    (void)std::fclose(file);
    if (!read) {
        return std::nullopt;
    }
    std::vector<std::int64_t> fields;
    std::string_view rest(line.data());
    // The line end has to go first, or number would refuse the last field for its trailing
    // character.
    while (!rest.empty() && rest.back() == '\n') {
        rest.remove_suffix(1);
    }
    while (!rest.empty()) {
        // The last field has no space after it: find then gives npos, which min turns into the
        // rest's whole length. The min further down likewise keeps remove_prefix from going past
        // the end.
        const std::size_t space = std::min(rest.find(' '), rest.size());
        const auto field = number(rest.substr(0, space));
        if (!field) {
            return std::nullopt;
        }
        fields.push_back(*field);
        rest.remove_prefix(std::min(space + 1, rest.size()));
    }
    if (fields.size() != 5) {
        return std::nullopt;
    }
    return part_record{fields[0], fields[1], fields[2], fields[3], fields[4]};
}

// Each record is read once and removed, so that only a fresh run of every part passes again.
int run_total(const std::vector<std::string_view>& arguments)
{
    if (arguments.empty()) {
        return usage();
    }
    std::vector<part_record> records;
    for (const std::string_view argument : arguments) {
        const std::string path(argument);
        const auto record = read_record(path);
        // The total stops at the first unreadable record, by which time those named before it have
        // been removed, so their parts must be run again as well.
        if (!record) {
            std::printf("no record of a passed part in %s\n", path.c_str());
            return 1;
        }
        (void)std::remove(path.c_str());
        records.push_back(*record);
    }
    // Lets the records be named in any order; the walk below relies on rising first values.
    std::sort(records.begin(), records.end(),
              [](const part_record& a, const part_record& b) { return a.first < b.first; });
    // The lowest value not yet covered. Each record must start exactly there, so a gap, an overlap
    // or a record given twice shows up as a first value that differs from it.
    std::int64_t next = lowest;
    std::int64_t checked = 0;
    for (const part_record& r : records) {
        if (r.width != records.front().width || r.base != records.front().base) {
            std::printf("the parts were checked at different widths or bases\n");
            return 1;
        }
        if (r.first != next || r.last < r.first || r.checked != r.last - r.first + 1) {
            std::printf("the part from %lld to %lld, %lld checked, does not follow on from %lld\n",
                        static_cast<long long>(r.first), static_cast<long long>(r.last),
                        static_cast<long long>(r.checked), static_cast<long long>(next - 1));
            return 1;
        }
        next = r.last + 1;
        checked += r.checked;
    }
    std::printf("%lld values checked at width %lld in base %lld, in %zu parts, from %lld to %lld: ",
                static_cast<long long>(checked), static_cast<long long>(records.front().width),
                static_cast<long long>(records.front().base), records.size(), static_cast<long long>(lowest),
                static_cast<long long>(next - 1));
    // The walk proves that the parts join up, not that they reach the end: with the last of three
    // parts left out it stops at 715827881, and this test catches that.
    if (next - 1 != highest || checked != every_value) {
        std::printf("not every value\n");
        return 1;
    }
    std::printf("every value once, no mismatch\n");
    return 0;
}

// One slice of one base. The worker that takes a job is alone in writing its result, which is read
// after the workers have ended.
struct job {
    int base;
    std::int64_t first;
    std::int64_t last;
    outcome result;
};

// The processors that this process may run on, as taskset leaves them.
unsigned processors_here()
{
    cpu_set_t set;
    CPU_ZERO(&set);
    if (sched_getaffinity(0, sizeof set, &set) == 0) {
        return static_cast<unsigned>(std::max(1, CPU_COUNT(&set)));
    }
    // Reached when the affinity call fails, as it can where the machine has more processors than
    // cpu_set_t holds. hardware_concurrency may answer 0, and at least one worker is needed.
    return std::max(1U, std::thread::hardware_concurrency());
}

int run_all(const std::vector<std::string_view>& arguments)
{
    if (arguments.empty()) {
        return usage();
    }
    const auto width = field_width(arguments[0]);
    if (!width) {
        return usage();
    }
    std::vector<int> bases;
    for (std::size_t i = 1; i < arguments.size(); ++i) {
        const auto base = field_base(arguments[i]);
        if (!base) {
            return usage();
        }
        bases.push_back(*base);
    }
    if (bases.empty()) {
        for (int base = 2; base <= 16; ++base) {
            bases.push_back(base);
        }
    }
    const int w = *width;
    const unsigned processors = processors_here();
    // Many more slices than processors, so that none waits long on the last.
    const std::int64_t slices = 8 * std::int64_t{processors};
    std::vector<job> jobs;
    // The list is complete before any worker starts, so it never reallocates under them. Four
    // processors give 32 slices of 134217728 values for each base.
    for (const int base : bases) {
        for (std::int64_t s = 0; s < slices; ++s) {
            const std::int64_t first = lowest + (every_value * s / slices);
            const std::int64_t last = lowest + (every_value * (s + 1) / slices) - 1;
            jobs.push_back({base, first, last, {}});
        }
    }
    std::atomic<std::size_t> next_job = 0;
    {
        // The jthreads join as this block closes, so every result is in place before the sums
        // below read it. The counter and the jobs are declared outside because the workers refer
        // to them until then.
        std::vector<std::jthread> workers;
        workers.reserve(processors);
        for (unsigned p = 0; p < processors; ++p) {
            workers.emplace_back([&] {
                // The atomic increment hands each index to a single worker, so no lock is needed;
                // a worker ends when the index it draws is past the last job.
                for (std::size_t j = next_job++; j < jobs.size(); j = next_job++) {
                    jobs[j].result = check(w, jobs[j].base, jobs[j].first, jobs[j].last);
                }
            });
        }
    }
    std::int64_t checked = 0;
    std::int64_t mismatches = 0;
    for (const int base : bases) {
        outcome in_base;
        for (const job& j : jobs) {
            if (j.base != base) {
                continue;
            }
            in_base.checked += j.result.checked;
            in_base.mismatches += j.result.mismatches;
            // Jobs were queued in rising order within a base, so the first one found here holds
            // the lowest mismatch, whichever worker finished first.
            if (!in_base.first && j.result.first) {
                in_base.first = j.result.first;
            }
        }
        if (in_base.first) {
            report(*in_base.first, w, base);
        }
        std::printf("width %d, base %d: %lld values checked, %lld mismatched\n", w, base,
                    static_cast<long long>(in_base.checked), static_cast<long long>(in_base.mismatches));
        checked += in_base.checked;
        mismatches += in_base.mismatches;
    }
    std::printf("%lld fields in %zu bases at width %d, on %u processors: %lld mismatched\n",
                static_cast<long long>(checked), bases.size(), w, processors, static_cast<long long>(mismatches));
    // The count must be full as well, so that a slice left unchecked cannot pass for one without
    // mismatches.
    return mismatches == 0 && checked == every_value * static_cast<std::int64_t>(bases.size()) ? 0 : 1;
}

}  // namespace

int main(int argument_count, char** argument_vector)
{
    const std::vector<std::string_view> all(argument_vector, argument_vector + argument_count);
    // Also what makes skipping the program's name and the command, two entries, valid below.
    if (all.size() < 2) {
        return usage();
    }
    name_crashes();
    const std::vector<std::string_view> arguments(all.begin() + 2, all.end());
    if (all[1] == "part") {
        return run_part(arguments);
    }
    if (all[1] == "total") {
        return run_total(arguments);
    }
    if (all[1] == "all") {
        return run_all(arguments);
    }
    return usage();
}
