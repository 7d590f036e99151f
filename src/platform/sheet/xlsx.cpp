/*
 * Writes a Table to an .xlsx file through libxlsxwriter, with each cell typed by its column.
 * writeXlsx first checks the row and column counts, then switches number formatting to the "C"
 * locale and opens the workbook in constant-memory mode. It writes the bold header, then the rows
 * in order, tracking each column's widest shown text. Column widths and the autofilter are set
 * last, and then the workbook is closed. The helpers measure shown width, cut over-long texts, and
 * turn libxlsxwriter error codes into fs::Error.
 */
#include "sheet.h"

#include "platform/fs/files.h"
#include "platform/text/formats.h"

#include <QDir>
#include <QFile>

#include <xlsxwriter.h>

#include <algorithm>
#include <clocale>
#include <cmath>

#include <locale.h>

namespace sheet {

namespace {

// The widest a column is made, in characters; a longer text shows its start.
constexpr double kMaxWidth = 60;
constexpr double kMinWidth = 4;

// The path is shown with the platform's separators, so the message matches what the user sees in
// the file manager.
[[noreturn]] void fail(const QString &path, const QString &reason)
{
    throw fs::Error(QStringLiteral("Nie można zapisać arkusza %1: %2").arg(QDir::toNativeSeparators(path), reason));
}

// Turns any libxlsxwriter status other than LXW_NO_ERROR into fs::Error, using the library's own
// text as the reason.
void check(lxw_error error, const QString &path)
{
    if (error != LXW_NO_ERROR)
        fail(path, QString::fromUtf8(lxw_strerror(error)));
}

// The text as a cell holds it: cut after kMaxCellText characters (a
// surrogate pair counting as one), in UTF-8.
QByteArray cellText(const QString &value)
{
    if (value.size() <= kMaxCellText)
        return value.toUtf8();
    qsizetype end = 0;
    // A high surrogate with a following unit advances end by 2, so a pair is never split. For a
    // 40000-unit text without surrogates, end stops at 32767.
    for (int characters = 0; characters < kMaxCellText && end < value.size(); ++characters)
        end += value.at(end).isHighSurrogate() && end + 1 < value.size() ? 2 : 1;
    return value.left(end).toUtf8();
}

// The width, in characters, of the longest line of a text.
qsizetype longestLine(const QString &value)
{
    // Widths are measured per line: "ab\ncde" gives 3 and an empty text gives 0.
    qsizetype longest = 0;
    qsizetype start = 0;
    for (;;) {
        const qsizetype end = value.indexOf(QLatin1Char('\n'), start);
        longest = std::max(longest, (end < 0 ? value.size() : end) - start);
        if (end < 0)
            return longest;
        start = end + 1;
    }
}

// The width of an amount as "#,##0.00 zł" shows it.
qsizetype amountWidth(double amount)
{
    const double whole = std::floor(std::fabs(amount));
    // Values below 10 count as one digit, which keeps log10 away from 0.
    const qsizetype digits = whole < 10 ? 1 : qsizetype(std::floor(std::log10(whole))) + 1;
    // Sign, digits, thousands separators, ".00" and " zł". For -1234567.5: 1 + 7 + 2 + 3 + 3 = 16,
    // the length of "-1,234,567.50 zł".
    return (amount < 0 ? 1 : 0) + digits + (digits - 1) / 3 + 3 + 3;
}

// Frees a workbook that was not closed (a failure half-way).
struct WorkbookHolder {
    lxw_workbook *workbook = nullptr;
    ~WorkbookHolder()
    {
        if (workbook)
            lxw_workbook_free(workbook);
    }
};

// The writer prints its numbers (cell values, widths, margins) with the C
// library's formatting, which follows the process's locale: under a Polish
// one "1234,5", which no spreadsheet reads. The "C" locale for the thread
// while the workbook is written.
class NumbersInCLocale {
public:
    // If newlocale fails, the thread's locale is left as it was and the destructor does nothing.
    NumbersInCLocale() : c_(newlocale(LC_ALL_MASK, "C", locale_t(nullptr)))
    {
        if (c_)
            previous_ = uselocale(c_);
    }
    ~NumbersInCLocale()
    {
        if (c_) {
            uselocale(previous_);
            freelocale(c_);
        }
    }
    NumbersInCLocale(const NumbersInCLocale &) = delete;
    NumbersInCLocale &operator=(const NumbersInCLocale &) = delete;

private:
    locale_t c_;
    locale_t previous_ = LC_GLOBAL_LOCALE;
};

} // namespace

void writeXlsx(const QString &path, const Table &table, const QString &sheetName,
               const std::function<void(int done, int total)> &progress)
{
    const std::vector<Column> columns = table.columns();
    const int rows = table.rowCount();
    // Both checks run before any workbook is created.
    if (rows > kMaxRows)
        fail(path, QStringLiteral("lista ma %1 wierszy, a arkusz mieści najwyżej %2").arg(rows).arg(kMaxRows));
    if (columns.empty())
        fail(path, QStringLiteral("lista nie ma kolumn"));

    // Declared before the holder, so the workbook is freed while the "C" locale is still in force.
    const NumbersInCLocale numbers;
    lxw_workbook_options options{};
    options.constant_memory = LXW_TRUE;
    const QByteArray file = QFile::encodeName(path);
    WorkbookHolder holder{workbook_new_opt(file.constData(), &options)};
    lxw_workbook *workbook = holder.workbook;
    if (!workbook)
        fail(path, QStringLiteral("brak pamięci"));
    lxw_worksheet *sheet = workbook_add_worksheet(workbook, sheetName.toUtf8().constData());
    if (!sheet)
        fail(path, QStringLiteral("niedozwolona nazwa arkusza „%1”").arg(sheetName));

    lxw_format *header = workbook_add_format(workbook);
    format_set_bold(header);
    lxw_format *text = workbook_add_format(workbook);
    // The "@" format keeps a text cell text when it is edited in the spreadsheet.
    format_set_num_format(text, "@");
    lxw_format *amount = workbook_add_format(workbook);
    format_set_num_format(amount, "#,##0.00\\ \"z\xC5\x82\"");
    lxw_format *date = workbook_add_format(workbook);
    format_set_num_format(date, "dd.mm.yyyy");

    worksheet_freeze_panes(sheet, 1, 0);
    worksheet_set_paper(sheet, 9); // A4
    worksheet_set_landscape(sheet);
    check(worksheet_repeat_rows(sheet, 0, 0), path);

    // Cannot wrap around, because an empty column list was refused above.
    const lxw_col_t lastColumn = lxw_col_t(columns.size() - 1);
    std::vector<double> widths(columns.size(), 0);
    for (size_t c = 0; c < columns.size(); ++c) {
        check(worksheet_write_string(sheet, 0, lxw_col_t(c), cellText(columns[c].title).constData(), header), path);
        // Bold letters and the autofilter's button take room.
        widths[c] = double(longestLine(columns[c].title)) * 1.1 + 3;
    }

    // Constant-memory mode needs rows written in increasing order; data row r lands on sheet row r
    // + 1, under the header.
    for (int r = 0; r < rows; ++r) {
        const lxw_row_t row = lxw_row_t(r + 1);
        for (size_t c = 0; c < columns.size(); ++c) {
            const QString value = table.value(r, int(c));
            // An empty value leaves the cell blank and does not change the column's width.
            if (value.isEmpty())
                continue;
            const lxw_col_t column = lxw_col_t(c);
            lxw_error error = LXW_NO_ERROR;
            double width = 0;
            bool written = false;
            switch (columns[c].type) {
            case CellType::Number:
            case CellType::Amount: {
                double number = 0;
                // A value that fails to parse, or parses to infinity or NaN, falls through to the
                // text path.
                if (text::parseNumber(value, number) && std::isfinite(number)) {
                    const bool isAmount = columns[c].type == CellType::Amount;
                    error = worksheet_write_number(sheet, row, column, number, isAmount ? amount : nullptr);
                    // A plain number is as wide as its text, e.g. "12.5" gives 4.
                    width = isAmount ? double(amountWidth(number)) : double(value.size());
                    written = true;
                }
                break;
            }
            case CellType::Date: {
                const QDate day = text::parseDate(value);
                // Dates outside 1900–9999 are written as text; 10 is the length of dd.mm.yyyy.
                if (day.isValid() && day.year() >= 1900 && day.year() <= 9999) {
                    lxw_datetime when{day.year(), day.month(), day.day(), 0, 0, 0};
                    error = worksheet_write_datetime(sheet, row, column, &when, date);
                    width = 10;
                    written = true;
                }
                break;
            }
            case CellType::Text: break;
            }
            if (!written) {
                error = worksheet_write_string(sheet, row, column, cellText(value).constData(), text);
                width = double(longestLine(value));
            }
            check(error, path);
            widths[c] = std::max(widths[c], width);
        }
        // Progress is reported every 5000 rows. The final report comes only after a successful
        // close.
        if (progress && (r + 1) % 5000 == 0)
            progress(r + 1, rows);
    }

    for (size_t c = 0; c < columns.size(); ++c)
        check(worksheet_set_column(sheet, lxw_col_t(c), lxw_col_t(c), std::clamp(widths[c] + 1, kMinWidth, kMaxWidth),
                                   nullptr),
              path);
    // The filter spans the header through the last data row; with no rows it covers the header
    // alone.
    check(worksheet_autofilter(sheet, 0, 0, lxw_row_t(rows), lastColumn), path);

    holder.workbook = nullptr; // closed below, whatever the outcome
    check(workbook_close(workbook), path);
    if (progress)
        progress(rows, rows);
}

} // namespace sheet
