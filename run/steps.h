#pragma once

#include <cstddef>
#include <type_traits>

// The step reports. The page's module, built with KELBO12_STEPS, tells the page
// each thing that the run does, as it does it, with the source line that did
// it: the script's stores into cells, its assignments of its references, its
// null-reference checks, the conditions of its ifs and whiles (each a next or a
// reference compared with null), the calls and returns of its helpers, the
// writes that each of the writer's forms tries, and the run frame's steps and
// raises (run/steps.cpp hands each report to the module's one import beside
// WASI). The script itself is plain C++: the module compiles a copy of it whose
// fields and references are the field and local below, and whose conditions
// are handed to tested() (web/step_source.mjs).
//
// Every build has the same declarations, and every report call stands in an
// `if constexpr (steps::reporting)`. Outside the page's module that is a
// discarded statement: the compiler checks its names and types as it checks
// any other, and then keeps nothing of it, neither code nor a reference to a
// definition, so the programs that ship are compiled as if the reports were
// not there. (An empty inline report was not enough: gcc numbers the local
// names that a Windows program's symbol table keeps, and one such call, inlined
// in the failure report's unit, moved a number up.)

namespace run {
enum class failure_kind;
}  // namespace run

namespace steps {

#if defined(KELBO12_STEPS)
inline constexpr bool reporting = true;
#else
inline constexpr bool reporting = false;
#endif

// A name written into a type, as "head" is in local<cell*, "head">.
template <std::size_t length>
struct name {
    char text[length] = {};
    // Implicit: a string literal is the name.
    constexpr name(const char (&given)[length])  // NOLINT(google-explicit-constructor)
    {
        for (std::size_t i = 0; i != length; ++i) {
            text[i] = given[i];
        }
    }
};

void cell_taken(const void* storage, std::size_t size, const char* file, int line);
void stored(const char* label, const void* field, long value, const char* file, int line);
void stored(const char* label, const void* field, const void* target, const char* file, int line);
void reference_set(const char* label, const void* target, const char* file, int line);
// A null-reference check: the module's access_check for one of the script's
// references notes its name and the address it holds, and the check reports
// them with what it saw, after the fault seam (a check of anything else is
// reported with neither: "check - - SEEN").
void checking(const char* name, const void* held);
void checked(const void* seen, const char* file, int line);
void raised(run::failure_kind kind, const char* file = __builtin_FILE(), int line = __builtin_LINE());
void enter(const char* function = __builtin_FUNCTION(), const char* file = __builtin_FILE(),
           int line = __builtin_LINE());
void writing(const char* function, unsigned long writes, const char* file, int line);
// A reference that a call is given, by its parameter's name; none where name == nullptr.
struct given_reference {
    const char* name = nullptr;
    const void* target = nullptr;
};

// A call of one of the script's functions, from the caller's place, with the
// reference that it is given; and its return.
void called(const char* function, given_reference given, const char* file, int line);
void returned(const char* function, const char* file, int line);

inline void call(const char* function, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    called(function, {}, file, line);
}
inline void return_from(const char* function, const char* file = __builtin_FILE(), int line = __builtin_LINE())
{
    returned(function, file, line);
}

// A call in progress, from its start to its return; it reports both.
class frame {
public:
    frame(const char* function, const char* caller_file, int caller_line, given_reference given = {},
          const char* file = __builtin_FILE(), int line = __builtin_LINE())
        : function_(function), file_(file), line_(line)
    {
        called(function, given, caller_file, caller_line);
    }
    frame(const frame&) = delete;
    frame(frame&&) = delete;
    frame& operator=(const frame&) = delete;
    frame& operator=(frame&&) = delete;
    ~frame() { returned(function_, file_, line_); }

private:
    const char* function_;
    const char* file_;
    int line_;
};

// A constraint that no type meets, for the assignments that must not be chosen.
template <class>
inline constexpr bool never = false;

template <class given_type, class T>
concept converts_to = std::is_convertible_v<const given_type&, T>;

#if defined(KELBO12_STEPS)
// A value with the place in the source that gave it: the defaults of the
// converting constructor are filled in where the conversion stands, which for
// an assignment's right-hand side is the assignment's line.
template <class T>
struct at {
    template <converts_to<T> given_type>
    // NOLINTNEXTLINE(google-explicit-constructor): implicit, or the assignments would have to say so
    at(const given_type& given, const char* given_file = __builtin_FILE(), int given_line = __builtin_LINE())
        : value(static_cast<T>(given)), file(given_file), line(given_line)
    {
    }
    // NOLINTNEXTLINE(google-explicit-constructor): it stands for the value itself
    operator T() const { return value; }

