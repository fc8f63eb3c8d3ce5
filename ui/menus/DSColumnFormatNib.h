#pragma once

#include <QObjectList>

class DSHuePickerView;
class DSHueSwatchView;
class QCheckBox;
class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QSlider;
class QSpinBox;
class QWidget;

// The column-format inspector's interface file "ColumnFormat": the tool
// window "window" whose white background holds four panels in one place,
// one shown at a time:
// - "format_view": the tab view "format_tab_view" with the number options
//   "number_options_view" (style pop-up "number_type_button" with the
//   style tags 1, 2, 3, 4 and 500, "number_style_label",
//   "number_type_example_field", "show_thousands_separator_checkbox",
//   "thousands_separator_example_field", "show_decimal_digits_checkbox",
//   "apply_minimum_decimals_checkbox", "minimum_decimals_slider",
//   "maximum_decimals_slider", "maximum_decimals_label",
//   "example_number_label") or, in the same place, the duration options
//   "duration_options_view" (the unit-style matrix
//   "duration_units_style_matrix", tags 0 positional, 1 abbreviated, 2
//   short, and the check boxes "duration_allow_weeks_checkbox" ... 
//   "duration_allow_fractional_seconds_checkbox" with the property "tag" of
//   their unit bit, 0 for fractional seconds); and the text options
//   ("apply_case_transformation_checkbox", the matrix
//   "case_transformation_radio_matrix" with tags 0 capitalize, 1 upper
//   case, -1 lower case, "apply_word_limit_checkbox",
//   "word_limit_text_field", "apply_character_limit_checkbox",
//   "character_limit_text_field", "add_ellipses_checkbox");
// - "color_picker_view": the hue ring "hue_picker_view" and the swatch
//   "hue_swatch_view";
// - "add_label_view": "add_label_text_field" with the buttons
//   "add_label_button" and "add_all_labels_button";
// - "select_column_message_view" with "select_column_message_field".
class DSColumnFormatNib
{
public:
    // The widgets the inspector's controller uses, each of the named type.
    struct Outlets {
        QWidget *window;
        // The four panels that share one place.
        QWidget *formatView;
        QWidget *colorPickerView;
        QWidget *selectColumnMessageView;
        QWidget *addLabelView;
        QLabel *selectColumnMessageField;
        QComboBox *numberTypeButton;
        QLabel *numberStyleLabel;
        QLabel *numberTypeExampleField;
        QWidget *numberOptionsView;
        QCheckBox *showThousandsSeparatorCheckbox;
        QLabel *thousandsSeparatorExampleField;
        QCheckBox *showDecimalDigitsCheckbox;
        QCheckBox *applyMinimumDecimalsCheckbox;
        QSlider *minimumDecimalsSlider;
        QLabel *maximumDecimalsLabel;
        QSlider *maximumDecimalsSlider;
        QLabel *exampleNumberLabel;
        QWidget *durationOptionsView;
        QWidget *durationUnitsStyleMatrix;
        QCheckBox *applyCaseTransformationCheckbox;
        QWidget *caseTransformationRadioMatrix;
        QCheckBox *applyWordLimitCheckbox;
        QSpinBox *wordLimitTextField;
        QCheckBox *applyCharacterLimitCheckbox;
        QSpinBox *characterLimitTextField;
        QCheckBox *addEllipsesCheckbox;
        QLineEdit *addLabelTextField;
        QPushButton *addLabelButton;
        QPushButton *addAllLabelsButton;
        DSHuePickerView *huePickerView;
        DSHueSwatchView *hueSwatchView;
    };

    // Registers the builder with DSNib; idempotent.
    static void registerNib();
    // The widgets among the objects the builder made; stops the program
    // when one is missing.
    static Outlets bind(const QObjectList &topLevelObjects);
};
