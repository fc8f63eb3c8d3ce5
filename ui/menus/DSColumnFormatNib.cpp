/*
 * Builds the widgets of the Column Format window in code and later finds them again by object
 * name. The small builder functions each return one parentless piece, which the caller's layout
 * adopts, until buildColumnFormat has the whole tree under one window. registerNib hands that
 * builder to DSNib under a key, and bind turns the built objects into the typed pointers the
 * controller works with. The name strings are the only link between the two halves, so renaming a
 * widget means changing its builder and bind together.
 */
#include "ui/menus/DSColumnFormatNib.h"

#include "ui/DSNib.h"
#include "ui/ds_nib_outlets.h"
#include "ui/ds_nib_views.h"
#include "ui/windows/DSHuePickerView.h"
#include "ui/windows/DSHueSwatchView.h"
#include "ui/windows/ds_example_number.h"
#include "ui/windows/ds_radio_matrix.h"

#include <QCheckBox>
#include <QComboBox>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QSlider>
#include <QSpinBox>
#include <QTabWidget>
#include <QVBoxLayout>

namespace {

// The default tag of -1 means that no tag is stored. Zero has to count as a real tag, because the
// box for fractions of seconds uses it, so the test is for negative values and not for zero. A box
// without a tag also reads as 0 through property("tag").toInt(), so a lookup for tag 0 must check
// that the property exists.
QCheckBox *checkBox(const char *title, const QString &name, int tag = -1)
{
    // Titles are decoded as UTF-8 because one of them contains the "…" character, which Latin-1
    // decoding would garble.
    auto *box = named(new QCheckBox(QString::fromUtf8(title)), name);
    if (tag >= 0)
        box->setProperty("tag", tag);
    return box;
}

// Shared by the word and character limits. The spin box clamps to its range, so a negative limit
// cannot be entered.
QSpinBox *limitField(const QString &name)
{
    auto *field = named(new QSpinBox, name);
    field->setRange(0, 100000);
    // Without this the value would change at each keystroke: typing 250 would report 2, 25 and
    // 250, and each change is an undo step in the controller. Now the typed number is reported
    // once, on Enter or when the field loses focus.
    field->setKeyboardTracking(false);
    return field;
}

// Lays the number controls on a three-column grid, in rows 1 to 5. The example labels are created
// without text, and are named so that they can be filled in later.
QWidget *numberOptions()
{
    auto *view = named(new QWidget, QStringLiteral("number_options_view"));
    auto *grid = new QGridLayout(view);
    grid->addWidget(checkBox("Thousands separator", QStringLiteral("show_thousands_separator_checkbox")), 1, 0, 1, 2);
    grid->addWidget(named(new QLabel, QStringLiteral("thousands_separator_example_field")), 1, 2);
    grid->addWidget(checkBox("Decimals", QStringLiteral("show_decimal_digits_checkbox")), 2, 0, 1, 3);
    grid->addWidget(checkBox("At least:", QStringLiteral("apply_minimum_decimals_checkbox")), 3, 0);
    // Each control beside a title is named for a screen reader after it.
    QSlider *least = ds_digits_slider(QStringLiteral("minimum_decimals_slider"));
    // The title beside this slider is a check box, which cannot have a buddy as a QLabel can, so
    // the accessible name is set by hand.
    least->setAccessibleName(QStringLiteral("At least decimals"));
    grid->addWidget(least, 3, 1, 1, 2);
    // The maximum has a plain label where the minimum has a check box: there is no switch here for
    // applying it.
    auto *mostLabel = named(new QLabel(QStringLiteral("At most:")), QStringLiteral("maximum_decimals_label"));
    grid->addWidget(mostLabel, 4, 0);
    QSlider *most = ds_digits_slider(QStringLiteral("maximum_decimals_slider"));
    // The buddy link gives the slider its accessible name from the label's text.
    mostLabel->setBuddy(most);
    grid->addWidget(most, 4, 1, 1, 2);
    grid->addWidget(named(new QLabel, QStringLiteral("example_number_label")), 5, 0, 1, 3, Qt::AlignCenter);
    return view;
}

// The style row, above the number and the duration options alike.
QWidget *styleRow()
{
    auto *row = new QWidget;
    auto *layout = new QHBoxLayout(row);
    auto *label = named(new QLabel(QStringLiteral("Style:")), QStringLiteral("number_style_label"));
    layout->addWidget(label);
    // The number paired with each title is the style's value, not its row: "Duration" sits at
    // index 4 but stands for 500. Reordering the rows is harmless as long as each pair stays
    // together.
    QComboBox *style = popUpButton(QStringLiteral("number_type_button"),
                                   {{"Decimal", 1}, {"Currency", 2}, {"Percent", 3}, {"Scientific", 4}, {"Duration", 500}});
    label->setBuddy(style);
    layout->addWidget(style);
    layout->addWidget(named(new QLabel, QStringLiteral("number_type_example_field")), 1);
    return row;
}

// The tags of the unit boxes are single bits that combine into one mask: hours and minutes
// together give 32 + 64 = 96. Fractions of seconds has tag 0, which would add nothing to a mask,
// and is therefore handled as a separate flag by setDurationAllowedUnits. These boxes have no
// entry in bind; the controller's duration_allow_checkbox looks them up by tag.
QWidget *durationOptions()
{
    auto *view = named(new QWidget, QStringLiteral("duration_options_view"));
    auto *layout = new QVBoxLayout(view);
    QWidget *units = ds_radio_matrix(QStringLiteral("duration_units_style_matrix"),
                                     {{"1:02:03", 0}, {"1h 2m 3s", 1}, {"1 hr, 2 min, 3 sec", 2}});
    // The examples say nothing read aloud: their styles do.
    const char *const spoken[] = {"Clock style", "Short units", "Long units"};
    // A cell's tag is the index into the spoken names, so their order must follow the tags given
    // to the matrix above: tag 1, "1h 2m 3s", is read as "Short units". The range test keeps a tag
    // outside 0 to 2 from reading past the array.
    for (QAbstractButton *cell : units->findChildren<QAbstractButton *>())
        if (const int tag = cell->property("tag").toInt(); tag >= 0 && tag < 3)
            cell->setAccessibleName(QString::fromLatin1(spoken[tag]));
    layout->addWidget(units);
    layout->addWidget(checkBox("Weeks", QStringLiteral("duration_allow_weeks_checkbox"), 4096));
    layout->addWidget(checkBox("Days", QStringLiteral("duration_allow_days_checkbox"), 16));
    layout->addWidget(checkBox("Hours", QStringLiteral("duration_allow_hours_checkbox"), 32));
    layout->addWidget(checkBox("Minutes", QStringLiteral("duration_allow_minutes_checkbox"), 64));
    layout->addWidget(checkBox("Seconds", QStringLiteral("duration_allow_seconds_checkbox"), 128));
    layout->addWidget(checkBox("Fractions of seconds", QStringLiteral("duration_allow_fractional_seconds_checkbox"), 0));
    layout->addStretch(1);
    // Number and duration options sit in the same tab, and the number options are the ones visible
    // at first. An explicit hide lasts when the parent window is shown, so this view stays out of
    // sight until it is shown itself.
    view->hide();
    return view;
}

// The page itself gets no object name because bind looks up just the controls inside it.
QWidget *textOptions()
{
    auto *view = new QWidget;
    auto *grid = new QGridLayout(view);
    grid->addWidget(checkBox("Change case:", QStringLiteral("apply_case_transformation_checkbox")), 0, 0);
    // Here -1 is a real choice, lower case, unlike the -1 in checkBox that means no tag.
    grid->addWidget(ds_radio_matrix(QStringLiteral("case_transformation_radio_matrix"),
                                    {{"Capitalize", 0}, {"UPPER CASE", 1}, {"lower case", -1}}),
                    0, 1);
    grid->addWidget(checkBox("Word limit:", QStringLiteral("apply_word_limit_checkbox")), 1, 0);
    QWidget *words = limitField(QStringLiteral("word_limit_text_field"));
    words->setAccessibleName(QStringLiteral("Word limit"));
    grid->addWidget(words, 1, 1);
    grid->addWidget(checkBox("Character limit:", QStringLiteral("apply_character_limit_checkbox")), 2, 0);
    QWidget *characters = limitField(QStringLiteral("character_limit_text_field"));
    characters->setAccessibleName(QStringLiteral("Character limit"));
    grid->addWidget(characters, 2, 1);
    grid->addWidget(checkBox("Add ellipsis (…)", QStringLiteral("add_ellipses_checkbox")), 3, 0, 1, 2);
    // Row 4 is empty and takes the spare height, which keeps the controls together at the top of
    // the tab.
    grid->setRowStretch(4, 1);
    return view;
}

// The style row is added outside both option views, so it stays in place whichever of them is
// showing. Margins are zero because the window's own layout already puts space around the panel.
QWidget *formatView()
{
    auto *view = named(new QWidget, QStringLiteral("format_view"));
    auto *layout = new QVBoxLayout(view);
    layout->setContentsMargins(0, 0, 0, 0);
    auto *tabs = named(new QTabWidget, QStringLiteral("format_tab_view"));
    auto *numbers = new QWidget;
    auto *numbersLayout = new QVBoxLayout(numbers);
    numbersLayout->addWidget(styleRow());
    numbersLayout->addWidget(numberOptions());
    numbersLayout->addWidget(durationOptions());
    numbersLayout->addStretch(1);
    tabs->addTab(numbers, QStringLiteral("Number"));
    tabs->addTab(textOptions(), QStringLiteral("Text"));
    layout->addWidget(tabs);
    return view;
}

QWidget *colorView()
{
    auto *view = named(new QWidget, QStringLiteral("color_picker_view"));
    auto *layout = new QHBoxLayout(view);
    layout->addWidget(named(new DSHuePickerView, QStringLiteral("hue_picker_view")));
    layout->addWidget(named(new DSHueSwatchView, QStringLiteral("hue_swatch_view")));
    layout->addStretch(1);
    return view;
}

// The prompt needs no object name, as nothing looks it up. The button row starts as a layout
// without a parent; addLayout gives it to the panel, and its buttons become children of the panel.
QWidget *addLabelView()
{
    auto *view = named(new QWidget, QStringLiteral("add_label_view"));
    auto *layout = new QVBoxLayout(view);
    auto *prompt = new QLabel(QStringLiteral("Give the value a label to choose its colour:"));
    layout->addWidget(prompt);
    auto *labelField = named(new QLineEdit, QStringLiteral("add_label_text_field"));
    prompt->setBuddy(labelField);
    layout->addWidget(labelField);
    auto *buttons = new QHBoxLayout;
    buttons->addWidget(named(new QPushButton(QStringLiteral("Label All Values")), QStringLiteral("add_all_labels_button")));
    buttons->addStretch(1);
    auto *add = named(new QPushButton(QStringLiteral("Add Label")), QStringLiteral("add_label_button"));
    add->setDefault(true);
    buttons->addWidget(add);
    layout->addLayout(buttons);
    layout->addStretch(1);
    return view;
}

// The label starts empty and its text is set through the select_column_message_field outlet. Word
// wrap lets a long message fit the narrow window.
QWidget *messageView()
{
    auto *view = named(new QWidget, QStringLiteral("select_column_message_view"));
    auto *layout = new QVBoxLayout(view);
    auto *message = named(new QLabel, QStringLiteral("select_column_message_field"));
    message->setAlignment(Qt::AlignCenter);
    message->setWordWrap(true);
    // This is a copy, so the changed colour has no effect until setPalette stores it back.
    QPalette palette = message->palette();
    palette.setColor(QPalette::WindowText, Qt::darkGray);
    message->setPalette(palette);
    // The stretch lets the label fill the panel, so its centred text lands in the middle of the
    // panel and not just of its own line.
    layout->addWidget(message, 1);
    return view;
}

// The window has no parent, so the returned list is the caller's handle for releasing it, and
// deleting the window deletes the widgets inside. None of the four panels is hidden here; choosing
// one is left to the controller.
QObjectList buildColumnFormat(QObject *)
{
    auto *window = named(new QWidget(nullptr, Qt::Tool), QStringLiteral("window"));
    window->setWindowTitle(QStringLiteral("Column Format"));
    // The inspector's background: white on a light palette, the colour of
    // fields on any.
    window->setAutoFillBackground(true);
    QPalette palette = window->palette();
    // Child widgets without a palette of their own inherit this one, so the panels show the same
    // background.
    palette.setColor(QPalette::Window, palette.color(QPalette::Base));
    window->setPalette(palette);
    auto *layout = new QVBoxLayout(window);
    // The four panels share one place: the layout shows the one not hidden.
    for (QWidget *panel : {formatView(), colorView(), addLabelView(), messageView()})
        layout->addWidget(panel);
    window->resize(340, 420);
    return {window};
}

} // namespace

