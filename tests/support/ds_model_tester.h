#pragma once

#include <QAbstractItemModel>
#include <QtTest/QAbstractItemModelTester>
#include <QLoggingCategory>
#include <QObject>
#include <QString>
#include <QStringList>

#include <gtest/gtest.h>

#include <functional>
#include <memory>
#include <vector>

// Qt's own model tester on a model for the life of the scope, with what it
// found wrong and what the model announced. The tester checks index(),
// parent(), rowCount() and every change signal against the model's answers
// as they come; it reports a fault as a warning of the "qt.modeltest"
// category, which the scope collects (failures()) instead of letting it go
// by in the log. Main thread; one scope at a time.
class DSModelTesterScope
{
public:
    // What the model announced since the scope began (or the last clear()).
    struct Announced {
        int resets = 0;
        int inserted = 0;
        int removed = 0;
        int moved = 0;
        int changed = 0;
        int columnsInserted = 0;
        int columnsRemoved = 0;
    };

    explicit DSModelTesterScope(QAbstractItemModel *model)
    {
        failuresSeen().clear();
        previousHandler() = qInstallMessageHandler(&collect);
        QObject::connect(model, &QAbstractItemModel::modelReset, &m_receiver, [this] { ++m_announced.resets; });
        QObject::connect(model, &QAbstractItemModel::rowsInserted, &m_receiver, [this] { ++m_announced.inserted; });
        QObject::connect(model, &QAbstractItemModel::rowsRemoved, &m_receiver, [this] { ++m_announced.removed; });
        QObject::connect(model, &QAbstractItemModel::layoutChanged, &m_receiver, [this] { ++m_announced.moved; });
        QObject::connect(model, &QAbstractItemModel::dataChanged, &m_receiver, [this] { ++m_announced.changed; });
        QObject::connect(model, &QAbstractItemModel::columnsInserted, &m_receiver,
                         [this] { ++m_announced.columnsInserted; });
        QObject::connect(model, &QAbstractItemModel::columnsRemoved, &m_receiver,
                         [this] { ++m_announced.columnsRemoved; });
        m_tester = std::make_unique<QAbstractItemModelTester>(model, QAbstractItemModelTester::FailureReportingMode::Warning);
    }

    ~DSModelTesterScope()
    {
        m_tester.reset();
        qInstallMessageHandler(previousHandler());
    }

    DSModelTesterScope(const DSModelTesterScope &) = delete;
    DSModelTesterScope &operator=(const DSModelTesterScope &) = delete;

    // The tester's complaints, in order; empty while the model keeps its
    // contract.
    QStringList failures() const { return failuresSeen(); }
    // The complaints as one text for a test's message.
    std::string failureText() const { return failuresSeen().join(QLatin1Char('\n')).toStdString(); }
    const Announced &announced() const { return m_announced; }
    void clear() { m_announced = {}; }

    // One step of a user's path checked: since the last step the model
    // announced `kind` at least once, never reset unless `kind` is the
    // reset, and the tester found nothing wrong. Starts the next step.
    void expectStep(const char *what, int Announced::*kind)
    {
        SCOPED_TRACE(what);
        EXPECT_GE(m_announced.*kind, 1) << what << " was not announced as expected";
        if (kind != &Announced::resets) {
            EXPECT_EQ(m_announced.resets, 0) << what << " reset the model";
        }
        EXPECT_TRUE(failuresSeen().isEmpty()) << failureText();
        clear();
    }

private:
    static QStringList &failuresSeen()
    {
        static QStringList failures;
        return failures;
    }

    static QtMessageHandler &previousHandler()
    {
        static QtMessageHandler handler = nullptr;
        return handler;
    }

    static void collect(QtMsgType type, const QMessageLogContext &context, const QString &message)
    {
        if (context.category && QLatin1String(context.category) == QLatin1String("qt.modeltest") && type == QtWarningMsg)
            failuresSeen().append(message);
        if (QtMessageHandler previous = previousHandler())
            previous(type, context, message);
    }

    QObject m_receiver;
    Announced m_announced;
    std::unique_ptr<QAbstractItemModelTester> m_tester;
};

// One step of a user's path through a view of the model: what the user
// does, and what the model must announce for it.
struct DSModelStep
{
    const char *what;
    std::function<void()> act;
    int DSModelTesterScope::Announced::*announced;
};

// Runs the steps in turn under the tester, each checked as expectStep()
// checks it.
inline void expectModelSteps(QAbstractItemModel *model, const std::vector<DSModelStep> &steps)
{
    DSModelTesterScope tester(model);
    for (const DSModelStep &step : steps) {
        step.act();
        tester.expectStep(step.what, step.announced);
    }
}
