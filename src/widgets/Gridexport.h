#pragma once

#include "platform/sheet/sheet.h"

#include <QByteArray>
#include <QString>

#include <functional>
#include <vector>

class QStatusBar;
class QWidget;
class VelmoGrid;
class VelmoGridModel;

namespace sql {
class Query;
}

// The rows of a grid as they are on screen, for the exports: the columns
// shown, in the order they are shown (hidden ones left out), and the grid's
// rows in its order (under its filter). Each cell is its field's value as
// the register holds it (amounts with two decimals after ".", dates as
// yyyy-mm-dd), or the grid's own text where the grid makes its cells' texts.
// The type of a column's cells follows its field: decimals are amounts,
// dates dates, whole numbers numbers; other fields, and every column of a
// grid that makes its own texts, are texts.
class GridTable : public sheet::Table {
public:
    explicit GridTable(const VelmoGrid &grid);
    std::vector<sheet::Column> columns() const override { return columns_; }
    int rowCount() const override { return rows_; }
    QString value(int row, int column) const override;

private:
    const sql::Query *query_ = nullptr;
    const VelmoGridModel *model_ = nullptr;
    bool ownTexts_ = false;
    int rows_ = 0;
    std::vector<sheet::Column> columns_;
    std::vector<int> gridColumns_; // the grid's column of each
    std::vector<int> fields_;      // the query's field of each, -1 when absent
};

// A grid's rows (GridTable) as a spreadsheet file (text/csv.h: UTF-8 with a
// byte-order mark, ";" between fields, CR LF after each line): a header row
// of the titles, then a line per row. `progress` hears how many rows are
// done, now and then, and the total.
QByteArray GridCsv(const VelmoGrid &grid, const std::function<void(int done, int total)> &progress = {});

// The progress of an export on a window's status bar ("Eksport listy: 5000
// z 100000"), cleared when the object goes; nothing for a window without a
// status bar.
class ExportProgress {
public:
    explicit ExportProgress(QWidget *window);
    ~ExportProgress();
    ExportProgress(const ExportProgress &) = delete;
    ExportProgress &operator=(const ExportProgress &) = delete;
    std::function<void(int done, int total)> function() const;

private:
    QStatusBar *bar_ = nullptr;
};

// What a list's workbook is called.
struct SheetExport {
    QString caption;   // of the save dialog
    QString fileName;  // offered in the home folder, e.g. "sprawy.xlsx"
    QString sheetName; // e.g. "Sprawy"
};

// Saves a list as a spreadsheet workbook (.xlsx) where the user chooses:
// the save dialog first (a cancel writes nothing), then, under the busy
// cursor with the progress on the window's status bar, the workbook
// (sheet::writeXlsx) written beside the chosen file and renamed over it when
// complete (ui::writeChosenFile: a failure says "Nie udało się zapisać
// pliku" and leaves nothing behind), then "Zapisano pozycji: N". Every list
// that offers "Eksport do arkusza..." goes through here; a grid's list is
// GridTable(grid). Returns whether the file was written.
bool ExportSheet(QWidget *window, const sheet::Table &table, const SheetExport &what);
