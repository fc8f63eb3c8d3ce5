#pragma once

#include <QString>

// The tutorial's steps: 43 numbered steps and a closing one (44). Step 45
// and above, and 0, have no text: the window closes.
inline constexpr int k_ds_tutorial_numbered_steps = 43;
inline constexpr int k_ds_tutorial_last_step = 44;

// The instruction of the step; activeColumn is the name of the summary's
// active column (step 30 reads it). A null text for a step without one.
QString ds_tutorial_text(qint64 step, const QString &activeColumn);
// The title of the step's button; a null text when the step waits for the
// user to act in the document instead.
QString ds_tutorial_button(qint64 step, const QString &activeColumn);
