/*
 * Decides, for each call at a fault site, whether that call is to fail. The environment's text is
 * parsed once into the_plan during static initialisation; fails_now then counts calls per site and
 * compares the count with the planned one. Heap calls count only after program_starts. The first
 * failure sets the flag that injected returns.
 */
#include "tests/fault/fault_plan.h"

#include <algorithm>
#include <cstdlib>
#include <cstring>
#include <string_view>

namespace fault_plan {

namespace {

struct plan {
    long heap = 0;
    long null_check = 0;
    long stream = 0;
    bool stream_onwards = false;
    bool probe = false;
};

long number_after(std::string_view entry, std::string_view name)
{
    // The colon must follow the name at once, so "refuse_from:2" is no match for "refuse". No
    // match gives 0, which read_plan takes as no such entry; "heap:0" therefore plans nothing.
    if (entry.size() <= name.size() + 1 || !entry.starts_with(name) || entry[name.size()] != ':') {
        return 0;
    }
    return std::strtol(entry.data() + name.size() + 1, nullptr, 10);
}

plan read_plan()
{
    plan p;
    const char* text = std::getenv("KELBO12_FAULT");
    std::string_view rest = text != nullptr ? text : "";
    while (!rest.empty()) {
        const std::size_t end = std::min(rest.find(','), rest.size());
        // The entry's length is given: no terminating byte is read.
        const std::string_view entry(rest.data(), end);  // NOLINT(bugprone-suspicious-stringview-data-usage)
        // Skips the comma too; the last entry has none, so the step is capped at what is left.
        rest.remove_prefix(std::min(end + 1, rest.size()));
        if (const long n = number_after(entry, "heap")) {
            p.heap = n;
        } else if (const long m = number_after(entry, "null")) {
            p.null_check = m;
        } else if (const long r = number_after(entry, "refuse")) {
            p.stream = r;
        } else if (const long f = number_after(entry, "refuse_from")) {
            p.stream = f;
            p.stream_onwards = true;
        } else if (entry == "probe") {
            p.probe = true;
        }
    }
    return p;
}

// Read before main rather than on first use, so no guarded local static asks
// the C++ run-time library for its lock: the musl build links none of it.
const plan the_plan = read_plan();

long calls[3] = {};
bool fault_injected = false;
bool program_started = false;

void probe_allocation()
{
    // volatile keeps the compiler from dropping the unused allocation.
    void* volatile probe = std::malloc(16);
    std::free(probe);
}

}  // namespace

void program_starts()
{
    program_started = true;
}

bool fails_now(site where)
{
    if (where == site::heap && !program_started) {
        return false;
    }
    const plan& p = the_plan;
    const long call = ++calls[static_cast<int>(where)];
    long target = 0;
    bool onwards = false;
    switch (where) {
    case site::heap:
        target = p.heap;
        break;
    case site::null_check:
        target = p.null_check;
        break;
    case site::stream:
        target = p.stream;
        onwards = p.stream_onwards;
        break;
    }
    const bool fails = target != 0 && (call == target || (onwards && call > target));
    if (fails && !fault_injected) {
        // Set before the probe: its malloc can come back through fails_now, and the flag keeps
        // that call from probing again.
        fault_injected = true;
        if (p.probe) {
            probe_allocation();
        }
    }
    return fails;
}

bool injected()
{
    return fault_injected;
}

}  // namespace fault_plan
