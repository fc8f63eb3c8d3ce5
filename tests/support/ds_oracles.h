#pragma once

#include <gtest/gtest.h>

#include <QByteArray>
#include <QFile>
#include <QFileInfo>
#include <QProcess>
#include <QStandardPaths>
#include <QString>
#include <QStringList>
#include <QTemporaryDir>

// The independent programs that some tests compare with at run time (R,
// PSPP, LibreOffice; scripts/install-oracles installs them). The
// environment's OSTREL_ORACLES says what their absence means:
//   "0"    every comparison with an oracle is skipped, present or not;
//   "1"    a missing oracle, or one that fails to run, fails the test (CI,
//          which has installed them);
//   unset  a missing oracle skips the comparison.
// A skipped comparison is reported as skipped, never as passed.
enum class DSOracleMode { Off, WhenInstalled, Required };

inline DSOracleMode ds_oracle_mode()
{
    const QByteArray mode = qgetenv("OSTREL_ORACLES");
    if (mode == "0")
        return DSOracleMode::Off;
    return mode == "1" ? DSOracleMode::Required : DSOracleMode::WhenInstalled;
}

// Declares `const QString path` with the oracle program's full path, or
// leaves the test (skipped or failed, as above) when it cannot be run.
#define DS_FIND_ORACLE(path, program)                                                                       \
    const QString path = QStandardPaths::findExecutable(QStringLiteral(program));                          \
    do {                                                                                                    \
        if (ds_oracle_mode() == DSOracleMode::Off)                                                          \
            GTEST_SKIP() << "OSTREL_ORACLES=0: the comparison with " program " is skipped";                 \
        if (path.isEmpty() && ds_oracle_mode() == DSOracleMode::Required)                                  \
            FAIL() << program " is not installed (scripts/install-oracles installs it)";                    \
        if (path.isEmpty())                                                                                 \
            GTEST_SKIP() << program " is not installed: the comparison with it is skipped";                 \
    } while (false)

// The program that runs a text of the syntax as pasted: PSPP for SPSS's
// syntax, else R; found, skipped or failed as DS_FIND_ORACLE says.
#define DS_FIND_SYNTAX_ORACLE(path, syntax)                                                                 \
    QString path;                                                                                           \
    if ((syntax) == ds_syntax_spss) {                                                                       \
        DS_FIND_ORACLE(found_, "pspp");                                                                     \
        path = found_;                                                                                      \
    } else {                                                                                                \
        DS_FIND_ORACLE(found_, "Rscript");                                                                  \
        path = found_;                                                                                      \
    }

// After an oracle ran and failed (a missing package of R, say): fails the
// test where the oracles are required, else skips it with the reason.
#define DS_ORACLE_FAILED(reason)                                                                            \
    do {                                                                                                    \
        if (ds_oracle_mode() == DSOracleMode::Required)                                                     \
            FAIL() << reason;                                                                               \
        GTEST_SKIP() << reason;                                                                             \
    } while (false)

// Runs an oracle program (a path from DS_FIND_ORACLE) on a fixture-making
// script with the file to write as its last argument, in the script's
// folder, and answers what the script wrote: the expected values as the
// oracle gives them now. An empty answer, with the reason in *error, when
// the script fails (a missing package, say).
inline QByteArray ds_run_fixture_script(const QString &program, const QString &script, QString *error,
                                        const QStringList &arguments = {})
{
    QTemporaryDir scratch;
    const QString out = scratch.filePath(QStringLiteral("expected.txt"));
    QProcess run;
    run.setWorkingDirectory(QFileInfo(script).absolutePath());
    run.start(program, QStringList{script} + arguments + QStringList{out});
    if (!run.waitForFinished(300000) || run.exitStatus() != QProcess::NormalExit || run.exitCode() != 0) {
        *error = program + QStringLiteral(" ") + script + QStringLiteral(" failed: ")
                 + QString::fromLocal8Bit(run.readAllStandardError());
        return {};
    }
    QFile file(out);
    if (!file.open(QIODevice::ReadOnly)) {
        *error = script + QStringLiteral(" wrote nothing");
        return {};
    }
    return file.readAll();
}

// Declares `const std::string text` with what the fixture-making script
// (a path under the test's source folder) writes when the oracle program
// runs it now, with the further arguments given; leaves the test (skipped
// or failed, as DS_FIND_ORACLE and DS_ORACLE_FAILED say) when it cannot.
#define DS_RUN_FIXTURE_SCRIPT(text, program, script, ...)                                                  \
    DS_FIND_ORACLE(text##_program, program);                                                               \
    QString text##_error;                                                                                  \
    const QByteArray text##_out = ds_run_fixture_script(text##_program, QStringLiteral(script), &text##_error, \
                                                        ##__VA_ARGS__);                                    \
    if (text##_out.isEmpty())                                                                              \
        DS_ORACLE_FAILED(text##_error.toStdString());                                                      \
    const std::string text = text##_out.toStdString()
