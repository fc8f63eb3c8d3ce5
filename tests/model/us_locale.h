// The locale whose formats the tests spell out.
#pragma once

#include <QLocale>

inline const QLocale kUS(QLocale::English, QLocale::UnitedStates);