    T value;
    const char* file;
    int line;
};
#else
// Elsewhere a value is only itself, and the functions that take one are the same functions.
template <class T>
using at = T;
#endif

template <class T>
void raised(run::failure_kind kind, const at<T>& where)
{
    raised(kind, where.file, where.line);
}

template <class T>
void writing(const char* function, unsigned long writes, const at<T>& caller)
{
    writing(function, writes, caller.file, caller.line);
}

template <class T>
void cell_taken(const void* storage, const at<T>& size)
{
    cell_taken(storage, size.value, size.file, size.line);
}

// A field of a cell, value or next, that reports each store into it.
template <class T, name label>
class field {
public:
    field() = default;
    field(const field&) = delete;
    field(field&&) = delete;
    // Declared so that none is declared for them, and never viable: a store of
    // another field's value goes through at<T> too, which knows its line.
    // (clang-format 14 and 19 lay out a requires-clause each its own way.)
    // clang-format off
    field& operator=(const field&) requires never<T> = delete;
    field& operator=(field&&) requires never<T> = delete;
    // clang-format on
    ~field() = default;

    field& operator=(at<T> given)
    {
        raw_ = given.value;
        stored(label.text, this, raw_, given.file, given.line);
        return *this;
    }
    // NOLINTNEXTLINE(google-explicit-constructor): reads of the field read its value
    operator T() const { return raw_; }
    // Only ever used on next, whose T is a pointer.
    T operator->() const { return raw_; }

private:
    T raw_;  // left as the storage had it until the script stores into it
};

// One of the script's references, which reports each assignment and its start.
template <class T, name label>
class local {
public:
    // NOLINTNEXTLINE(google-explicit-constructor): initialised as the reference it stands for
    local(T given, const char* file = __builtin_FILE(), int line = __builtin_LINE()) : raw_(given)
    {
        reference_set(label.text, raw_, file, line);
    }
    local(const local&) = delete;
    local(local&&) = delete;
    // clang-format off
    local& operator=(const local&) requires never<T> = delete;
    local& operator=(local&&) requires never<T> = delete;
    // clang-format on
    ~local() = default;

    local& operator=(at<T> given)
    {
        raw_ = given.value;
        reference_set(label.text, raw_, given.file, given.line);
        return *this;
    }
    // NOLINTNEXTLINE(google-explicit-constructor): reads of the reference read the address
    operator T() const { return raw_; }
    T operator->() const { return raw_; }
    decltype(auto) operator*() const { return *raw_; }

private:
    T raw_;
};

// A next or a reference compared with null, as a condition of the script's ifs
// and whiles compares it in the page's module: the copy of the script hands each
// to tested(), which reports it with its outcome, on the condition's line, and
// gives the outcome.
struct comparison {
    const char* subject;        // the field's label, next, or the reference's name
    const void* field_address;  // where the field is, so that the report names its cell; null for a reference
    const void* held;
    bool equal;  // == rather than !=

    // NOLINTNEXTLINE(google-explicit-constructor): it stands for its outcome
    operator bool() const { return (held == nullptr) == equal; }
};

bool tested(const comparison& condition, const char* file = __builtin_FILE(), int line = __builtin_LINE());

template <class T, name label>
comparison operator==(const field<T*, label>& operand, std::nullptr_t)
{
    return {label.text, &operand, static_cast<T*>(operand), true};
}

template <class T, name label>
comparison operator!=(const field<T*, label>& operand, std::nullptr_t)
{
    return {label.text, &operand, static_cast<T*>(operand), false};
}

template <class T, name label>
comparison operator==(const local<T*, label>& operand, std::nullptr_t)
{
    return {label.text, nullptr, static_cast<T*>(operand), true};
}

template <class T, name label>
comparison operator!=(const local<T*, label>& operand, std::nullptr_t)
{
    return {label.text, nullptr, static_cast<T*>(operand), false};
}

}  // namespace steps
