#pragma once

#include <QProcess>
#include <QProcessEnvironment>
#include <QSize>
#include <QString>
#include <QStringList>

// An X display of the test's own, for what only a real display decides:
// Xvfb on a free display number, with openbox managing it (the size hints
// it reads, where it puts windows, which stays above which) or with no
// window manager at all (nothing is ever activated unless it asks).
// Ended with the object.
class TestXDisplay
{
public:
    enum Manager { NoWindowManager, Openbox };

    // Whether the programs are installed; the first one missing in *missing.
    static bool programsInstalled(const QStringList &programs, QString *missing);

    TestXDisplay(QSize screen, Manager manager);
    ~TestXDisplay();
    TestXDisplay(const TestXDisplay &) = delete;
    TestXDisplay &operator=(const TestXDisplay &) = delete;

    // Whether the server (and the manager asked for) runs.
    bool ready() const { return !display.isEmpty() && (m_managerName.isEmpty() || managing); }
    // "no window manager" or "openbox", for messages.
    QString managerName() const { return m_managerName.isEmpty() ? QStringLiteral("no window manager") : m_managerName; }
    // Why the display is not ready, for a failure's message: what the
    // server or the manager said as it ended, or how long it was waited for.
    QString whyNotReady() const { return m_whyNotReady; }

    // xprop's answer on the display.
    QString xprop(const QStringList &arguments) const;
    // The environment of an application on the display (the xcb platform,
    // no Wayland).
    QProcessEnvironment environment() const;

    QString display;
    bool managing = false;

private:
    static void stop(QProcess &process);

    QString m_managerName, m_whyNotReady;
    QProcess m_server, m_manager;
};
