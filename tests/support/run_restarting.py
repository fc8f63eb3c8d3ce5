#!/usr/bin/env python3
"""run_restarting.py PROGRAM [ARGUMENTS...]: runs the cases of a test program
of a thread-sanitizer build that GTEST_FILTER selects, in as few processes as
the sanitizer allows, and exits 0 when each ran and passed.

The program (cmake/tsan_test_cases.cpp) ends early after a case that started
a child process, since the sanitizer loses the worker pool's hand-offs in the
cases after it; it writes each case that ended, and "restart" when it ended
early, to the file this names in OSTREL_TEST_CASE_LOG. The program then runs
again on the cases that have not run, in GoogleTest's order, so no case runs
twice and none is left out. A process that ends otherwise (a crash, a
sanitizer's abort) ends the run: its output names the case it was in.
"""
import os
import subprocess
import sys
import tempfile


def without(gtest_filter, cases):
    """GoogleTest's filter POSITIVE[-NEGATIVE] with CASES excluded too."""
    if not cases:
        return gtest_filter
    positive, dash, negative = gtest_filter.partition("-")
    excluded = ([negative] if dash and negative else []) + cases
    return (positive or "*") + "-" + ":".join(excluded)


def run(command, gtest_filter, log):
    """Runs the program once on the cases of GTEST_FILTER; returns its status,
    the cases that ended, those of them that failed and whether it ended
    early on purpose."""
    open(log, "w").close()
    environment = dict(os.environ, GTEST_FILTER=gtest_filter, OSTREL_TEST_CASE_LOG=log)
    status = subprocess.call(command, env=environment)
    with open(log) as f:
        lines = f.read().splitlines()
    ended = [line.split(" ", 1)[1] for line in lines if line.startswith(("ended ", "failed "))]
    failed = [line.split(" ", 1)[1] for line in lines if line.startswith("failed ")]
    return status, ended, failed, "restart" in lines


def main():
    command = sys.argv[1:]
    gtest_filter = os.environ.get("GTEST_FILTER", "*")
    done, failed_cases, failed, processes = [], [], 0, 0
    with tempfile.TemporaryDirectory() as folder:
        log = os.path.join(folder, "cases")
        while True:
            status, ended, failing, restart = run(command, without(gtest_filter, done), log)
            processes += 1
            failed_cases += failing
            again = [case for case in ended if case in done]
            done += ended
            failed = failed or status
            if again or (restart and not ended):
                print("run_restarting: the program ran " + (", ".join(again) + " again" if again else "no case"),
                      flush=True)
                failed = failed or 1
                break
            if not restart:
                break
    print(f"run_restarting: {len(done)} cases in {processes} processes"
          + (", failed: " + " ".join(failed_cases) if failed_cases else ""), flush=True)
    sys.exit(failed and (failed if 0 < failed < 256 else 1))


if __name__ == "__main__":
    main()
