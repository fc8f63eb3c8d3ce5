/*
 * Keeps the preferences window and the user defaults in step. A control's signal runs an action
 * that writes to the defaults, and refreshView then reads them back into the widgets, so what the
 * window shows comes from the stored values. The format pop-up is the exception: its choice is not
 * stored, and it decides which kind of result the decimal controls read and write. While
 * m_refreshing is set, the pop-up and slider handlers do nothing, which keeps a read-back from
 * being taken for a user's change.
 */
#include "ui/windows/DSPreferencesDelegate.h"

#include "model/DSUserDefaults.h"
#include "model/ds_number_format_options.h"
#include "model/ds_significance_scheme.h"
#include "ui/windows/DSPreferencesNib.h"
#include "ui/windows/ds_example_number.h"
#include "ui/windows/ds_radio_matrix.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QScopedValueRollback>
#include <QSignalBlocker>
#include <QSlider>

#include <array>

namespace {

const QString k_options = QStringLiteral("number_format_options");
const QString k_maximum = QStringLiteral("maximum_decimal_digits");
const QString k_minimum = QStringLiteral("minimum_decimal_digits");
const QString k_applyMinimum = QStringLiteral("apply_minimum_decimal_digits");
const QString k_scheme = QStringLiteral("significance_scheme");
const QString k_bottomLineStyle = QStringLiteral("the_bottom_line_style");
const QString k_splash = QStringLiteral("always_open_splash");

// The position in this list is the tag, so the order must match the item data of the format
// pop-up: tag 4, shown there as R², gives "r_squared". The texts are also keys in the stored
// options, so renaming one would orphan the entry saved under it.
constexpr std::array<const char *, 14> k_identifiers{
    "percentages",     "mean_values",      "standard_deviations", "p_values",     "r_squared",
    "correlations",    "test_statistics",  "critical_values",     "coefficients", "standard_errors",
    "predicted_values", "log_likelihoods", "odds_ratios",         "covariances"};

DSUserDefaults &defaults()
{
    return DSUserDefaults::standardUserDefaults();
}

void setSlider(QSlider *slider, int value)
{
    if (!slider)
        return;
    // setValue emits valueChanged, which is connected to the actions that write to the defaults.
    // Blocking it lets a slider be moved to a stored value without storing it again.
    const QSignalBlocker blocker(slider);
    slider->setValue(value);
}

} // namespace

DSPreferencesDelegate::DSPreferencesDelegate()
{
    DSPreferencesNib::registerNib();
}

DSPreferencesDelegate::~DSPreferencesDelegate() = default;

QWidget *DSPreferencesDelegate::window() const
{
    return m_ui.window;
}

QString DSPreferencesDelegate::formatIdentifierForTag(int tag)
{
    if (tag < 0 || tag >= int(k_identifiers.size()))
        return QString();
    return QString::fromLatin1(k_identifiers[size_t(tag)]);
}

void DSPreferencesDelegate::replaceFormatOption(const QString &key, const QString &identifier, const QVariant &value)
{
    QVariantMap all = defaults().dictionaryForKey(k_options).value_or(QVariantMap());
    const QVariant stored = all.value(identifier);
    // A missing entry gives an invalid variant, so it takes the default options, as does an entry
    // of another type. The whole dictionary is then written back, because the defaults are read
    // and set here by the top-level key only.
    QVariantMap entry =
        stored.typeId() == QMetaType::QVariantMap ? stored.toMap() : ds_default_format_options();
    entry.insert(key, value);
    all.insert(identifier, entry);
    defaults().setObject(all, k_options);
}

void DSPreferencesDelegate::didLoadNib()
{
    m_ui = DSPreferencesNib::bind(top_level_objects());
    // Choosing another kind of result writes nothing; it only loads that kind's decimals into the
    // controls.
    connect(m_ui.formatButton, &QComboBox::currentIndexChanged, this, [this] {
        if (!m_refreshing)
            refreshView(m_ui.formatButton);
    });
    // QAbstractButton emits clicked for a user's action but not for setChecked, so the check boxes
    // need no m_refreshing test. The sliders' valueChanged comes in both cases and does need it.
    connect(m_ui.minimumDecimalsButton, &QAbstractButton::clicked, this,
            [this](bool on) { toggleApplyMinimumDecimalDigits(on); });
    connect(m_ui.minimumDecimalsSlider, &QSlider::valueChanged, this, [this](int v) {
        if (!m_refreshing)
            setMinimumDecimalDigits(v);
    });
    connect(m_ui.maximumDecimalsSlider, &QSlider::valueChanged, this, [this](int v) {
        if (!m_refreshing)
            setMaximumDecimalDigits(v);
    });
    ds_matrix_on_choice(m_ui.significanceSchemeMatrix, this, [this](int tag) { setSignificanceScheme(tag); });
    ds_matrix_on_choice(m_ui.theBottomLineStyleMatrix, this, [this](int tag) { setTheBottomLineStyle(tag); });
    connect(m_ui.alwaysOpenSplashButton, &QAbstractButton::clicked, this,
            [this](bool on) { toggleAlwaysOpenSplash(on); });
    DSNibController::didLoadNib();
}

