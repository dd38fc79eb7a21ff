/*
 * Turns a raised failure into a jump back into by; the single jump buffer and saved handler mean
 * that calls of by must not nest.
 */
#include "tests/support/raised.h"

namespace raised {

namespace {

std::jmp_buf jump_target;
run::failure_handler replaced = nullptr;

[[noreturn]] void jump_back(const run::exception_occurrence& /*occurrence*/)
{
    std::longjmp(jump_target, 1);
}

}  // namespace

std::jmp_buf& landing()
{
    return jump_target;
}

void install()
{
    replaced = run::set_failure_handler(&jump_back);
}

void uninstall()
{
    run::set_failure_handler(replaced);
}

}  // namespace raised
