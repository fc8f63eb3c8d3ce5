#pragma once

#include "ui/DSNibController.h"

#include <QString>
#include <QVariant>

#include <functional>

class QAbstractButton;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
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

    QComboBox *format_button() const;
    QAbstractButton *minimum_decimals_button() const;
    QSlider *minimum_decimals_slider() const;
    QSlider *maximum_decimals_slider() const;
    QLabel *example_number_text_field() const;
    QWidget *significance_scheme_matrix() const;
    QLineEdit *significance_threshold_text_field(int i) const;  // i = 1, 2, 3
    QWidget *the_bottom_line_style_matrix() const;
    QLabel *the_bottom_line_friendly_text_field() const;
    QLabel *the_bottom_line_neutral_text_field() const;
    QAbstractButton *always_open_splash_button() const;

protected:
    void didLoadNib() override;

private:
    // The identifier the pop-up selects (null before the window exists).
    QString selectedIdentifier() const;
    // Writes one option of the selected kind, rebuilds the formatters and
    // refreshes the window.
    void writeSelectedOption(const QString &key, const QVariant &value);
    void formatsChanged();

    std::function<void()> m_configure;
    bool m_refreshing = false;
};
