/*
 * Runs the fault-injecting build under chosen plans and compares both output streams and the exit
 * status with what each plan must produce. The parameterised cases pair a plan with its expected
 * output and report, and run_with_fault passes the plan through the environment. A plan's numbers
 * count calls, so they hold only while the program makes its requests, checks and writes in the
 * same order.
 */
#include <gtest/gtest.h>

#include <set>
#include <string>

#include "tests/process/expected.h"
#include "tests/process/process_runner.h"
#include "tests/support/source_lines.h"

// Faults that only the fault-injecting build can make: a heap that refuses a
// cell, a null check that finds null, a single refused write.

namespace {

using expected::field;
using expected::lines;

struct fault_case {
    std::string name;
    std::string plan;
    // Written with plain \n, as is report; the test converts both to the platform's line ends.
    std::string out;
    std::string report;
};

process::outcome run_with_fault(const std::string& plan, process::error_output err = process::error_output::captured)
{
    process::setup s;
    // Replaces any KELBO12_FAULT of the test run's own, since the runner drops an inherited entry
    // of the same name.
    s.extra_environment = {"KELBO12_FAULT=" + plan};
    s.standard_error = err;
    return process::run(expected::fault_program(), s);
}

class injected_fault : public testing::TestWithParam<fault_case> {};

TEST_P(injected_fault, ends_the_run_through_one_report_and_status_1)
{
    const fault_case& c = GetParam();
    const process::outcome run = run_with_fault(c.plan);
    EXPECT_EQ(run.out, expected::with_line_ends(c.out));
    EXPECT_EQ(run.err, expected::with_line_ends(c.report));
    EXPECT_EQ(run.exit_status, 1);
}

std::string storage_report()
{
    return expected::report("STORAGE_ERROR", "heap exhausted");
}

std::string access_report(long line)
{
    EXPECT_GT(line, 0);
    return expected::report("CONSTRAINT_ERROR", "kelbo12:" + std::to_string(line) + " access check failed");
}

std::string device_report(long line)
{
    EXPECT_GT(line, 0);
    return expected::report("QOR.IO_EXCEPTIONS.DEVICE_ERROR", source_lines::writer_at(line));
}

const std::string creating = "Creating a new cell with value: ";

// heap:1 and heap:2 leave the same output, as nothing is written between the first two requests.
// heap:3 strikes after the text in creating has gone out, so a line has begun and the expected
// output ends it before the report.
INSTANTIATE_TEST_SUITE_P(heap, injected_fault,
                         testing::Values(fault_case{"first_cell", "heap:1", lines(1), storage_report()},
                                         fault_case{"second_cell", "heap:2", lines(1), storage_report()},
                                         fault_case{"third_cell_ends_the_begun_line", "heap:3",
                                                    lines(7) + creating + "\n", storage_report()}),
                         [](const testing::TestParamInfo<fault_case>& p) { return p.param.name; });

// The checks in the order the script meets them: the first walk tests 14, 21
// and 21 again; the insertion tests head; the second walk tests 14, 35, 35, 21, 21.
INSTANTIATE_TEST_SUITE_P(
    null_check, injected_fault,
    testing::Values(fault_case{"first_walk_head", "null:1", lines(6) + field(14) + "\n",
                               access_report(source_lines::first_walk_end_check())},
                    fault_case{"first_walk_step", "null:2", lines(6) + field(14) + "\n",
                               access_report(source_lines::first_walk_step_check())},
                    fault_case{"first_walk_end", "null:3", lines(7),
                               access_report(source_lines::first_walk_end_check())},
                    // The insertion's check is the one the documented example names: line 96.
                    fault_case{"insertion", "null:4", lines(9), access_report(96)},
                    fault_case{"second_walk_head", "null:5", lines(10) + field(14) + "\n",
                               access_report(source_lines::second_walk_end_check())},
                    fault_case{"second_walk_step", "null:6", lines(10) + field(14) + "\n",
                               access_report(source_lines::second_walk_step_check())},
                    fault_case{"second_walk_middle", "null:7", lines(10) + field(14) + field(35) + "\n",
                               access_report(source_lines::second_walk_end_check())},
                    fault_case{"second_walk_last_step", "null:8", lines(10) + field(14) + field(35) + "\n",
                               access_report(source_lines::second_walk_step_check())},
                    fault_case{"second_walk_end", "null:9", lines(10) + field(14) + field(35) + field(21) + "\n",
                               access_report(source_lines::second_walk_end_check())}),
    [](const testing::TestParamInfo<fault_case>& p) { return p.param.name; });

// Every check site stands on a line of its own, so a report tells which walk and which step failed.
TEST(injected_fault, the_five_check_sites_name_five_lines)
{
    const std::set<long> sites = {source_lines::first_walk_end_check(), source_lines::first_walk_step_check(),
                                  source_lines::insertion_check(), source_lines::second_walk_end_check(),
                                  source_lines::second_walk_step_check()};
    // Equal lines would collapse in the set, so five entries mean five different lines.
    EXPECT_EQ(sites.size(), 5U);
    EXPECT_EQ(sites.count(0), 0U);
    // The null:4 case spells out 96, so a moved check shows up here as well.
    EXPECT_EQ(source_lines::insertion_check(), 96);
}

const std::string first_text = "This program will create nodes in a linked list ";

INSTANTIATE_TEST_SUITE_P(
    write, injected_fault,
    testing::Values(
        fault_case{"first_text", "refuse:1", "", device_report(source_lines::put_text_refusal())},
        fault_case{"mid_line_then_line_end_taken", "refuse:2", first_text + "\n",
                   device_report(source_lines::put_text_refusal())},
        fault_case{"mid_line_and_line_end_refused", "refuse_from:2", first_text,
                   expected::report("PROGRAM_ERROR", source_lines::writer_at(source_lines::new_line_refusal()))},
        fault_case{"line_end_then_shutdown_line_end_taken", "refuse:4", lines(1),
                   device_report(source_lines::new_line_refusal())},
        fault_case{"whole_put_line", "refuse:8", lines(2), device_report(source_lines::put_line_refusal())}),
    [](const testing::TestParamInfo<fault_case>& p) { return p.param.name; });

TEST(injected_fault, plans_past_the_last_site_leave_a_normal_run)
{
    // Each number lies past the last call of its kind: heap:3 and null:9 above are the last that
    // strike, and a full run makes fewer than 26 stream writes. A program that gains a cell, a
    // check or enough writes needs new numbers here.
    for (const char* plan : {"heap:4", "null:10", "refuse:26"}) {
        const process::outcome run = run_with_fault(plan);
        EXPECT_EQ(run.out, expected::with_line_ends(expected::transcript())) << plan;
        EXPECT_EQ(run.err, "") << plan;
        EXPECT_EQ(run.exit_status, 0) << plan;
    }
}

TEST(injected_fault, on_a_shared_console_the_report_follows_an_empty_line)
{
    const process::outcome run = run_with_fault("refuse:2", process::error_output::with_output);
    // Standard error shares the output's file here, so the report lands in run.out and run.err
    // stays empty. Shutdown's line end and the report's leading one together make the empty line.
    EXPECT_EQ(run.out, expected::with_line_ends(first_text + "\n" + device_report(source_lines::put_text_refusal())));
    EXPECT_EQ(run.err, "");
    EXPECT_EQ(run.exit_status, 1);
}

// Every case above compares standard error byte for byte while the guard
// refuses all allocation after the fault: none of them asked the heap. This
// shows the guard would have said so.
TEST(injected_fault, the_allocation_guard_speaks_up_when_the_failure_road_allocates)
{
    if (!expected::allocation_guarded()) {
        GTEST_SKIP() << "the allocation guard replaces the C library's allocator on Linux: it is built into the "
                        "Linux fault builds only, and not with the sanitizers";
    }
    // The probe allocates as soon as the first cell is refused. The guard's line is expected after
    // the report, with the status still 1.
    const process::outcome run = run_with_fault("heap:1,probe");
    EXPECT_EQ(run.err, storage_report() + "allocation guard: the failure road asked the heap for storage\n");
    EXPECT_EQ(run.exit_status, 1);
}

}  // namespace
