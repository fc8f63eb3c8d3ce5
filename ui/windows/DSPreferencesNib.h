#pragma once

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
    // Registers the builder with DSNib; idempotent.
    static void registerNib();
};
