#pragma once

#include <string>

// The user's regional settings as the window backend reads them from the
// system, for a program's OnSettingsChange handler (forms.h). Nothing is
// kept or put in force here.

// The decimal symbol of those settings, whether usable as a decimal
// separator or not, empty when they name none (Backend::RegionalDecimalSymbol):
// on Linux the locale named by LC_ALL, then LC_NUMERIC, then LANG (the
// process's C locale is left as it is); on Windows the user's locale, its
// first byte; in a browser the number formatting of the first of the user's
// languages. Never throws.
std::string RegionalDecimalSymbol();
