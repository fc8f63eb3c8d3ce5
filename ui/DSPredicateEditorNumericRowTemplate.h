#pragma once

#include "ui/DSPredicateEditorRowTemplate.h"

// The row template of numbers: the typed value is read as a number (a text
// that is none stays a text) in a narrow field of 60 points.
class DSPredicateEditorNumericRowTemplate
{
public:
    static constexpr int k_valueWidth = 60;

    static DSPredicateEditorRowTemplate make(const QString &key, QList<DSPredicateOperatorType> operators);
    // A number, or the text itself when it is not one.
    static std::optional<DSPredicateValue> parse(const QString &text);
};
