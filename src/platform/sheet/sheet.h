#pragma once

// A table written as an Office Open XML workbook (.xlsx) that Excel and
// LibreOffice Calc open with every cell of its right type: texts stay texts
// (a "1/01" is never read as a date, a leading "=" never as a formula),
// amounts and numbers are numbers, dates are dates.

#include <QString>

#include <functional>
#include <vector>

namespace sheet {

// The type of a column's cells.
enum class CellType {
    Text,   // a text cell, whatever the text looks like
    Number, // a whole or decimal number in the general format
    Amount, // a number shown with two decimals and "zł"
    Date,   // a date cell shown as dd.mm.yyyy
};

struct Column {
    QString title;
    CellType type = CellType::Text;
};

// What a workbook is written from: its columns, each with the type of its
// cells, and its rows. value() gives a cell in the program's own text form:
// numbers and amounts with "." before the decimals ("1500", "12.5"), dates
// as yyyy-mm-dd. An empty text leaves the cell empty; a value that does not
// read as its column's type is written as a text cell, so nothing is lost.
class Table {
public:
    virtual ~Table() = default;
    virtual std::vector<Column> columns() const = 0;
    virtual int rowCount() const = 0;
    virtual QString value(int row, int column) const = 0;
};

// The rows a worksheet holds below its header row.
constexpr int kMaxRows = 1048575;
// The characters a cell holds; a longer text is cut there.
constexpr int kMaxCellText = 32767;

// Writes `table` to a new workbook at `path` (a file there is overwritten):
// one worksheet named `sheetName`, the titles of the columns in bold in a
// first row that stays in place while the rows scroll and carries an
// autofilter, the columns as wide as their longest text (up to a limit),
// printed on A4 landscape with the header row at the top of every page.
// Rows go to the file as they are written (the workbook's constant-memory
// mode), so memory does not grow with the table. `progress` hears how many
// rows are done, now and then, and the total. Throws fs::Error naming the
// path and the reason when the workbook cannot be written, and when the
// table has more rows than a worksheet holds.
void writeXlsx(const QString &path, const Table &table, const QString &sheetName,
               const std::function<void(int done, int total)> &progress = {});

} // namespace sheet