// Passes the function without calling it, so no widget is created here. The key must equal what
// DSColumnFormatDelegate::nibName returns, and registration has to come before the window is first
// loaded.
void DSColumnFormatNib::registerNib()
{
    DSNib::registerNib(QStringLiteral("ColumnFormat"), buildColumnFormat);
}

// Each template type must fit the widget that was built, whatever its name suggests:
// word_limit_text_field is a QSpinBox and number_type_button a QComboBox. Designated initialisers
// must keep the order in which Outlets declares its members, so a new outlet goes at the matching
// place. The pointers refer to widgets owned by the window and are of no use once it is gone,
// which is why teardown forgets them first.
DSColumnFormatNib::Outlets DSColumnFormatNib::bind(const QObjectList &objects)
{
    return {
        .window = ds_bind_outlet<QWidget>(objects, "window"),
        .formatView = ds_bind_outlet<QWidget>(objects, "format_view"),
        .colorPickerView = ds_bind_outlet<QWidget>(objects, "color_picker_view"),
        .selectColumnMessageView = ds_bind_outlet<QWidget>(objects, "select_column_message_view"),
        .addLabelView = ds_bind_outlet<QWidget>(objects, "add_label_view"),
        .selectColumnMessageField = ds_bind_outlet<QLabel>(objects, "select_column_message_field"),
        .numberTypeButton = ds_bind_outlet<QComboBox>(objects, "number_type_button"),
        .numberStyleLabel = ds_bind_outlet<QLabel>(objects, "number_style_label"),
        .numberTypeExampleField = ds_bind_outlet<QLabel>(objects, "number_type_example_field"),
        .numberOptionsView = ds_bind_outlet<QWidget>(objects, "number_options_view"),
        .showThousandsSeparatorCheckbox = ds_bind_outlet<QCheckBox>(objects, "show_thousands_separator_checkbox"),
        .thousandsSeparatorExampleField = ds_bind_outlet<QLabel>(objects, "thousands_separator_example_field"),
        .showDecimalDigitsCheckbox = ds_bind_outlet<QCheckBox>(objects, "show_decimal_digits_checkbox"),
        .applyMinimumDecimalsCheckbox = ds_bind_outlet<QCheckBox>(objects, "apply_minimum_decimals_checkbox"),
        .minimumDecimalsSlider = ds_bind_outlet<QSlider>(objects, "minimum_decimals_slider"),
        .maximumDecimalsLabel = ds_bind_outlet<QLabel>(objects, "maximum_decimals_label"),
        .maximumDecimalsSlider = ds_bind_outlet<QSlider>(objects, "maximum_decimals_slider"),
        .exampleNumberLabel = ds_bind_outlet<QLabel>(objects, "example_number_label"),
        .durationOptionsView = ds_bind_outlet<QWidget>(objects, "duration_options_view"),
        .durationUnitsStyleMatrix = ds_bind_outlet<QWidget>(objects, "duration_units_style_matrix"),
        .applyCaseTransformationCheckbox = ds_bind_outlet<QCheckBox>(objects, "apply_case_transformation_checkbox"),
        .caseTransformationRadioMatrix = ds_bind_outlet<QWidget>(objects, "case_transformation_radio_matrix"),
        .applyWordLimitCheckbox = ds_bind_outlet<QCheckBox>(objects, "apply_word_limit_checkbox"),
        .wordLimitTextField = ds_bind_outlet<QSpinBox>(objects, "word_limit_text_field"),
        .applyCharacterLimitCheckbox = ds_bind_outlet<QCheckBox>(objects, "apply_character_limit_checkbox"),
        .characterLimitTextField = ds_bind_outlet<QSpinBox>(objects, "character_limit_text_field"),
        .addEllipsesCheckbox = ds_bind_outlet<QCheckBox>(objects, "add_ellipses_checkbox"),
        .addLabelTextField = ds_bind_outlet<QLineEdit>(objects, "add_label_text_field"),
        .addLabelButton = ds_bind_outlet<QPushButton>(objects, "add_label_button"),
        .addAllLabelsButton = ds_bind_outlet<QPushButton>(objects, "add_all_labels_button"),
        .huePickerView = ds_bind_outlet<DSHuePickerView>(objects, "hue_picker_view"),
        .hueSwatchView = ds_bind_outlet<DSHueSwatchView>(objects, "hue_swatch_view"),
    };
}
