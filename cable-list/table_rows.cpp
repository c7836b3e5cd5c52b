/*
 * Packs computed rows into a compact byte form and reads them back in two ways. TableWriter puts a
 * fixed head before the length-prefixed texts of each row; RowTexts indexes such rows and finds a
 * text by stepping over those before it, while RowStore jumps by the head's offset straight to the
 * root and keeps just a double and a failure flag. The statistics then run over these doubles,
 * skipping NaN. Writer and both readers must agree on the layout byte for byte, as the readers
 * check nothing.
 */
#include "table_rows.h"

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <utility>

#include "impedance/arithmetic.h"
#include "impedance/number_reading.h"
#include "impedance/x87_format.h"
#include "visible_text.h"

namespace {

// Writes `value` in 7-bit groups, the low first, each but the last with its
// high bit set (1 byte below 128, 2 below 16384, ...).
void AppendVarint(std::size_t value, std::string& out)
{
    // The body runs at least once, so 0 still takes one byte. 300 is 2 * 128 + 44 and becomes 0xAC
    // (44 with the high bit), then 0x02.
    do {
        out += static_cast<char>((value & 0x7F) | (value >= 0x80 ? 0x80 : 0));
        value >>= 7;
    } while (value != 0);
}

// Reads what AppendVarint wrote at `p`, and moves `p` past it.
std::size_t ReadVarint(const char*& p)
{
    std::size_t value = 0;
    for (unsigned shift = 0;; shift += 7) {
        const auto group = static_cast<unsigned char>(*p++);
        value |= static_cast<std::size_t>(group & 0x7F) << shift;
        if (group < 0x80)
            return value;
    }
}

void AppendText(std::string_view text, std::string& out)
{
    AppendVarint(text.size(), out);
    out += text;
}

// AppendText of ShownText(text, most), without a copy of a text it keeps whole.
void AppendShown(std::string_view text, std::size_t most, std::string& out)
{
    if (text.size() <= most)
        AppendText(text, out);
    else
        AppendText(ShownText(text, most), out);
}

// A row's status byte and its two words before its texts.
constexpr std::size_t kRowHead = 1 + 2 * sizeof(std::uint32_t);

// Copied bytewise because the words follow a single status byte and texts of any length, so they
// are not aligned.
void PutWord(std::uint32_t value, char* at) { std::memcpy(at, &value, sizeof value); }

std::uint32_t TakeWord(std::string_view rows, std::size_t& at)
{
    std::uint32_t value;
    std::memcpy(&value, rows.data() + at, sizeof value);
    at += sizeof value;
    return value;
}

}  // namespace

std::string ShownText(std::string_view text, std::size_t most)
{
    if (text.size() <= most)
        return std::string(text);
    constexpr std::string_view kEllipsis = "\xE2\x80\xA6";
    // `most` must be at least the ellipsis' 3 bytes, or this subtraction wraps around. With 256
    // the cut starts at byte 253; if that is the second byte of a two-byte character, it moves
    // back to 252 and the result has 255 bytes.
    std::size_t end = most - kEllipsis.size();
    // Back to the start of a character: never a continuation byte first.
    while (end > 0 && (static_cast<unsigned char>(text[end]) & 0xC0) == 0x80)
        --end;
    return std::string(text.substr(0, end)) + std::string(kEllipsis);
}

std::size_t TableWriter::ShownFields() const { return std::min(names_.Count(), kShownFields); }

void TableWriter::WriteRow(std::span<const std::string_view> fields, const ResultTexts& results,
                           OutputBuffer& buffer) const
{
    const std::size_t shown = ShownFields();
    std::string error;
    AppendVisible(results.error, error);
    std::string out;
    out += static_cast<char>(error.empty() ? 0 : 1);
    const std::size_t header = out.size();
    // Room for the two words, filled in at the end because the sizes are known only once the texts
    // are written. Both count from `start`, after the words. For the fields "A" and "5", root
    // "55.1", ohms "55" and no error, the root's offset is 1 + 2 + 2 = 5 and the size 5 + 5 + 3 +
    // 1 = 14.
    out.append(2 * sizeof(std::uint32_t), '\0');
    const std::size_t start = out.size();
    AppendVarint(shown + 3, out);
    for (std::size_t i = 0; i < shown; ++i)
        AppendShown(i < fields.size() ? fields[i] : std::string_view(), kShownBytes, out);
    const std::size_t root = out.size() - start;
    AppendText(results.root, out);
    AppendText(results.ohms, out);
    AppendShown(error, 4 * kShownBytes, out);
    PutWord(static_cast<std::uint32_t>(out.size() - start), &out[header]);
    PutWord(static_cast<std::uint32_t>(root), &out[header + sizeof(std::uint32_t)]);
    buffer.Append(out);
}

void TableWriter::WriteRow(std::span<const std::string_view> fields, const GroupRow& results, OutputBuffer& out) const
{
    char root[kMaxNumberText];
    char ohms[kMaxNumberText];
    // The views point into the two local arrays, which is enough because the other WriteRow copies
    // the texts before it returns. The empty error gives the row status 0.
    const ResultTexts texts{
        std::string_view(root, static_cast<std::size_t>(results.rows.WriteRoot(results.row, root) - root)),
        std::string_view(ohms, static_cast<std::size_t>(results.rows.WriteOhms(results.row, ohms) - ohms)),
        {}};
    WriteRow(fields, texts, out);
}

