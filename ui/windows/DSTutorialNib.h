#pragma once

#include <QObjectList>

class QLabel;
class QPushButton;
class QWidget;

// The tutorial window's interface file "Tutorial": the floating panel
// "tutorial_window" with the instruction "text_field" and the buttons
// "next_button", "explore_button" ("Keep Exploring") and "import_button"
// ("Import Data…").
class DSTutorialNib
{
public:
    // The widgets the tutorial controller uses, each of the named type.
    struct Outlets {
        QWidget *window;
        QLabel *textField;
        QPushButton *nextButton;
        QPushButton *exploreButton;
        QPushButton *importButton;
    };

    // Registers the builder with DSNib; idempotent.
    static void registerNib();
    // The widgets among the objects the builder made; stops the program
    // when one is missing.
    static Outlets bind(const QObjectList &topLevelObjects);
};
