#pragma once

#include "impedance/arithmetic.h"

// 10^-9 and 10^-12 as stored extended constants: the correctly rounded
// reciprocals of the integers 10^9 and 10^12, the same values that
// IntPower(10, -9) and IntPower(10, -12) form at run time (arithmetic.h).
inline const Extended kNanoScale = Extended::FromBits(0x3FE1, 0x89705F4136B4A597u);
inline const Extended kPicoScale = Extended::FromBits(0x3FD7, 0x8CBCCC096F5088CCu);
