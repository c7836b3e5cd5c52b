/*
 * Converts between text and Extended; each function declares its ArithmeticEnvironment first, so
 * that it is held until the conversion has finished.
 */
#include "impedance/numbers.h"

#include "impedance/arithmetic.h"
#include "impedance/decimal_separator.h"
#include "impedance/number_reading.h"
#include "impedance/number_writing.h"

Extended StrToFloat(std::string_view text)
{
    ArithmeticEnvironment environment;
    return ReadNumberStrict(text, DecimalSeparator());
}

Extended StrToFloatDef(std::string_view text, Extended fallback)
{
    ArithmeticEnvironment environment;
    // Read only when ReadNumber returns true; otherwise the fallback is returned.
    Extended value;
    return ReadNumber(text, DecimalSeparator(), value) ? value : fallback;
}

bool TryStrToFloat(std::string_view text, Extended& value)
{
    ArithmeticEnvironment environment;
    return ReadNumber(text, DecimalSeparator(), value);
}

std::string FloatToStr(Extended value)
{
    ArithmeticEnvironment environment;
    // Starts empty because WriteNumber appends.
    std::string text;
    WriteNumber(text, value, DecimalSeparator());
    return text;
}
