#!/usr/bin/env python3
"""check_test_groups.py PROGRAM GROUPS: checks that every case of a folder's
test program belongs to exactly one of its groups, as cmake/OstrelTesting.cmake
registers them. GROUPS holds a line per group: its name and its GoogleTest
filter. A case that no group's filter selects would never run; one that two
select would run twice. Exits 1 naming them, 0 when each case has one group.
"""
import os
import subprocess
import sys


def cases(program, gtest_filter=None):
    """The cases PROGRAM lists, as Suite.Case, under GTEST_FILTER."""
    environment = dict(os.environ)
    environment.pop("GTEST_FILTER", None)
    arguments = [program, "--gtest_list_tests"]
    if gtest_filter:
        arguments.append(f"--gtest_filter={gtest_filter}")
    listing = subprocess.run(arguments, capture_output=True, text=True, check=True,
                             env=environment).stdout
    found, suite = [], None
    for line in listing.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            found.append(suite + line.split("#")[0].strip())
    return found


def main():
    program, groups_file = sys.argv[1:3]
    owners = {case: [] for case in cases(program)}
    with open(groups_file) as f:
        for line in f:
            if line.strip():
                group, gtest_filter = line.split(None, 1)
                for case in cases(program, gtest_filter.strip()):
                    owners.setdefault(case, []).append(group)
    problems = [f"{case}: in no group" for case, groups in owners.items() if not groups]
    problems += [f"{case}: in {' and '.join(groups)}" for case, groups in owners.items() if len(groups) > 1]
    for problem in problems:
        print(problem)
    print(f"check_test_groups: {len(owners) - len(problems)} of {len(owners)} cases in exactly one group")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
