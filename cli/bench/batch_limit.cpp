// The machine's limit for the batch benchmark: the I/O of the same job with
// nothing computed. It reads the rows from stdin in blocks, finding each
// line's end as a batch must, and writes the bytes of EXPECTED_OUTPUT (the
// tool's output for those rows, read in the same run) to stdout, the output
// keeping pace with the input. Exits 1 when a file cannot be read or
// written.
// Usage: batch_limit EXPECTED_OUTPUT <ROWS >OUTPUT
#include <algorithm>
#include <cstdio>
#include <cstring>

#include <sys/stat.h>

int main(int argc, char* argv[])
{
    if (argc != 2)
        return 1;
    std::FILE* expected = std::fopen(argv[1], "rb");
    struct stat input, output;
    if (expected == nullptr || fstat(fileno(stdin), &input) != 0 || fstat(fileno(expected), &output) != 0)
        return 1;
    static char block[64 * 1024];
    long long read = 0, written = 0, rows = 0;
    for (;;) {
        const std::size_t size = std::fread(block, 1, sizeof block, stdin);
        read += static_cast<long long>(size);
        for (const char* p = block; (p = static_cast<const char*>(std::memchr(p, '\n', block + size - p))); ++p)
            ++rows;
        // The output that belongs to the input read so far, all of it at the end.
        const long long due = size == 0 || input.st_size == 0 ? output.st_size : output.st_size * read / input.st_size;
        while (written < due) {
            const std::size_t chunk = std::fread(
                block, 1, static_cast<std::size_t>(std::min<long long>(due - written, sizeof block)), expected);
            if (chunk == 0 || std::fwrite(block, 1, chunk, stdout) != chunk)
                return 1;
            written += static_cast<long long>(chunk);
        }
        if (size == 0)
            break;
    }
    std::fclose(expected);
    // The count goes where the compiler must assume it is read, so the line
    // ends are really found.
    asm volatile("" : : "r"(rows));
    return std::fflush(stdout) == 0 && !std::ferror(stdin) ? 0 : 1;
}
