#pragma once
// The fixture of the model outline tests: a real document window with a
// fitting context, the table's columns from fixture CSV files, models
// fitted by the window's own refresh, and a model pane stand-in that shows
// the two outlines and counts what they ask of it.
#include "fitted_model_support.h"

#include "model/DSColumnCondition.h"
#include "model/DSUserDefaults.h"
#include "platform/predicate/DSPredicateValue.h"
#include "regression/DSExplanatoryInteractionVariable.h"
#include "ui/panes/DSExplanatoryOutlineDelegate.h"
#include "ui/panes/DSExplanatoryOutlineView.h"
#include "ui/panes/DSModelOutlineHost.h"
#include "ui/panes/DSModelViewDelegate.h"
#include "ui/panes/DSOutcomeOutlineDelegate.h"
#include "ui/panes/DSOutcomeOutlineView.h"
#include "ui/document/DSStatDocumentMenuDelegate.h"

#include <QHeaderView>
#include <QMenu>
#include <QScopedValueRollback>
#include <QTest>
#include <QVBoxLayout>

#include <array>
#include <cmath>

// The menu's item of that title, or null (titles compared as the menus
// compare them).
inline QAction *itemTitled(QMenu *menu, const QString &title)
{
    for (QAction *item : menu ? menu->actions() : QList<QAction *>())
        if (DSStatDocumentMenuDelegate::titleKey(item->text()) == DSStatDocumentMenuDelegate::titleKey(title))
            return item;
    return nullptr;
}

// Opens the menu as a user does: its controller updates it first.
inline QMenu *opened(QMenu *menu)
{
    if (menu)
        Q_EMIT menu->aboutToShow();
    return menu;
}

// Clicks the row's name cell as a user does.
inline void clickOutlineRow(DSModelOutlineView *view, const QModelIndex &item)
{
    ASSERT_TRUE(item.isValid());
    view->scrollTo(item);
    auto *rows = dynamic_cast<DSModelOutlineDelegate *>(view->model());
    ASSERT_TRUE(rows);
    const QRect cell = view->visualRect(item.siblingAtColumn(rows->sectionOfIdentifier(QStringLiteral("variable"))));
    QTest::mouseClick(view->viewport(), Qt::LeftButton, {}, cell.center());
}

// The item of the outline's own menu (or of its submenu), opened as the
// right click opens it.
inline QAction *outlineMenuItem(DSModelOutlineView *view, const char *title, const char *subitem = nullptr)
{
    QAction *item = itemTitled(opened(view->outline_menu()), QString::fromUtf8(title));
    if (item && subitem)
        item = itemTitled(opened(item->menu()), QString::fromUtf8(subitem));
    return item;
}

// R's coefficient table: term -> estimate, se, z, p, lower, upper.
inline std::map<std::string, std::array<double, 6>> readCoefficientTable(const char *name)
{
    std::map<std::string, std::array<double, 6>> rows;
    for (const auto &row : vrw_test_read_csv(fixture(name))) {
        std::array<double, 6> values{};
        const char *keys[] = {"estimate", "se", "z", "p", "lower", "upper"};
        for (int k = 0; k < 6; ++k)
            values[size_t(k)] = std::stod(row.at(keys[k]));
        rows[row.at("term")] = values;
    }
    return rows;
}

// The decimals a number is written with ("1.234" 3, "(0.52)" 2, "12" 0).
inline int decimalsOf(const QString &text)
{
    const qsizetype dot = text.indexOf(QLatin1Char('.'));
    if (dot < 0)
        return 0;
    int digits = 0;
    for (qsizetype i = dot + 1; i < text.size() && text[i].isDigit(); ++i)
        ++digits;
    return digits;
}

// A shown number back as a double (parentheses and grouping dropped).
inline double shownNumber(QString text)
{
    text.remove(QLatin1Char('(')).remove(QLatin1Char(')')).remove(QLatin1Char(','));
    bool ok = false;
    const double value = text.trimmed().toDouble(&ok);
    return ok ? value : NAN;
}

// The shown text equals the oracle to the digits it shows: within half a
// unit of its last digit (and a hair for the oracle's own rounding).
inline void expectShown(const QString &shown, double oracle, const std::string &what)
{
    const double value = shownNumber(shown);
    ASSERT_FALSE(std::isnan(value)) << what << ": " << shown.toStdString();
    const double unit = std::pow(10.0, -decimalsOf(shown));
    EXPECT_NEAR(value, oracle, 0.5 * unit + 1e-9 * std::abs(oracle)) << what << " shows " << shown.toStdString();
}

// The model pane as the outlines see it: it shows them, reloads them on
// every refresh and counts the steps they ask for.
class OutlinesPane : public DSStatDocumentViewDelegate, public DSModelOutlineHost
{
public:
    OutlinesPane()
    {
        auto *layout = new QVBoxLayout(&widget);
        outcomeView = new DSOutcomeOutlineView(&widget);
        explanatoryView = new DSExplanatoryOutlineView(&widget);
        layout->addWidget(outcomeView, 1);
        layout->addWidget(explanatoryView, 3);
        outcomes = std::make_unique<DSOutcomeOutlineDelegate>(this);
        explanatory = std::make_unique<DSExplanatoryOutlineDelegate>(this);
        outcomes->attachOutline(outcomeView);
        explanatory->attachOutline(explanatoryView);
        outcomeView->setModel_delegate(this);
        explanatoryView->setModel_delegate(this);
        widget.resize(1100, 520);
    }

