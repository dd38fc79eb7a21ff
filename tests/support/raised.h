#pragma once

#include <csetjmp>
#include <optional>
#include <string>
#include <utility>

#include "run/failure.h"

// Runs an action that may raise and gives back what was raised, if anything.
// The failure handler jumps back here instead of ending the process; the frames
// it skips hold nothing that needs destroying.
namespace raised {

struct failure {
    run::failure_kind kind;
    std::string message;
};

std::jmp_buf& landing();
void install();
void uninstall();

template <class Action>
std::optional<failure> by(Action&& action)
{
    install();
    if (setjmp(landing()) == 0) {
        std::forward<Action>(action)();
        uninstall();
        return std::nullopt;
    }
    uninstall();
    const run::exception_occurrence& occurrence = run::failure_in_flight();
    return failure{occurrence.kind, std::string(occurrence.message())};
}

}  // namespace raised
