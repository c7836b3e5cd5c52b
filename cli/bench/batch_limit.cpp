// The machine's floor for the batch benchmark: the I/O of the same job with
// nothing computed. It reads the rows from stdin in 128 KiB blocks, counts
// their lines 32 bytes a step, and writes as many bytes as EXPECTED_OUTPUT
// holds (the tool's output for those rows) from a buffer that stays in the
// cache: the first 128 KiB of that output, again and again, the output
// keeping pace with the input. (Blocks of 1 MiB, which the caches keep less
// well, made it slower than cat writing the same bytes to a file.) Exits 1
// when a file cannot be read or written.
// Usage: batch_limit EXPECTED_OUTPUT <ROWS >OUTPUT
#include <algorithm>
#include <cstdio>

#include <sys/stat.h>

namespace {

// The LFs among `bytes`, counted in 32 byte counters, which are summed
// before they can overflow. GCC vectorises at -O2 only loops of a fixed
// length (a loop over all the bytes stays a byte loop), so the inner loop
// is one of 32 bytes.
long long CountLines(const char* bytes, std::size_t size)
{
    constexpr std::size_t kLanes = 32;
    constexpr std::size_t kSteps = 255;  // what a byte counter holds
    long long count = 0;
    std::size_t at = 0;
    while (size - at >= kLanes) {
        unsigned char lanes[kLanes] = {};
        for (std::size_t step = 0; step < kSteps && size - at >= kLanes; ++step, at += kLanes)
            for (std::size_t lane = 0; lane < kLanes; ++lane)
                lanes[lane] = static_cast<unsigned char>(lanes[lane] + (bytes[at + lane] == '\n'));
        for (const unsigned char lane : lanes)
            count += lane;
    }
    for (; at < size; ++at)
        count += bytes[at] == '\n';
    return count;
}

}  // namespace

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 1;
    std::FILE* expected = std::fopen(argv[1], "rb");
    struct stat input, output;
    if (expected == nullptr || fstat(fileno(stdin), &input) != 0 || fstat(fileno(expected), &output) != 0)
        return 1;
    constexpr std::size_t kBlock = 128 * 1024;
    static char block[kBlock];
    static char hot[kBlock];
    const std::size_t hotSize = std::fread(hot, 1, sizeof hot, expected);
    std::fclose(expected);
    if (hotSize == 0 && output.st_size > 0)
        return 1;
    long long read = 0, written = 0, rows = 0;
    for (;;) {
        const std::size_t size = std::fread(block, 1, sizeof block, stdin);
        read += static_cast<long long>(size);
        rows += CountLines(block, size);
        // The output that belongs to the input read so far, all of it at the end.
        const long long due = size == 0 || input.st_size == 0 ? output.st_size : output.st_size * read / input.st_size;
        while (written < due) {
            const std::size_t chunk = static_cast<std::size_t>(std::min<long long>(due - written, hotSize));
            if (std::fwrite(hot, 1, chunk, stdout) != chunk)
                return 1;
            written += static_cast<long long>(chunk);
        }
        if (size == 0)
            break;
    }
    // The count goes where the compiler must assume it is read, so the line
    // ends are really counted.
    asm volatile("" : : "r"(rows));
    return std::fflush(stdout) == 0 && !std::ferror(stdin) ? 0 : 1;
}
