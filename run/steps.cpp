// This unit is the page's module's alone, whose every unit is compiled with
// KELBO12_STEPS; the analysers read it with the flags of another unit.
#if !defined(KELBO12_STEPS)
#define KELBO12_STEPS
#endif

#include "run/steps.h"

#include <cstdint>
#include <functional>
#include <string_view>

#include "run/failure.h"
#include "run/last_chance_handler.h"

// The page's one import beside WASI's: each record, as ASCII text without a
// line end, handed over while the run goes on, in order with its writes.
#if defined(__wasm__)
extern "C" [[clang::import_module("kelbo12_steps"), clang::import_name("report")]] void kelbo12_steps_report(
    const char* record, std::size_t length);
#else
extern "C" void kelbo12_steps_report(const char* record, std::size_t length);
#endif

namespace steps {

namespace {

// A record is built in fixed storage: the failure road, which reports too,
// takes nothing from the heap. One that does not fit is sent as "cut KIND", so
// that the page can say which it could not read rather than read half of it.
class record {
public:
    explicit record(std::string_view kind) : kind_(kind) { add(kind); }
    record(const record&) = delete;
    record(record&&) = delete;
    record& operator=(const record&) = delete;
    record& operator=(record&&) = delete;
    ~record()
    {
        if (cut_) {
            length_ = 0;
            cut_ = false;
            add("cut").add(kind_);
        }
        kelbo12_steps_report(text_, length_);
    }

    record& add(std::string_view field)
    {
        const std::size_t space = length_ != 0 ? 1 : 0;
        if (field.size() + space > sizeof text_ - length_) {
            cut_ = true;
            return *this;
        }
        if (space != 0) {
            text_[length_++] = ' ';
        }
        for (const char c : field) {
            text_[length_++] = c;
        }
        return *this;
    }

    record& add_decimal(long number)
    {
        char digits[24];
        char* first = digits + sizeof digits;
        // The magnitude unsigned, so that the most negative value has one too.
        unsigned long magnitude =
            number < 0 ? 0UL - static_cast<unsigned long>(number) : static_cast<unsigned long>(number);
        do {
            *--first = static_cast<char>('0' + (magnitude % 10));
            magnitude /= 10;
        } while (magnitude != 0);
        if (number < 0) {
            *--first = '-';
        }
        return add({first, static_cast<std::size_t>(digits + sizeof digits - first)});
    }

    record& add_address(const void* address)
    {
        if (address == nullptr) {
            return add("null");
        }
        char digits[2 + (2 * sizeof(std::uintptr_t))];
        char* first = digits + sizeof digits;
        auto bits = reinterpret_cast<std::uintptr_t>(address);  // NOLINT(*-reinterpret-cast): the address is the record
        do {
            *--first = "0123456789abcdef"[bits % 16];
            bits /= 16;
        } while (bits != 0);
        *--first = 'x';
        *--first = '0';
        return add({first, static_cast<std::size_t>(digits + sizeof digits - first)});
    }

    // The path as the compiler names it, from the project's root: the build
    // maps the source folder to ".", whose "./" says nothing.
    record& add_place(std::string_view file, int line)
    {
        if (file.starts_with("./")) {
            file.remove_prefix(2);
        }
        return add(file).add_decimal(line);
    }

private:
    std::string_view kind_;
    char text_[240] = {};
    std::size_t length_ = 0;
    bool cut_ = false;
};

// The storage that the heap gave for cells, so that a store into a field names its cell.
struct taken_storage {
    const char* first = nullptr;
    std::size_t size = 0;
};
taken_storage cells[16];
std::size_t cell_count = 0;

const void* cell_of(const void* field)
{
    // std::less orders any two addresses, of one cell's storage or not.
    const std::less<> before;
    const auto* const address = static_cast<const char*>(field);
    for (std::size_t i = 0; i != cell_count; ++i) {
        if (!before(address, cells[i].first) && before(address, cells[i].first + cells[i].size)) {
            return cells[i].first;
        }
    }
    return field;
}

// What the check about to be made is of: one note, taken by that check.
struct check_of {
    const char* name = nullptr;
    const void* held = nullptr;
};
check_of noted_check;

}  // namespace

// A cell beyond the table's room could not be told apart from another's
// fields: it is reported as such, and its stores would name no cell.
void cell_taken(const void* storage, std::size_t size, const char* file, int line)
{
    if (cell_count == sizeof cells / sizeof cells[0]) {
        record("no_room_for_cell").add_address(storage).add_place(file, line);
        return;
    }
    cells[cell_count++] = {static_cast<const char*>(storage), size};
    record("cell").add_address(storage).add_place(file, line);
}

void stored(const char* label, const void* field, long value, const char* file, int line)
{
    record(label).add_address(cell_of(field)).add_decimal(value).add_place(file, line);
}

void stored(const char* label, const void* field, const void* target, const char* file, int line)
{
    record(label).add_address(cell_of(field)).add_address(target).add_place(file, line);
}

void reference_set(const char* label, const void* target, const char* file, int line)
{
    record("ref").add(label).add_address(target).add_place(file, line);
}

void checking(const char* name, const void* held)
{
    noted_check = {name, held};
}

void checked(const void* seen, const char* file, int line)
{
    const check_of noted = noted_check;
    noted_check = {};
    record check("check");
    if (noted.name == nullptr) {
        check.add("-").add("-");
    } else {
        check.add(noted.name).add_address(noted.held);
    }
    check.add_address(seen).add_place(file, line);
}

bool tested(const comparison& condition, const char* file, int line)
{
    const bool outcome = condition;
    record test("test");
    test.add(condition.subject);
    if (condition.field_address == nullptr) {
        test.add("-");
    } else {
        test.add_address(cell_of(condition.field_address));
    }
    test.add_address(condition.held).add(condition.equal ? "==" : "!=").add("null").add(outcome ? "true" : "false");
    test.add_place(file, line);
    return outcome;
}

void raised(run::failure_kind kind, const char* file, int line)
{
    record("raise").add(run::printed_name(kind)).add_place(file, line);
}

void enter(const char* function, const char* file, int line)
{
    record("enter").add(function).add_place(file, line);
}

void writing(const char* function, unsigned long writes, const char* file, int line)
{
    record("write").add(function).add_decimal(static_cast<long>(writes)).add_place(file, line);
}

void called(const char* function, given_reference given, const char* file, int line)
{
    record call("call");
    call.add(function);
    if (given.name != nullptr) {
        call.add(given.name).add_address(given.target);
    }
    call.add_place(file, line);
}

void returned(const char* function, const char* file, int line)
{
    record("return").add(function).add_place(file, line);
}

}  // namespace steps
