#pragma once

#include <string_view>

#include "row_stream.h"

// The settings a list most likely wants, from its first bytes (a few
// kilobytes are enough; the whole list may be given) and the decimal
// separator in use:
// - the delimiter: the one of TAB, ';' and ',' found most often outside
//   quotes in the first line that is not blank, TAB before ';' before ','
//   when as often, ',' when none is there:
//     "Name;L (nH);C (pF)\n"  -> ';'     "A,207,\"68,1\"\n" -> ','
// - a header: the first record holds a field and none that is a number;
// - the columns: in a header the first name that says inductance ("L",
//   "L (nH)", "inductance", "Induktivität") and capacitance ("C", "C/pF",
//   "capacitance", "Kapazität"); what the names leave open is the first
//   columns of the first row that hold numbers, then the first two.
// It is a guess: every result can be changed by the user.
ListSettings GuessSettings(std::string_view start, std::string_view separator);
