#pragma once

// A test process that abort ends takes its coverage counts with it, as abort
// skips exit's steps. In the coverage tree this has them written first; in
// every other tree it does nothing.
namespace coverage_counts {

void kept_if_aborted();

}  // namespace coverage_counts
