#pragma once

#include <optional>
#include <string>

// The tool's reading of the user's regional settings: the decimal symbol of
// the locale it runs in. It reads, and puts nothing in force.

// The first character of the decimal symbol of the user's regional settings
// as they hold it, whether usable or not, or "." when they name none. On
// Linux the settings are the locale named by LC_ALL, then LC_NUMERIC, then
// LANG; the process's own C locale is left as it is. On Windows they are the
// user's locale. Under Node.js they are the number formatting of the
// language of the locale LC_ALL, LC_NUMERIC or LANG names (or of the first
// of the user's languages, where the engine knows them). Never throws.
std::string RegionalDecimalSymbol();

// RegionalDecimalSymbol() when it is usable, else ".". Never throws.
std::string RegionalDecimalSeparator();

// The name of the locale that LC_ALL, LC_NUMERIC or LANG names (as
// RegionalDecimalSymbol reads them) when the system does not have it, so
// that its decimal symbol is "." for want of it: "de_DE.UTF-8". Nothing
// when the locale is there or none is named, and on Windows and under
// Node.js, which read no locale files. Never throws but std::bad_alloc.
std::optional<std::string> MissingLocale();