    void refreshView(QObject *) override
    {
        if (m_isRefreshing)
            return;
        QScopedValueRollback<bool> guard(m_isRefreshing, true);
        outcomes->reloadData();
        explanatory->reloadData();
        ++refreshes;
    }
    void refreshOutcomeView(QObject *) override
    {
        outcomes->reloadData();
        ++outcomeRefreshes;
    }
    void refreshExplanatoryView(QObject *) override
    {
        explanatory->reloadData();
        ++explanatoryRefreshes;
    }
    void refreshCoefficientView(QObject *) override { ++coefficientRefreshes; }
    void rebuildResultsTable() override { ++resultsRebuilds; }
    DSResidualPictureView *residual_scatterplot() const override { return nullptr; }
    void refreshScatterplotForEstimateIndexes(const QList<qint64> &) override {}
    DSOutcomeOutlineView *outcome_table() const override { return outcomeView; }
    DSExplanatoryOutlineView *explanatory_table() const override { return explanatoryView; }

    QWidget widget;
    DSOutcomeOutlineView *outcomeView;
    DSExplanatoryOutlineView *explanatoryView;
    std::unique_ptr<DSOutcomeOutlineDelegate> outcomes;
    std::unique_ptr<DSExplanatoryOutlineDelegate> explanatory;
    int refreshes = 0, outcomeRefreshes = 0, explanatoryRefreshes = 0, coefficientRefreshes = 0,
        resultsRebuilds = 0;
};

class ModelOutlineTest : public FittedModelTest
{
protected:
    void SetUp() override
    {
        ASSERT_NO_FATAL_FAILURE(FittedModelTest::SetUp());
        pane = std::make_unique<OutlinesPane>();
        pane->setDocument(document.get());
        document->setPane(DSModelViewDelegate::paneId, pane.get());
        DSUserDefaults::standardUserDefaults().setInteger(0, QStringLiteral("significance_scheme"));
    }

    void TearDown() override
    {
        if (document)
            document->setPane(DSModelViewDelegate::paneId, nullptr);
        pane.reset();
        FittedModelTest::TearDown();
    }

    void columnsFrom(const char *file) { addColumns(columnsOf(file)); }

    DSRegressionModel *newModel()
    {
        table->setActive_model(insertModel());
        return model;
    }

    DSExplanatoryColumnVariable *addVariable(const char *name, bool categorical = false)
    {
        columns.at(name)->setTreat_as_categories(categorical);
        DSExplanatoryColumnVariable *variable = model->insertNewExplanatoryVariableWithColumn(columns.at(name));
        variable->setTreat_as_categories(categorical);
        return variable;
    }

    DSOutcomeVariable *addOutcome(const char *name, qint64 code, bool categorical)
    {
        DSOutcomeVariable *outcome = insertOutcome(name);
        if (categorical) {
            columns.at(name)->setTreat_as_categories(true);
            outcome->setTreat_as_categories(true);
            outcome->updateCategories();
        }
        outcome->setBinary_model(code);
        outcome->setCardinal_model(code);
        outcome->setCategory_model(code);
        if (!model->active_outcome())
            model->setActive_outcome(outcome);
        return outcome;
    }

    // The window shows the model side: it fits the model and the pane
    // reloads its outlines.
    void showModel()
    {
        document->managedObjectContext()->processPendingChanges();
        table->setShowModel(true);
        model->setNeeds_regression(true);
        document->refreshView(nullptr);
        ASSERT_FALSE(model->needs_regression());
        ASSERT_TRUE(model->active_outcome() && model->active_outcome()->temp_regression());
    }

    // The text a cell shows.
    static QString text(const QModelIndex &item, int section)
    {
        return item.siblingAtColumn(section).data(Qt::DisplayRole).toString();
    }
    QString outcomeCell(const QModelIndex &item, const char *identifier) const
    {
        return text(item, pane->outcomes->sectionOfIdentifier(QString::fromLatin1(identifier)));
    }
    QString explanatoryCell(const QModelIndex &item, const char *identifier) const
    {
        return text(item, pane->explanatory->sectionOfIdentifier(QString::fromLatin1(identifier)));
    }
    QVariant explanatoryValue(const QModelIndex &item, const char *identifier) const
    {
        return pane->explanatory->valueForItem(item, QString::fromLatin1(identifier));
    }

    // The explanatory row whose name cell reads name, at the top or under
    // a variable; invalid when none does.
    QModelIndex explanatoryRow(const QString &name) const
    {
        DSExplanatoryOutlineDelegate *delegate = pane->explanatory.get();
        for (int row = 0; row < delegate->rowCount(); ++row) {
            const QModelIndex item = delegate->index(row, 0);
            if (explanatoryCell(item, "variable") == name)
                return item;
            for (int child = 0; child < delegate->rowCount(item); ++child)
                if (explanatoryCell(delegate->index(child, 0, item), "variable") == name)
                    return delegate->index(child, 0, item);
        }
        return {};
    }

    // The names of the model's outcomes (variables) in their order.
    QStringList outcomeOrder() const
    {
        QStringList names;
        for (DSOutcomeVariable *outcome : model->sortedOutcomeVariables())
            names.append(outcome->name());
        return names;
    }
    QStringList explanatoryOrder() const
    {
        QStringList names;
        for (DSExplanatoryVariable *variable : model->sortedExplanatoryVariables())
            names.append(variable->name());
        return names;
    }

    std::unique_ptr<OutlinesPane> pane;
};
