#pragma once

// 10^-9 and 10^-12 as stored extended constants: the correctly rounded
// reciprocals of the integers 10^9 and 10^12, the same values that
// IntPower(10, -9) and IntPower(10, -12) form at run time (x87.h).
inline constexpr long double kNanoScale = 0x8.9705f4136b4a597p-33L;
inline constexpr long double kPicoScale = 0x8.cbccc096f5088ccp-43L;
