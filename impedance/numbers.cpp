#include "impedance/numbers.h"

#include "impedance/decimal_separator.h"
#include "impedance/number_text.h"
#include "impedance/x87.h"

long double StrToFloat(std::string_view text)
{
    X87Environment environment;
    return ReadNumberStrict(text, DecimalSeparator());
}

long double StrToFloatDef(std::string_view text, long double fallback)
{
    X87Environment environment;
    long double value;
    return ReadNumber(text, DecimalSeparator(), value) ? value : fallback;
}

bool TryStrToFloat(std::string_view text, long double& value)
{
    X87Environment environment;
    return ReadNumber(text, DecimalSeparator(), value);
}

std::string FloatToStr(long double value)
{
    X87Environment environment;
    std::string text;
    WriteNumber(text, value, DecimalSeparator());
    return text;
}
