#pragma once

#include <string>
#include <vector>

#include "impedance/decimal_separator.h"
#include "core/strings.h"

// Sets the decimal separator for one test and puts the previous one back.
class SeparatorScope {
public:
    explicit SeparatorScope(const std::string& separator) : previous_(DecimalSeparator())
    {
        SetDecimalSeparator(separator);
    }
    ~SeparatorScope() { SetDecimalSeparator(previous_); }
    SeparatorScope(const SeparatorScope&) = delete;
    SeparatorScope& operator=(const SeparatorScope&) = delete;

private:
    std::string previous_;
};

inline std::vector<std::string> LinesOf(const TStrings& lines)
{
    std::vector<std::string> all;
    for (int i = 0; i < lines.Count(); ++i)
        all.push_back(lines.Get(i));
    return all;
}

// U+066B ARABIC DECIMAL SEPARATOR, two bytes in UTF-8.
inline const std::string kArabicSeparator = "\xD9\xAB";
