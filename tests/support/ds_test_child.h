#pragma once

// The running test case run again in a child process of the same program,
// for a step that may end or hang the process it runs in (an abort inside a
// library, a wait for memory that never comes): the child fails alone, and
// the parent says how it ended. The child tells itself apart by a variable
// of the environment it is given.

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QProcessEnvironment>
#include <QString>

#include <iostream>

struct DSTestChildRun
{
    // False when the child was still running after the time allowed, and
    // was killed.
    bool finished = false;
    QProcess::ExitStatus exitStatus = QProcess::CrashExit;
    int exitCode = -1;
    // Its standard output; its errors go to this process's.
    QString output;
};

// Runs the current test case again with the environment, without a core
// file should it crash, and waits for it up to `milliseconds`.
inline DSTestChildRun ds_run_test_case_again(const QProcessEnvironment &environment, int milliseconds = 120000)
{
    const ::testing::TestInfo *test = ::testing::UnitTest::GetInstance()->current_test_info();
    QProcess child;
    child.setProcessEnvironment(environment);
    child.setProcessChannelMode(QProcess::ForwardedErrorChannel);
    child.start(QStringLiteral("/bin/sh"),
                {QStringLiteral("-c"), QStringLiteral("ulimit -c 0 && exec \"$0\" \"$1\""),
                 QFile::symLinkTarget(QStringLiteral("/proc/self/exe")),
                 QStringLiteral("--gtest_filter=%1.%2").arg(QString::fromLatin1(test->test_suite_name()),
                                                             QString::fromLatin1(test->name()))});
    DSTestChildRun run;
    run.finished = child.waitForFinished(milliseconds);
    if (!run.finished) {
        child.kill();
        child.waitForFinished();
    }
    run.exitStatus = child.exitStatus();
    run.exitCode = child.exitCode();
    run.output = QString::fromUtf8(child.readAllStandardOutput());
    return run;
}

// Passes the child's output on, then checks that the child ended by itself
// with status 0 after the line "checked" that its last check prints.
inline void ds_expect_child_checked(const DSTestChildRun &child)
{
    std::cout << child.output.toStdString();
    ASSERT_TRUE(child.finished) << "the child never ended";
    EXPECT_EQ(child.exitStatus, QProcess::NormalExit);
    EXPECT_EQ(child.exitCode, 0);
    EXPECT_TRUE(child.output.contains(QStringLiteral("\nchecked\n"))) << "the child ran every check";
}
