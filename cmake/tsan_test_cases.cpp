// Linked into every test program of a thread-sanitizer build, beside
// tsan_suppressions.cpp: how a program's cases share one process.
//
// A group's cases run in one process (tests/support/run_restarting.py), so
// that the process's start, Qt's and the worker pool's are paid once. Two
// things that a process per case gave for free are kept here:
//  - A race fails the case it was reported in, by name ("[  FAILED  ]
//    Suite.Case"), not only the process at its exit.
//  - Once a process that has run the worker pool forks, the sanitizer no
//    longer sees the pool's hand-offs and reports races in the row loops
//    that follow. When the runner asks for it (OSTREL_TEST_CASE_LOG names a
//    file), a case that starts a child process runs first in its process,
//    and the program ends after it; the runner starts the program again on
//    the cases not yet run. Every case that ends is written to the file, as
//    "ended" or "failed".
#include <gtest/gtest.h>

#include <dirent.h>
#include <sys/resource.h>
#include <sys/types.h>
#include <pthread.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fstream>
#include <set>
#include <string>

namespace {

// Reports the sanitizer printed and did not suppress. Written inside the
// sanitizer's runtime, read with atomics.
int s_reports = 0;
// fork() calls: a child that has not ended yet shows in no other count.
int s_forks = 0;
// Set while a case runs in a process that has run another before it, and
// the runner may start the program again.
int s_fresh_process_needed = 0;
const char *s_log = nullptr;

// Before a fork: in a process whose earlier cases started the worker pool,
// the sanitizer would lose the pool's hand-offs in every loop after the
// fork, this case's own included. The process ends before the fork, the
// case's run unfinished and unreported, and the runner starts the case
// again as the first of a new process.
void before_fork()
{
    __atomic_fetch_add(&s_forks, 1, __ATOMIC_RELAXED);
    if (!__atomic_load_n(&s_fresh_process_needed, __ATOMIC_RELAXED))
        return;
    const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
    const testing::TestInfo *test = unit.current_test_info();
    std::printf("[ RESTART  ] %s.%s starts a child process: it runs again, first in a new process\n",
                test ? test->test_suite_name() : "", test ? test->name() : "");
    std::fflush(stdout);
    if (FILE *log = std::fopen(s_log, "a")) {
        std::fputs("restart\n", log);
        std::fclose(log);
    }
    _exit(unit.failed_test_count() > 0 || __atomic_load_n(&s_reports, __ATOMIC_RELAXED) > 0 ? 1 : 0);
}

int reports()
{
    return __atomic_load_n(&s_reports, __ATOMIC_RELAXED);
}

// A summary of this process's children: the ones that have ended (the
// system's account of their use, to which any process adds), the ones that
// have not (their ids) and the forks. Two summaries differ when a child was
// started in between, however it was started (fork, posix_spawn, a raw
// clone).
std::string children()
{
    std::string summary = std::to_string(__atomic_load_n(&s_forks, __ATOMIC_RELAXED));
    rusage ended{};
    getrusage(RUSAGE_CHILDREN, &ended);
    for (long count : {long(ended.ru_minflt), long(ended.ru_majflt), long(ended.ru_nvcsw),
                       long(ended.ru_nivcsw), long(ended.ru_utime.tv_sec), long(ended.ru_utime.tv_usec),
                       long(ended.ru_stime.tv_sec), long(ended.ru_stime.tv_usec)})
        summary += ' ' + std::to_string(count);
    std::set<std::string> running;
    const std::string tasks = "/proc/self/task/";
    if (DIR *threads = opendir(tasks.c_str())) {
        while (const dirent *thread = readdir(threads)) {
            std::ifstream list(tasks + thread->d_name + "/children");
            for (std::string id; list >> id;)
                running.insert(id);
        }
        closedir(threads);
    }
    for (const std::string &id : running)
        summary += " child " + id;
    return summary;
}

std::string case_name(const testing::TestInfo &test)
{
    return std::string(test.test_suite_name()) + '.' + test.name();
}

// Fails the case during which the sanitizer reported a race. Runs before
// the result printer's end of a case, so the case shows as failed.
class RaceFailures : public testing::EmptyTestEventListener
{
    void OnTestStart(const testing::TestInfo &) override { before_ = reports(); }
    void OnTestEnd(const testing::TestInfo &) override
    {
        if (const int found = reports() - before_)
            ADD_FAILURE() << "ThreadSanitizer reported " << found << " race(s) during this case (above)";
    }

    int before_ = 0;
};

// Writes each case that ended to the runner's file and, after a case that
// started a child process, ends the program if cases are left to run. Runs
// after the result printer's end of a case, so the case's result is printed.
class Restarts : public testing::EmptyTestEventListener
{
public:
    explicit Restarts(std::string log) : log_(std::move(log)) {}

private:
    void OnTestStart(const testing::TestInfo &) override
    {
        before_ = children();
        __atomic_store_n(&s_fresh_process_needed, ended_ > 0 ? 1 : 0, __ATOMIC_RELAXED);
    }
    void OnTestEnd(const testing::TestInfo &test) override
    {
        __atomic_store_n(&s_fresh_process_needed, 0, __ATOMIC_RELAXED);
        std::ofstream(log_, std::ios::app) << (test.result()->Failed() ? "failed " : "ended ")
                                           << case_name(test) << '\n';
        const testing::UnitTest &unit = *testing::UnitTest::GetInstance();
        if (++ended_ == unit.test_to_run_count() || children() == before_)
            return;
        std::ofstream(log_, std::ios::app) << "restart\n";
        std::fflush(stdout);
        // The sanitizer's exit handler still turns the status into its own
        // when it reported anything.
        std::exit(unit.failed_test_count() > 0 ? 1 : 0);
    }

    std::string log_;
    std::string before_;
    int ended_ = 0;
};

bool install()
{
    pthread_atfork(before_fork, nullptr, nullptr);
    testing::TestEventListeners &listeners = testing::UnitTest::GetInstance()->listeners();
    if (const char *log = std::getenv("OSTREL_TEST_CASE_LOG")) {
        // Before the printer, so that its ends come after the printer's.
        testing::TestEventListener *printer = listeners.Release(listeners.default_result_printer());
        s_log = strdup(log);
        listeners.Append(new Restarts(log));
        listeners.Append(printer);
        // Children of this program (a case run again in a new process) run
        // as programs of their own.
        unsetenv("OSTREL_TEST_CASE_LOG");
    }
    listeners.Append(new RaceFailures);
    return true;
}

[[maybe_unused]] const bool s_installed = install();

} // namespace

// The sanitizer's hook before it prints a report; it returns whether the
// report is suppressed, which it leaves as it is. Not instrumented: it runs
// inside the sanitizer's runtime.
namespace __tsan {
struct ReportDesc;
__attribute__((no_sanitize_thread)) bool OnReport(const ReportDesc *, bool suppressed)
{
    if (!suppressed)
        __atomic_fetch_add(&s_reports, 1, __ATOMIC_RELAXED);
    return suppressed;
}
} // namespace __tsan
