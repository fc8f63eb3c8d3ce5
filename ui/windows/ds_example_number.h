#pragma once

#include <QString>

class QLabel;
class QSlider;

// The example number beside the decimal-digit controls of the preferences
// and of the column-format inspector: ten characters (a leading digit, the
// decimal separator and eight decimals) in DejaVu Sans of 20 points, whose
// first maximum + 2 characters are black and the following 8 - maximum
// grey, so the black part marks the decimals a result will show. Disabled,
// all ten are in the disabled-text colour.
void ds_show_example_number(QLabel *label, int maximum, bool enabled);

// The label's black characters after the last call (for tests), or -1.
int ds_example_number_black_length(const QLabel *label);

// A horizontal slider of decimals, 0 to 8 in steps of one, named name.
QSlider *ds_digits_slider(const QString &name);
