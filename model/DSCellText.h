#pragma once
// What passes between a grid of records and a column, whatever its kind:
// how the grid asks for a cell's text (DSColumn::displayText) and the value
// a text typed into a cell stands for (DSColumn::parseText).

#include <QByteArray>

#include <cmath>
#include <memory>

class DSDurationFormatter;

struct DSCellTextOptions
{
    // A category's label in place of its value, where the column treats its
    // values as categories and labels that value. Off while editing, so the
    // text typed over is the value.
    bool categoryLabels = false;
    // Where the column keeps the number formatter it makes at its first
    // cell for the next ones (a table of many columns shows few of them);
    // null makes one a cell.
    std::unique_ptr<DSDurationFormatter> *formatter = nullptr;
};

// A typed value as the column's kind reads it: the number of a numeric
// column, the time and its interval of a time column, the UTF-8 of a text
// column. A text no rule reads is NaN (missing), never an error.
struct DSTypedValue
{
    // A number; a time in seconds since 2001-01-01 00:00:00 GMT. NaN: none.
    double number = NAN;
    // The precision a typed time gave, in seconds.
    double interval = 0;
    QByteArray text;
};
