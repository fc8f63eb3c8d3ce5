#include "x_display.h"

#include <QStandardPaths>
#include <QTest>

bool TestXDisplay::programsInstalled(const QStringList &programs, QString *missing)
{
    for (const QString &program : programs)
        if (QStandardPaths::findExecutable(program).isEmpty()) {
            *missing = program;
            return false;
        }
    return true;
}

TestXDisplay::TestXDisplay(QSize screen, Manager manager)
{
    // The server takes the first display number free and names it on its
    // output once it listens: two tests (or two runs on one machine) that
    // start a server at once never pick the same number. It never resets:
    // a server resets when its last client leaves, and on a loaded machine
    // the xprop that asks below whether the manager runs came and went
    // before openbox connected, which then connected into the reset
    // ("Failed to open the display").
    m_server.start(QStringLiteral("Xvfb"),
                   {QStringLiteral("-displayfd"), QStringLiteral("1"), QStringLiteral("-screen"), QStringLiteral("0"),
                    QStringLiteral("%1x%2x24").arg(screen.width()).arg(screen.height()), QStringLiteral("-noreset"),
                    QStringLiteral("-nolisten"), QStringLiteral("tcp")});
    QByteArray named;
    const bool answered = QTest::qWaitFor(
        [&] {
            named += m_server.readAllStandardOutput();
            return named.contains('\n') || m_server.state() == QProcess::NotRunning;
        },
        10000);
    bool number = false;
    named.trimmed().toInt(&number);
    if (!answered || !number || m_server.state() != QProcess::Running) {
        const QByteArray said = named + m_server.readAllStandardError();
        m_whyNotReady = QStringLiteral("Xvfb did not name its display in 10 s: ") + QString::fromLocal8Bit(said).trimmed();
        stop(m_server);
        return;
    }
    display = u':' + QString::fromLatin1(named.trimmed());
    if (manager == NoWindowManager)
        return;
    m_managerName = QStringLiteral("openbox");
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    m_manager.setProcessEnvironment(environment);
    m_manager.setProcessChannelMode(QProcess::MergedChannels);
    m_manager.start(QStringLiteral("openbox"), {QStringLiteral("--sm-disable")});
    // The manager announces itself on the root window once it runs: on a
    // new machine's two loaded cores its first start took more than 10 s
    // (the next, moments later, far less). A manager that ended will not.
    QTest::qWaitFor(
        [&] {
            managing = xprop({QStringLiteral("-root"), QStringLiteral("_NET_SUPPORTING_WM_CHECK")})
                           .contains(QLatin1String("window id"));
            return managing || m_manager.state() == QProcess::NotRunning;
        },
        60000);
    if (!managing)
        m_whyNotReady = (m_manager.state() == QProcess::NotRunning
                             ? QStringLiteral("openbox ended (status %1): ").arg(m_manager.exitCode())
                             : QStringLiteral("openbox did not announce itself in 60 s: ")) +
                        QString::fromLocal8Bit(m_manager.readAll()).trimmed() +
                        QStringLiteral("; Xvfb on %1 %2: ")
                            .arg(display, m_server.state() == QProcess::Running ? QStringLiteral("runs")
                                                                                : QStringLiteral("ended"))
                        + QString::fromLocal8Bit(m_server.readAllStandardError()).trimmed();
}

TestXDisplay::~TestXDisplay()
{
    stop(m_manager);
    stop(m_server);
}

QString TestXDisplay::xprop(const QStringList &arguments) const
{
    QProcess run;
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    run.setProcessEnvironment(environment);
    run.start(QStringLiteral("xprop"), arguments);
    run.waitForFinished(5000);
    return QString::fromUtf8(run.readAllStandardOutput());
}

QProcessEnvironment TestXDisplay::environment() const
{
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    environment.insert(QStringLiteral("DISPLAY"), display);
    environment.insert(QStringLiteral("QT_QPA_PLATFORM"), QStringLiteral("xcb"));
    environment.remove(QStringLiteral("WAYLAND_DISPLAY"));
    environment.remove(QStringLiteral("QT_SCALE_FACTOR"));
    return environment;
}

void TestXDisplay::stop(QProcess &process)
{
    if (process.state() == QProcess::NotRunning)
        return;
    process.terminate();
    if (!process.waitForFinished(5000))
        process.kill();
    process.waitForFinished(5000);
}
