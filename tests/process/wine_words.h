#pragma once

#include <string>

#include "tests/process/process_runner.h"

// What Wine itself says on a program's streams, apart from what the program
// writes: the process tests under Wine turn its error channel on, so that a run
// Wine spoils leaves Wine's own words in the test log.
namespace wine_words {

// Whether the programs under test run under Wine (KELBO12_UNDER_WINE=1).
bool under_wine();

// Takes Wine's own lines (its debug channels' "0024:err:module:...", its
// loader's "wine: ..." and a program's lost link to the Wine server, "wine
// client error:...") out of what a run captured, prints them to the test
// log, and names Wine's early end there: status 1 with nothing written by the
// program where the run can see it, standard error included, which a program
// that ran its own code never gives (it ends with status 1 after its report).
void take_from(process::outcome& result, const process::setup& how);

}  // namespace wine_words
