/*
 * Builds the preferences window in code and finds its widgets again by object name. registerNib
 * gives DSNib the builder under the name "Preferences"; buildPreferences stacks three group boxes
 * and a check box in one window, and bind later turns the resulting objects into typed pointers
 * for DSPreferencesDelegate. The object names are the tie between builder and bind, so a name has
 * to change in both places at once. The tags given to the pop-up and the radio matrices are stored
 * or looked up by the controller, so they are part of the contract too.
 */
#include "ui/windows/DSPreferencesNib.h"

#include "ui/DSNib.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/windows/ds_example_number.h"
#include "ui/windows/ds_radio_matrix.h"

#include <QCheckBox>
#include <QComboBox>
#include <QFormLayout>
#include <QGroupBox>
#include <QLabel>
#include <QLineEdit>
#include <QShortcut>
#include <QSlider>
#include <QVBoxLayout>

namespace {

// Read-only because the thresholds follow from the chosen scheme: refreshView fills them in, and
// no code reads them back. The field starts without a parent and gets one through the layout it is
// added to.
QLineEdit *thresholdField(const QString &name)
{
    auto *field = named(new QLineEdit, name);
    field->setReadOnly(true);
    field->setMaximumWidth(80);
    return field;
}

QWidget *numberFormats()
{
    auto *box = new QGroupBox(QStringLiteral("Number Formats"));
    auto *form = new QFormLayout(box);
    // The number beside each title is its index in the controller's k_identifiers, so "P-values"
    // with 3 edits the entry "p_values". Titles can be reworded or reordered freely as long as
    // each keeps its number.
    form->addRow(QStringLiteral("Results:"),
                 popUpButton(QStringLiteral("format_button"),
                       {{"Percentages", 0}, {"Mean Values", 1}, {"Standard Deviations", 2}, {"P-values", 3},
                        {"R²", 4}, {"Correlations", 5}, {"Test Statistics", 6}, {"Critical Values", 7},
                        {"Coefficients", 8}, {"Standard Errors", 9}, {"Predicted Values", 10},
                        {"Log-Likelihoods", 11}, {"Odds Ratios", 12}, {"Covariances", 13}}));
    form->addRow(QStringLiteral("Show at most:"), ds_digits_slider(QStringLiteral("maximum_decimals_slider")));
    // The check box stands where the row's label would be, so it both names the minimum slider and
    // switches the minimum on or off.
    form->addRow(named(new QCheckBox(QStringLiteral("Show at least:")), QStringLiteral("minimum_decimals_button")),
                 ds_digits_slider(QStringLiteral("minimum_decimals_slider")));
    form->addRow(QStringLiteral("Example:"), named(new QLabel, QStringLiteral("example_number_text_field")));
    return box;
}

QWidget *significance()
{
    auto *box = new QGroupBox(QStringLiteral("Significance Levels"));
    auto *layout = new QHBoxLayout(box);
    // The tag of the chosen button is stored as the scheme and later passed to
    // ds_significance_thresholds, so renumbering the buttons would change the meaning of settings
    // already saved.
    layout->addWidget(ds_radio_matrix(QStringLiteral("significance_scheme_matrix"),
                                      {{"Social sciences", 0}, {"Medicine", 1}, {"Life sciences", 2},
                                       {"Physical sciences", 3}}));
    // This inner layout has no parent yet; its fields become children of the box when addLayout
    // hands it to the outer layout.
    auto *fields = new QFormLayout;
    // The rows follow the order of the thresholds array: the field numbered 1 takes element 0 and
    // stands for one star, up to element 2 for three stars.
    fields->addRow(QStringLiteral("*"), thresholdField(QStringLiteral("significance_threshold1_text_field")));
    fields->addRow(QStringLiteral("**"), thresholdField(QStringLiteral("significance_threshold2_text_field")));
    fields->addRow(QStringLiteral("***"), thresholdField(QStringLiteral("significance_threshold3_text_field")));
    layout->addLayout(fields);
    return box;
}

QWidget *bottomLine()
{
    auto *box = new QGroupBox(QStringLiteral("The Bottom Line"));
    auto *layout = new QVBoxLayout(box);
    // refreshView compares the stored tag with 0 and 1 to choose the sample sentence below, so
    // these two values must agree with the tests there.
    layout->addWidget(ds_radio_matrix(QStringLiteral("the_bottom_line_style_matrix"),
                                      {{"Friendly", 0}, {"Neutral", 1}}, false));
    // Makes a sample sentence under its object name. The text goes through fromUtf8 because it
    // holds curly quotation marks, which lie outside Latin-1. Both samples are added to the
    // layout, and the controller hides the one that does not match the style.
    const auto example = [](const char *text, const QString &name) {
        auto *field = named(new QLabel(QString::fromUtf8(text)), name);
        field->setWordWrap(true);
        field->setMinimumHeight(36);
        return field;
    };
    layout->addWidget(example("Yes! The means of “weight” and “length” are significantly different.",
                              QStringLiteral("the_bottom_line_friendly_text_field")));
    layout->addWidget(example("The means of “weight” and “length” differ at the 5% level (paired t test).",
                              QStringLiteral("the_bottom_line_neutral_text_field")));
    return box;
}

QObjectList buildPreferences(QObject *)
{
    // The window has no parent, so Qt deletes it with no other object; whoever receives the
    // returned list has to see to its release. Everything added below becomes its child and goes
    // with it.
    auto *window = named(new QWidget(nullptr, Qt::Window), QStringLiteral("window"));
    window->setWindowTitle(QStringLiteral("Preferences"));
    auto *layout = new QVBoxLayout(window);
    layout->addWidget(numberFormats());
    layout->addWidget(significance());
    layout->addWidget(bottomLine());
    layout->addWidget(named(new QCheckBox(QStringLiteral("Show the welcome window when Ostrel starts")),
                            QStringLiteral("always_open_splash_button")));
    // The stretch takes up spare height, so the groups stay together at the top when the window is
    // enlarged.
    layout->addStretch(1);
    window->resize(460, 520);
    // A window with no apply step closes as a dialog does: Esc, or the
    // desktop's Close Window key (Ctrl+W).
    for (const QKeySequence &key : {QKeySequence(Qt::Key_Escape), QKeySequence(QKeySequence::Close)})
        QObject::connect(new QShortcut(key, window), &QShortcut::activated, window, &QWidget::close);
    // Only the window is listed; the other widgets have to be reached as its descendants.
    return {window};
}

} // namespace

