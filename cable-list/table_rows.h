#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "output_formats.h"

// What the table shows of a row: at most this many fields, each cut to at
// most this many bytes (at a character's start, with "…" after it). The
// downloads keep every byte; the table reads what a screen can show, so
// that the rows it reads again are bounded, not by their longest field.
inline constexpr std::size_t kShownFields = 64;
inline constexpr std::size_t kShownBytes = 256;

// `text` cut to at most `most` bytes at the start of a UTF-8 character,
// "…" appended when anything was cut:  ("Kabel Ä", 7) -> "Kabel …".
std::string ShownText(std::string_view text, std::size_t most);

// The rows of a table as RowStore and RowTexts read them: for each row its
// status byte (1 when it failed), the size of the rest and the offset of the
// root in it (32 bits each, in the machine's order), then the count of its
// texts and each text, each after its length (in 7-bit groups): the shown
// fields (padded with empty ones to the names' count), the root, the ohms
// and the error message made visible, exactly the tool's texts.
class TableWriter final : public RowWriter {
public:
    explicit TableWriter(FieldNames names) : names_(std::move(names)) {}

    // How many fields a row shows: the names', up to kShownFields.
    std::size_t ShownFields() const;
    // The name of shown field `index`.
    std::string Name(std::size_t index) const { return names_.Name(index); }

    void WriteHeader(OutputBuffer&) const override {}
    void WriteRow(std::span<const std::string_view> fields, const ResultTexts& results,
                  OutputBuffer& out) const override;
    void WriteRow(std::span<const std::string_view> fields, const GroupRow& results, OutputBuffer& out) const override;
    bool WritesFields() const override { return true; }

private:
    const FieldNames names_;
};

// A few rows as TableWriter wrote them, read back: each row's status and
// texts. It holds their bytes and computes nothing of its own.
class RowTexts {
public:
    RowTexts() = default;
    explicit RowTexts(std::string rows);

    std::size_t Rows() const { return starts_.size(); }
    bool Failed(std::size_t row) const { return rows_[starts_[row]] != 0; }
    // The count of texts of `row`, and its text `index`: the fields, then
    // the root, the ohms and the error.
    std::size_t Texts(std::size_t row) const;
    std::string_view Text(std::size_t row, std::size_t index) const;

private:
    std::string rows_;
    std::vector<std::size_t> starts_;  // each row's status byte
};

// What the table keeps of every row of a list: whether it failed, and its
// impedance as a double (for the picture; NaN where none), 8 bytes and a
// bit a row. The rows' texts are not kept: the table reads the rows it
// shows again from the list (RowStream::WriteAgain).
class RowStore {
public:
    // Adds the whole rows TableWriter wrote in `rows`, their numbers
    // written with `separator`.
    void Add(std::string_view rows, std::string_view separator);

    std::size_t Rows() const { return impedance_.size(); }
    std::size_t FailedRows() const { return failedCount_; }
    bool Failed(std::size_t row) const { return failed_[row]; }
    double Impedance(std::size_t row) const { return impedance_[row]; }

    // The rows of the smallest, the median (the lower of two) and the
    // largest impedance; none when no row has one.
    struct Spread {
        std::size_t min, median, max;
        std::size_t rows;  // with an impedance
    };
    std::optional<Spread> SpreadOfImpedances() const;
    // The rows with an impedance outside nominal * (1 +- tolerance / 100).
    std::size_t CountOutside(double nominal, double tolerancePercent) const;
    // The counts of `bins` equal bins from the smallest impedance to the
    // largest (the last bin holds the largest).
    std::vector<std::uint32_t> Histogram(std::size_t bins) const;

private:
    std::vector<bool> failed_;
    std::deque<double> impedance_;  // grows without copying itself
    std::size_t failedCount_ = 0;
};

// A number the computation wrote or read, by its number syntax with
// `separator` as the decimal separator (number_reading.h), as a double: the
// extended value read, rounded to a double as the computation stores one;
// NaN for a text that is no number, infinity beyond a double's range:
//   ("55,1329989851134", ",") -> 55.1329989851134, ("3.16E26", ".") -> 3.16e26,
//   (" 60 ", ".") -> 60
double NumberAsDouble(std::string_view text, std::string_view separator);