RowTexts::RowTexts(std::string rows) : rows_(std::move(rows))
{
    for (std::size_t at = 0; at < rows_.size();) {
        starts_.push_back(at);
        ++at;
        // The right side is evaluated first, so TakeWord has already moved `at` past the size word
        // when the sum is added; the extra word skips the root's offset.
        at += TakeWord(rows_, at) + sizeof(std::uint32_t);
    }
}

std::size_t RowTexts::Texts(std::size_t row) const
{
    const char* p = rows_.data() + starts_[row] + kRowHead;
    return ReadVarint(p);
}

// `index` must be below Texts(row), which is not checked. The view points into `rows_`, so it
// lasts no longer than this object's bytes.
std::string_view RowTexts::Text(std::size_t row, std::size_t index) const
{
    const char* p = rows_.data() + starts_[row] + kRowHead;
    ReadVarint(p);
    for (std::size_t i = 0; i < index; ++i)
        p += ReadVarint(p);
    const std::size_t length = ReadVarint(p);
    return std::string_view(p, length);
}

void RowStore::Add(std::string_view rows, std::string_view separator)
{
    for (std::size_t at = 0; at < rows.size();) {
        const bool failed = rows[at++] != 0;
        const std::uint32_t size = TakeWord(rows, at);
        const std::uint32_t root = TakeWord(rows, at);
        // The offset counts from behind both words, where `at` now stands, so the fields need not
        // be walked.
        const char* p = rows.data() + at + root;
        const std::size_t length = ReadVarint(p);
        at += size;
        failed_.push_back(failed);
        failedCount_ += failed;
        impedance_.push_back(failed ? std::numeric_limits<double>::quiet_NaN()
                                    : NumberAsDouble(std::string_view(p, length), separator));
    }
}

std::optional<RowStore::Spread> RowStore::SpreadOfImpedances() const
{
    // Sorts row numbers, not values, so that the result names rows. NaN has to stay out: it
    // compares false with everything, which would break the ordering the algorithms require.
    std::vector<std::uint32_t> rows;
    rows.reserve(impedance_.size() - failedCount_);
    for (std::size_t row = 0; row < impedance_.size(); ++row)
        if (!std::isnan(impedance_[row]))
            rows.push_back(static_cast<std::uint32_t>(row));
    if (rows.empty())
        return std::nullopt;
    const auto less = [this](std::uint32_t a, std::uint32_t b) { return impedance_[a] < impedance_[b]; };
    const auto [min, max] = std::minmax_element(rows.begin(), rows.end(), less);
    // `min` and `max` are iterators into `rows`, so they must be read here, before nth_element
    // reorders it.
    Spread spread{*min, 0, *max, rows.size()};
    // Of 4 rows this is index 1, the second smallest; of 5 it is index 2, the middle one.
    const auto median = rows.begin() + static_cast<std::ptrdiff_t>((rows.size() - 1) / 2);
    std::nth_element(rows.begin(), median, rows.end(), less);
    spread.median = *median;
    return spread;
}

std::size_t RowStore::CountOutside(double nominal, double tolerancePercent) const
{
    const double low = nominal * (1 - tolerancePercent / 100);
    const double high = nominal * (1 + tolerancePercent / 100);
    return static_cast<std::size_t>(std::count_if(impedance_.begin(), impedance_.end(), [&](double value) {
        // The limits themselves count as inside. min and max keep the range in order when
        // `nominal` is negative and `low` is the larger of the two.
        return !std::isnan(value) && (value < std::min(low, high) || value > std::max(low, high));
    }));
}

std::vector<std::uint32_t> RowStore::Histogram(std::size_t bins) const
{
    std::vector<std::uint32_t> counts(bins);
    const std::optional<Spread> spread = SpreadOfImpedances();
    if (!spread || bins == 0)
        return counts;
    const double low = impedance_[spread->min];
    const double width = (impedance_[spread->max] - low) / static_cast<double>(bins);
    for (const double value : impedance_) {
        if (std::isnan(value))
            continue;
        // When all impedances are equal the width is 0, and they all go to the first bin instead
        // of being divided by it. From 50 to 60 in 5 bins the width is 2: 53 falls in bin 1, while
        // 60 gives 5 and is pulled back to bin 4.
        const double bin = width > 0 ? std::floor((value - low) / width) : 0;
        ++counts[std::min(bins - 1, static_cast<std::size_t>(bin))];
    }
    return counts;
}

double NumberAsDouble(std::string_view text, std::string_view separator)
{
    const ArithmeticEnvironment environment;
    Extended value;
    if (!ReadNumber(text, separator, value))
        return std::numeric_limits<double>::quiet_NaN();
    // Rounded to a double's 53 bits (or fewer, below its normal range) as
    // the computation stores one, its significand then converts exactly.
    const Extended held = arithmetic::RawHoldAsDouble(value);
    const std::int64_t biased = held.SignExponent() & kExponentMask;
    const bool negative = (held.SignExponent() & kSignBit) != 0;
    // The significand has 64 bits with the leading 1 stored in it. After the rounding its low 11
    // bits are zero, so the shift loses nothing, and the exponent is lowered by 52 to make up for
    // reading it as an integer: 1.0 is 2^63, shifted to 2^52, times 2^-52.
    const double magnitude = biased == kExponentMask ? std::numeric_limits<double>::infinity()
                                                     : std::ldexp(static_cast<double>(held.Significand() >> 11),
                                                                  static_cast<int>(biased - kExponentBias - 52));
    return negative ? -magnitude : magnitude;
}
