#!/usr/bin/env python3
"""run_restarting_test.py RUNNER: runs the thread-sanitizer build's case runner
(tests/support/run_restarting.py) on a stand-in for a test program that keeps
its protocol: it runs the cases its GTEST_FILTER selects, in order, writes
each that ended to the runner's file and, after a case that starts a child
process while cases are left, writes "restart" and exits. Fails unless every
case runs exactly once, in order, in the expected number of processes, and
the runner's status tells a failed case, a crash and a clean run apart.
"""
import os
import subprocess
import sys
import tempfile

# The stand-in: CASES in order; those in STARTING start a child process, a
# case in FAILING fails and one in CRASHING ends the process.
PROGRAM = r'''
import fnmatch, os, sys
cases = os.environ["CASES"].split()
starting = os.environ.get("STARTING", "").split()
failing = os.environ.get("FAILING", "").split()
crashing = os.environ.get("CRASHING", "").split()
positive, _, negative = os.environ["GTEST_FILTER"].partition("-")
def selected(case):
    matches = lambda patterns: any(fnmatch.fnmatchcase(case, p) for p in patterns.split(":") if p)
    return matches(positive or "*") and not matches(negative)
chosen = [case for case in cases if selected(case)]
log = os.environ.get("OSTREL_TEST_CASE_LOG")
failed = 0
for number, case in enumerate(chosen, 1):
    print("[ RUN      ] " + case, flush=True)
    if case in crashing:
        os.abort()
    failed += case in failing
    with open(log, "a") as f:
        f.write(("failed " if case in failing else "ended ") + case + "\n")
    if case in starting and number < len(chosen):
        with open(log, "a") as f:
            f.write("restart\n")
        sys.exit(1 if failed else 0)
sys.exit(1 if failed else 0)
'''

CASES = "A.one A.two B.one B.two B.three C.one"


def run(runner, program, gtest_filter="*", **kinds):
    environment = dict(os.environ, CASES=CASES, GTEST_FILTER=gtest_filter,
                       **{kind.upper(): " ".join(cases) for kind, cases in kinds.items()})
    result = subprocess.run([sys.executable, runner, sys.executable, program],
                            capture_output=True, text=True, env=environment, timeout=120)
    ran = [line.split()[-1] for line in result.stdout.splitlines() if line.startswith("[ RUN")]
    summary = result.stdout.splitlines()[-1] if result.stdout else ""
    processes = int(summary.split(" cases in ")[1].split()[0]) if " cases in " in summary else 0
    named = summary.split("failed: ")[1].split() if "failed: " in summary else []
    return result.returncode, ran, processes, named


def main():
    runner = sys.argv[1]
    problems = []

    def expect(what, got, wanted):
        if got != wanted:
            problems.append(f"{what}: {got}, expected {wanted}")

    with tempfile.TemporaryDirectory() as folder:
        program = os.path.join(folder, "program.py")
        with open(program, "w") as f:
            f.write(PROGRAM)
        every = CASES.split()
        expect("no child", run(runner, program), (0, every, 1, []))
        expect("children", run(runner, program, starting=["A.two", "B.two"]), (0, every, 3, []))
        expect("a child in the last case", run(runner, program, starting=["C.one"]), (0, every, 1, []))
        expect("a filter with exclusions",
               run(runner, program, "A.*:B.*-B.one", starting=["A.one", "B.two"]),
               (0, ["A.one", "A.two", "B.two", "B.three"], 3, []))
        status, ran, processes, named = run(runner, program, starting=["A.one"], failing=["A.one", "C.one"])
        expect("failed cases", (status != 0, ran, processes, named), (True, every, 2, ["A.one", "C.one"]))
        status, ran, processes, named = run(runner, program, starting=["A.one"], failing=["C.one"])
        expect("a case failed in the last process", (status != 0, ran, named), (True, every, ["C.one"]))
        status, ran, _, _ = run(runner, program, starting=["A.one"], crashing=["B.one"])
        expect("a crash", (status != 0, ran), (True, ["A.one", "A.two", "B.one"]))
    for problem in problems:
        print(problem)
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
