#pragma once

#include "ui/DSNibController.h"
#include "ui/windows/DSPreferencesNib.h"

#include <QString>
#include <QVariant>

#include <functional>

class QWidget;

// The preferences window: the decimals each of fourteen kinds of result
// shows, the significance scheme, the wording of the bottom line and
// whether the welcome window opens at launch. Every change is written to
// the user defaults at once (open documents refresh on the announcement,
// DSUserDefaultsChanges); a change of decimals also has the application
// rebuild its shared result formatters first. No apply step.
//
// Main thread only. One for the application.
class DSPreferencesDelegate : public DSNibController
{
public:
    DSPreferencesDelegate();
    ~DSPreferencesDelegate() override;

    QString nibName() const override { return QStringLiteral("Preferences"); }
    QWidget *window() const override;

    // What a change of decimals calls before the documents refresh: the
    // application object's configureNumberFormatters.
    void setConfigureNumberFormatters(std::function<void()> configure) { m_configure = std::move(configure); }

    // "percentages", "mean_values", ... for the tags 0 to 13 of the format
    // pop-up; a null text for any other tag.
    static QString formatIdentifierForTag(int tag);
    // Writes one option of the identifier's entry of "number_format_options"
    // (an entry the defaults lack starts from maximum 3, minimum 1, apply
    // minimum NO), leaving every other entry as it was.
    static void replaceFormatOption(const QString &key, const QString &identifier, const QVariant &value);

    // The actions of the controls, for the kind the pop-up selects.
    void toggleApplyMinimumDecimalDigits(bool on);
    // minimum := v, and maximum := v when the maximum slider is below it;
    // apply minimum := YES.
    void setMinimumDecimalDigits(int v);
    // maximum := v, and minimum := v when the minimum slider is above it.
    void setMaximumDecimalDigits(int v);
    void setSignificanceScheme(int tag);
    void setTheBottomLineStyle(int tag);
    void toggleAlwaysOpenSplash(bool on);
    // Reads the user defaults back into the controls.
    virtual void refreshView(QObject *sender);

    // The window's widgets, all null until it is built.
    const DSPreferencesNib::Outlets &outlets() const { return m_ui; }

    // Forgets the widgets, then the base releases them.
    void teardown() override;

protected:
    void didLoadNib() override;

private:
    // The identifier the pop-up selects (null before the window exists).
    QString selectedIdentifier() const;
    // Writes one option of the selected kind, rebuilds the formatters and
    // refreshes the window.
    void writeSelectedOption(const QString &key, const QVariant &value);
    void formatsChanged();

    DSPreferencesNib::Outlets m_ui{};
    std::function<void()> m_configure;
    bool m_refreshing = false;
};