void DSPreferencesNib::registerNib()
{
    // The delegate's constructor calls this, so the builder is known before that controller can
    // load its window.
    DSNib::registerNib(QStringLiteral("Preferences"), buildPreferences);
}

DSPreferencesNib::Outlets DSPreferencesNib::bind(const QObjectList &objects)
{
    // Designated initializers must keep the declaration order of Outlets. A member left out here
    // would compile and be null, without the stop that a missing widget causes.
    return {
        .window = ds_bind_outlet<QWidget>(objects, "window"),
        .formatButton = ds_bind_outlet<QComboBox>(objects, "format_button"),
        .minimumDecimalsButton = ds_bind_outlet<QCheckBox>(objects, "minimum_decimals_button"),
        .minimumDecimalsSlider = ds_bind_outlet<QSlider>(objects, "minimum_decimals_slider"),
        .maximumDecimalsSlider = ds_bind_outlet<QSlider>(objects, "maximum_decimals_slider"),
        .exampleNumberTextField = ds_bind_outlet<QLabel>(objects, "example_number_text_field"),
        .significanceSchemeMatrix = ds_bind_outlet<QWidget>(objects, "significance_scheme_matrix"),
        .significanceThresholdTextFields = {ds_bind_outlet<QLineEdit>(objects, "significance_threshold1_text_field"),
                                            ds_bind_outlet<QLineEdit>(objects, "significance_threshold2_text_field"),
                                            ds_bind_outlet<QLineEdit>(objects, "significance_threshold3_text_field")},
        .theBottomLineStyleMatrix = ds_bind_outlet<QWidget>(objects, "the_bottom_line_style_matrix"),
        .theBottomLineFriendlyTextField = ds_bind_outlet<QLabel>(objects, "the_bottom_line_friendly_text_field"),
        .theBottomLineNeutralTextField = ds_bind_outlet<QLabel>(objects, "the_bottom_line_neutral_text_field"),
        .alwaysOpenSplashButton = ds_bind_outlet<QCheckBox>(objects, "always_open_splash_button"),
    };
}
