#pragma once

// Workbooks read back by programs other than ours: Python's openpyxl (every
// cell with its type and number format, the sheet's settings) and
// LibreOffice, which converts a workbook to CSV as Calc shows it.

#include <QList>
#include <QMap>
#include <QString>
#include <QStringList>

#include <optional>

namespace testsupport {

struct SheetCell {
    QString type;   // openpyxl's: "s" text, "n" number, "d" date; empty for an empty cell
    QString value;  // a text as it is, a number as Python writes it, a date as yyyy-mm-dd
    QString format; // the number format ("General", "@", "dd.mm.yyyy", ...)
    bool bold = false;
};

struct SheetRead {
    bool ok = false;              // the workbook opened and the reader ran
    QString error;                // what the reader said when it did not
    QStringList sheets;           // the names of the worksheets
    QString freeze;               // the top-left cell of the scrolling part ("A2")
    QString autofilter;           // its range ("A1:J4"), empty without one
    QString orientation;          // "landscape" or "portrait"
    QString paper;                // the paper's number ("9" is A4)
    QString titleRows;            // the rows printed on every page ("$1:$1")
    QList<double> widths;         // of each used column
    QList<QList<SheetCell>> rows; // every used row, each with every used column
};

// The first worksheet of a workbook as openpyxl reads it (Debian's
// python3-openpyxl, under /usr/bin/python3).
SheetRead readXlsx(const QString &path);

// The first worksheet converted to CSV by LibreOffice running headless (a
// profile of its own in a temporary folder), as Calc shows the cells, read
// back with Python's csv module; std::nullopt when soffice is not installed.
std::optional<QList<QStringList>> xlsxAsCsv(const QString &path);

} // namespace testsupport
