// Writes a cable list as a spreadsheet exports it, COUNT records of CSV
// after a header "Name,L,C,Note": a name, the inductance (150.0 to 650.0 nH)
// and the capacitance (40.0 to 110.0 pF) with one to three decimals, and a
// note, often empty. About 8 % of the records hold a quoted field: a name
// or a note with a comma, or a note with a quote in it. The sequence is
// fixed, so every run measures the same input.
//   RG-58 2358,453.09,51.49,
//   "RG-59, 4959",218.798,58.114,spare reel
//   RG-6 0313,356.48,73.67,"jacket ""outdoor"""
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    std::uint64_t state = 0x9E3779B97F4A7C15ULL;
    auto next = [&state](std::uint32_t range) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state % range);
    };
    static const char* const kTypes[] = {"RG-58", "RG-59", "RG-6", "RG-213", "LMR-240", "Cat6 pair", "Twinax"};
    static const char* const kNotes[] = {"", "", "", "outdoor", "spare reel", "lab bench 3", "plenum rated"};
    constexpr std::uint32_t kTypeCount = sizeof kTypes / sizeof kTypes[0];
    constexpr std::uint32_t kNoteCount = sizeof kNotes / sizeof kNotes[0];
    std::printf("Name,L,C,Note\n");
    for (long i = 0; i < count; ++i) {
        const unsigned decimals = 1 + next(3);
        const unsigned scale = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
        const unsigned inductance = 150 * scale + next(500 * scale);
        const unsigned capacitance = 40 * scale + next(70 * scale);
        const char* const type = kTypes[next(kTypeCount)];
        const unsigned serial = next(10000);
        // 8 records in 100 quoted: 4 by the name, 2 by a comma in the note,
        // 2 by a quote in the note.
        const unsigned quoting = next(100);
        if (quoting < 4)
            std::printf("\"%s, %04u\",", type, serial);
        else
            std::printf("%s %04u,", type, serial);
        std::printf("%u.%0*u,%u.%0*u,", inductance / scale, static_cast<int>(decimals), inductance % scale,
                    capacitance / scale, static_cast<int>(decimals), capacitance % scale);
        if (quoting >= 4 && quoting < 6)
            std::printf("\"%s, checked\"\n", kNotes[3 + next(kNoteCount - 3)]);
        else if (quoting >= 6 && quoting < 8)
            std::printf("\"jacket \"\"%s\"\"\"\n", kNotes[3 + next(kNoteCount - 3)]);
        else
            std::printf("%s\n", kNotes[next(kNoteCount)]);
    }
    return 0;
}
