#pragma once

#include <QObjectList>

class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QSlider;
class QWidget;

// The preferences window's interface file "Preferences": the window
// "window" with the result-kind pop-up "format_button" (item data = tags 0
// to 13), the check box "minimum_decimals_button", the sliders
// "minimum_decimals_slider" and "maximum_decimals_slider" (0 to 8), the
// example "example_number_text_field", the radio matrix
// "significance_scheme_matrix" (buttons with the property "tag" 0 to 3),
// the read-only fields "significance_threshold1_text_field" to
// "significance_threshold3_text_field", the bottom-line style matrix
// "the_bottom_line_style_matrix" (tags 0 friendly, 1 neutral) with its two
// example fields "the_bottom_line_friendly_text_field" and
// "the_bottom_line_neutral_text_field", and the check box
// "always_open_splash_button".
class DSPreferencesNib
{
public:
    // The widgets the preferences controller uses, each of the named type.
    struct Outlets {
        QWidget *window;
        QComboBox *formatButton;
        QCheckBox *minimumDecimalsButton;
        QSlider *minimumDecimalsSlider;
        QSlider *maximumDecimalsSlider;
        QLabel *exampleNumberTextField;
        QWidget *significanceSchemeMatrix;
        // The thresholds of *, ** and ***.
        QLineEdit *significanceThresholdTextFields[3];
        QWidget *theBottomLineStyleMatrix;
        QLabel *theBottomLineFriendlyTextField;
        QLabel *theBottomLineNeutralTextField;
        QCheckBox *alwaysOpenSplashButton;
    };

    // Registers the builder with DSNib; idempotent.
    static void registerNib();
    // The widgets among the objects the builder made; stops the program
    // when one is missing.
    static Outlets bind(const QObjectList &topLevelObjects);
};
