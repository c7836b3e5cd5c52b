#include <gtest/gtest.h>

#include "settings_guess.h"

namespace {

struct Guess {
    const char* start;
    const char* separator;
    char delimiter;
    bool header;
    std::size_t inductance, capacitance;
};

TEST(GuessSettings, FromTheFirstRecords)
{
    const Guess cases[] = {
        // German export: ';', a header named in German, comma decimals.
        {"\xEF\xBB\xBFKabel;Induktivit\xC3\xA4t (nH);Kapazit\xC3\xA4t (pF)\r\nA;207;68,1\r\n", ",", ';', true, 1, 2},
        // US export: quoted commas do not count; short names.
        {"\"Name, long\",Note,L (nH/m),C (pF/m)\nRG-58,coax,250,100\n", ".", ',', true, 2, 3},
        {"Cable\tC/pF\tL/nH\nA\t68.1\t207\n", ".", '\t', true, 2, 1},
        // No header: the first two columns of numbers.
        {"Koax;207;\"68,1\";x\n", ",", ';', false, 1, 2},
        {"207,68.1\n", ".", ',', false, 0, 1},
        // Names that say neither: the numbers of the first row decide.
        {"Name;Lange;Breite\nA;207;68,1\n", ",", ';', true, 1, 2},
        // A blank first line is passed over; one column; nothing at all.
        {"\r\n\r\nL;C\n1;2\n", ".", ';', true, 0, 1},
        {"Name\nA\n", ".", ',', true, 0, 1},
        {"", ".", ',', false, 0, 1},
        // "Length" is no L, "Cable" no C.
        {"Cable,Length,Lx,L,C\nA,1,2,3,4\n", ".", ',', true, 3, 4},
    };
    for (const Guess& c : cases) {
        const ListSettings settings = GuessSettings(c.start, c.separator);
        EXPECT_EQ(settings.delimiter, c.delimiter) << c.start;
        EXPECT_EQ(settings.header, c.header) << c.start;
        EXPECT_EQ(settings.inductance, c.inductance) << c.start;
        EXPECT_EQ(settings.capacitance, c.capacitance) << c.start;
        EXPECT_EQ(settings.separator, c.separator);
    }
}

}  // namespace
