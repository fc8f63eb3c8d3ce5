#pragma once

// The tutorial window's interface file "Tutorial": the floating panel
// "tutorial_window" with the instruction "text_field" and the buttons
// "next_button", "explore_button" ("Keep Exploring") and "import_button"
// ("Import Data…").
class DSTutorialNib
{
public:
    // Registers the builder with DSNib; idempotent.
    static void registerNib();
};
