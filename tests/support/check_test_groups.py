#!/usr/bin/env python3
"""check_test_groups.py PROGRAM GROUPS: checks that every case of a folder's
test program belongs to exactly one of its groups, as cmake/OstrelTesting.cmake
registers them. GROUPS holds a line per group: its name and its GoogleTest
filter. A case that no group's filter selects would never run; one that two
select would run twice. Exits 1 naming them, 0 when each case has one group.
"""
import fnmatch
import os
import subprocess
import sys


def cases(program):
    """The cases PROGRAM lists, as Suite.Case. The program starts once: under a
    sanitizer a start costs seconds, and a folder has dozens of groups."""
    environment = dict(os.environ)
    environment.pop("GTEST_FILTER", None)
    listing = subprocess.run([program, "--gtest_list_tests"], capture_output=True, text=True,
                             check=True, env=environment).stdout
    found, suite = [], None
    for line in listing.splitlines():
        if not line.strip():
            continue
        if not line.startswith(" "):
            suite = line.split("#")[0].strip()
        else:
            found.append(suite + line.split("#")[0].strip())
    return found


def selects(gtest_filter, case):
    """Whether GoogleTest's filter POSITIVE[-NEGATIVE] (patterns parted by ':',
    with '*' and '?') selects CASE."""
    positive, _, negative = gtest_filter.partition("-")
    def matches(patterns):
        return any(fnmatch.fnmatchcase(case, p) for p in patterns.split(":") if p)
    return matches(positive or "*") and not matches(negative)


def main():
    program, groups_file = sys.argv[1:3]
    owners = {case: [] for case in cases(program)}
    with open(groups_file) as f:
        for line in f:
            if line.strip():
                group, gtest_filter = line.split(None, 1)
                for case in owners:
                    if selects(gtest_filter.strip(), case):
                        owners[case].append(group)
    problems = [f"{case}: in no group" for case, groups in owners.items() if not groups]
    problems += [f"{case}: in {' and '.join(groups)}" for case, groups in owners.items() if len(groups) > 1]
    for problem in problems:
        print(problem)
    print(f"check_test_groups: {len(owners) - len(problems)} of {len(owners)} cases in exactly one group")
    sys.exit(1 if problems else 0)


if __name__ == "__main__":
    main()