void DSPreferencesDelegate::teardown()
{
    // The old widgets must not be reached once they are gone.
    m_ui = {};
    DSNibController::teardown();
}

QString DSPreferencesDelegate::selectedIdentifier() const
{
    const QComboBox *popUp = m_ui.formatButton;
    return popUp ? formatIdentifierForTag(popUp->currentData().toInt()) : QString();
}

void DSPreferencesDelegate::writeSelectedOption(const QString &key, const QVariant &value)
{
    const QString identifier = selectedIdentifier();
    // A null identifier means that no format entry can be addressed, and the write is dropped.
    if (identifier.isNull())
        return;
    replaceFormatOption(key, identifier, value);
}

void DSPreferencesDelegate::formatsChanged()
{
    // The new option is already in the defaults at this point, so a formatter rebuild that reads
    // them sees the new digits. An unset m_configure is skipped.
    if (m_configure)
        m_configure();
    refreshView(nullptr);
}

void DSPreferencesDelegate::toggleApplyMinimumDecimalDigits(bool on)
{
    writeSelectedOption(k_applyMinimum, on);
    formatsChanged();
}

void DSPreferencesDelegate::setMinimumDecimalDigits(int v)
{
    // The limits are compared through the other slider, which still shows the value from before
    // this change. With the maximum at 3, a minimum of 5 stores maximum 5 and minimum 5, so the
    // range never turns inside out.
    if (const QSlider *maximum = m_ui.maximumDecimalsSlider; maximum && maximum->value() < v)
        writeSelectedOption(k_maximum, v);
    writeSelectedOption(k_minimum, v);
    // Moving the minimum slider also switches the minimum on, so the check box need not be ticked
    // first.
    writeSelectedOption(k_applyMinimum, true);
    formatsChanged();
}

void DSPreferencesDelegate::setMaximumDecimalDigits(int v)
{
    // The mirror case: with the minimum at 4, a maximum of 2 stores 2 for both. Whether the
    // minimum applies is left as it was.
    if (const QSlider *minimum = m_ui.minimumDecimalsSlider; minimum && minimum->value() > v)
        writeSelectedOption(k_minimum, v);
    writeSelectedOption(k_maximum, v);
    formatsChanged();
}

void DSPreferencesDelegate::setSignificanceScheme(int tag)
{
    defaults().setInteger(tag, k_scheme);
    refreshView(nullptr);
}

void DSPreferencesDelegate::setTheBottomLineStyle(int tag)
{
    defaults().setInteger(tag, k_bottomLineStyle);
    refreshView(nullptr);
}

void DSPreferencesDelegate::toggleAlwaysOpenSplash(bool on)
{
    defaults().setBool(on, k_splash);
    refreshView(nullptr);
}

void DSPreferencesDelegate::refreshView(QObject *)
{
    // The actions may run before the window is built; they still store their value, and only the
    // display is skipped. A nested call during a refresh returns here too.
    if (!window() || m_refreshing)
        return;
    const QScopedValueRollback<bool> guard(m_refreshing, true);
    // A kind never changed has no entry, so the map is empty and the controls fall back to maximum
    // 3, minimum 1 and an unticked check box.
    const QVariantMap options = defaults()
                                    .dictionaryForKey(k_options)
                                    .value_or(QVariantMap())
                                    .value(selectedIdentifier())
                                    .toMap();
    const int maximum = options.contains(k_maximum) ? options.value(k_maximum).toInt() : 3;
    m_ui.minimumDecimalsButton->setChecked(options.value(k_applyMinimum).toBool());
    setSlider(m_ui.minimumDecimalsSlider, options.contains(k_minimum) ? options.value(k_minimum).toInt() : 1);
    setSlider(m_ui.maximumDecimalsSlider, maximum);
    ds_show_example_number(m_ui.exampleNumberTextField, maximum, true);

    const qint64 scheme = defaults().integerForKey(k_scheme);
    const std::array<double, 3> thresholds = ds_significance_thresholds(scheme);
    // The array of three text fields in Outlets must stay as long as thresholds. Format 'g' with 6
    // keeps up to six significant digits without trailing zeros, with the locale's decimal sign.
    for (size_t i = 0; i < thresholds.size(); ++i)
        m_ui.significanceThresholdTextFields[i]->setText(QLocale().toString(thresholds[i], 'g', 6));
    ds_matrix_select_tag(m_ui.significanceSchemeMatrix, int(scheme));

    const qint64 style = defaults().integerForKey(k_bottomLineStyle);
    ds_matrix_select_tag(m_ui.theBottomLineStyleMatrix, int(style));
    // Only the sample sentence of the stored style is visible; a value other than 0 or 1 hides
    // both.
    m_ui.theBottomLineFriendlyTextField->setVisible(style == 0);
    m_ui.theBottomLineNeutralTextField->setVisible(style == 1);

    m_ui.alwaysOpenSplashButton->setChecked(defaults().boolForKey(k_splash));
}

