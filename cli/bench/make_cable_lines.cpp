// Writes COUNT lines of realistic cable values, "L<TAB>C", to stdout:
// inductance 150.0 to 650.0 nH and capacitance 40.0 to 110.0 pF (coax and
// twisted pairs of 25 to 150 ohms), with one to three decimals. The sequence
// is fixed, so every run measures the same input.
#include <cstdint>
#include <cstdio>
#include <cstdlib>

int main(int argc, char* argv[])
{
    const long count = argc > 1 ? std::strtol(argv[1], nullptr, 10) : 1000000;
    std::uint64_t state = 0x2545F4914F6CDD1DULL;
    auto next = [&state](std::uint32_t range) {
        state ^= state << 13;
        state ^= state >> 7;
        state ^= state << 17;
        return static_cast<std::uint32_t>(state % range);
    };
    for (long i = 0; i < count; ++i) {
        const unsigned decimals = 1 + next(3);
        const unsigned scale = decimals == 1 ? 10 : decimals == 2 ? 100 : 1000;
        const unsigned inductance = 150 * scale + next(500 * scale);
        const unsigned capacitance = 40 * scale + next(70 * scale);
        std::printf("%u.%0*u\t%u.%0*u\n", inductance / scale, static_cast<int>(decimals), inductance % scale,
                    capacitance / scale, static_cast<int>(decimals), capacitance % scale);
    }
    return 0;
}
