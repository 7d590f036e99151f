// Workbooks written by sheet::writeXlsx and read back by openpyxl: the type
// and format of every cell, the sheet's header, pane, filter, widths and
// print setup, and what happens to values a cell cannot hold.

#include "platform/fs/files.h"
#include "platform/sheet/sheet.h"

#include "support/seams.h"
#include "support/sheetcheck.h"

#include <QDir>
#include <QFile>
#include <QTemporaryDir>

using namespace Qt::StringLiterals;

namespace {

// A table held in memory.
struct Rows : sheet::Table {
    std::vector<sheet::Column> cols;
    QList<QStringList> data;
    int count = -1; // rows claimed; -1: as many as data holds
    std::vector<sheet::Column> columns() const override { return cols; }
    int rowCount() const override { return count >= 0 ? count : int(data.size()); }
    QString value(int row, int column) const override { return data.value(row).value(column); }
};

// Each cell of a row as "type:value".
QStringList typed(const QList<testsupport::SheetCell> &row)
{
    QStringList out;
    for (const testsupport::SheetCell &c : row)
        out << c.type + u':' + c.value;
    return out;
}

class Sheet : public testsupport::Test {
protected:
    void SetUp() override
    {
        testsupport::Test::SetUp();
        ASSERT_TRUE(dir.isValid());
        table.cols = {{u"ZO"_s, sheet::CellType::Text},
                      {u"Kwota"_s, sheet::CellType::Amount},
                      {u"Rejon"_s, sheet::CellType::Number},
                      {u"Data"_s, sheet::CellType::Date},
                      {u"Uwagi o sprawie"_s, sheet::CellType::Text}};
    }
    QString path(const QString &name) const { return dir.filePath(name); }

    QTemporaryDir dir;
    Rows table;
};

TEST_F(Sheet, CellsKeepTheirTypesAndTexts)
{
    const QString longText = QString(100, u'ż');
    table.data = {
        {u"1/01"_s, u"1234.5"_s, u"12"_s, u"2006-12-24"_s, u"=SUMA(A1:A2) \"cytat\"; średnik\nnowy wiersz"_s},
        {u"0012"_s, u"-0.01"_s, QString(), QString(), u"Zażółć gęślą jaźń"_s},
        // What does not read as its column's type stays as it is, in a text cell.
        {u"3/06"_s, u"12,50"_s, u"III"_s, u"2006-13-45"_s, longText},
        {u"4/06"_s, u"0"_s, u"-3"_s, u"1899-12-31"_s, QString()},
    };
    int lastDone = -1, lastTotal = -1;
    sheet::writeXlsx(path(u"a.xlsx"_s), table, u"Sprawy"_s, [&](int done, int total) {
        lastDone = done;
        lastTotal = total;
    });
    EXPECT_EQ(lastDone, 4);
    EXPECT_EQ(lastTotal, 4);

    const testsupport::SheetRead r = testsupport::readXlsx(path(u"a.xlsx"_s));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    EXPECT_EQ(r.sheets, QStringList{u"Sprawy"_s});
    ASSERT_EQ(r.rows.size(), 5);
    EXPECT_EQ(typed(r.rows[0]),
              (QStringList{u"s:ZO"_s, u"s:Kwota"_s, u"s:Rejon"_s, u"s:Data"_s, u"s:Uwagi o sprawie"_s}));
    for (const testsupport::SheetCell &c : r.rows[0])
        EXPECT_TRUE(c.bold) << c.value.toStdString();
    EXPECT_EQ(typed(r.rows[1]),
              (QStringList{u"s:1/01"_s, u"n:1234.5"_s, u"n:12"_s, u"d:2006-12-24"_s,
                           u"s:=SUMA(A1:A2) \"cytat\"; średnik\nnowy wiersz"_s}));
    EXPECT_EQ(typed(r.rows[2]), (QStringList{u"s:0012"_s, u"n:-0.01"_s, u":"_s, u":"_s, u"s:Zażółć gęślą jaźń"_s}));
    EXPECT_EQ(typed(r.rows[3]),
              (QStringList{u"s:3/06"_s, u"s:12,50"_s, u"s:III"_s, u"s:2006-13-45"_s, u"s:"_s + longText}));
    EXPECT_EQ(typed(r.rows[4]), (QStringList{u"s:4/06"_s, u"n:0"_s, u"n:-3"_s, u"s:1899-12-31"_s, u":"_s}));
    for (const testsupport::SheetCell &c : r.rows[1])
        EXPECT_FALSE(c.bold);
    // Texts are text-formatted (what is typed there later stays text too),
    // amounts carry two decimals and the currency, dates the Polish order.
    EXPECT_EQ(r.rows[1][0].format, u"@"_s);
    EXPECT_EQ(r.rows[1][1].format, u"#,##0.00\\ \"zł\""_s);
    EXPECT_EQ(r.rows[1][2].format, u"General"_s);
    EXPECT_EQ(r.rows[1][3].format, u"dd.mm.yyyy"_s);

    EXPECT_EQ(r.freeze, u"A2"_s);
    EXPECT_EQ(r.autofilter, u"A1:E5"_s);
    EXPECT_EQ(r.orientation, u"landscape"_s);
    EXPECT_EQ(r.paper, u"9"_s);
    EXPECT_EQ(r.titleRows, u"$1:$1"_s);
    // Widths follow the longest line of each column, its title's included,
    // up to a limit.
    ASSERT_EQ(r.widths.size(), 5);
    EXPECT_GE(r.widths[0], 5);
    EXPECT_LT(r.widths[0], 10);
    EXPECT_GE(r.widths[1], QStringLiteral("1,234.50 zł").size());
    EXPECT_LT(r.widths[1], 16);
    EXPECT_GE(r.widths[3], 10);
    EXPECT_LT(r.widths[3], 16);
    EXPECT_NEAR(r.widths[4], 60, 1); // as Excel keeps it: with its padding
}

// A cell holds 32,767 characters: a longer text keeps that many (a letter
// outside the basic plane counting as one); an empty table still gets its
// header with its filter.
TEST_F(Sheet, LongTextsAreCutAtTheCellsLimit)
{
    const QString astral = QString::fromUcs4(U"\U0001D11E");
    const QString exact = QString(sheet::kMaxCellText - 1, u'ł') + astral;
    table.data = {{QString(40000, u'ą')}, {exact}, {exact + u'x'}};
    table.cols.resize(1);
    sheet::writeXlsx(path(u"a.xlsx"_s), table, u"Sprawy"_s);
    const testsupport::SheetRead r = testsupport::readXlsx(path(u"a.xlsx"_s));
    ASSERT_TRUE(r.ok) << r.error.toStdString();
    ASSERT_EQ(r.rows.size(), 4);
    EXPECT_EQ(r.rows[1][0].value, QString(sheet::kMaxCellText, u'ą'));
    EXPECT_EQ(r.rows[2][0].value, exact);
    EXPECT_EQ(r.rows[3][0].value, exact);

    table.data.clear();
    sheet::writeXlsx(path(u"b.xlsx"_s), table, u"Sprawy"_s);
    const testsupport::SheetRead empty = testsupport::readXlsx(path(u"b.xlsx"_s));
    ASSERT_TRUE(empty.ok) << empty.error.toStdString();
    EXPECT_EQ(empty.rows.size(), 1);
    EXPECT_EQ(empty.autofilter, u"A1"_s);
}

// What cannot be written is refused with the path and the reason; placed
// through fs::writeFile, a refusal leaves an older file as it was and no
// temporary file behind.
TEST_F(Sheet, WhatCannotBeWrittenIsRefused)
{
    const QString target = path(u"lista.xlsx"_s);
    {
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write("older");
    }
    struct Case {
        const char *what;
        int rows;
        QString sheetName;
        bool noColumns;
        QString reason;
    };
    const Case cases[] = {
        {"more rows than a sheet holds", sheet::kMaxRows + 1, u"Sprawy"_s, false, u"arkusz mieści najwyżej 1048575"_s},
        {"a sheet name Excel refuses", 1, u"A/B"_s, false, u"nazwa arkusza"_s},
        {"no columns", 1, u"Sprawy"_s, true, u"nie ma kolumn"_s},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.what);
        Rows t = table;
        t.count = c.rows;
        if (c.noColumns)
            t.cols.clear();
        try {
            fs::writeFile(target, [&](const QString &temporary) { sheet::writeXlsx(temporary, t, c.sheetName); });
            ADD_FAILURE() << "written";
        } catch (const fs::Error &e) {
            EXPECT_TRUE(e.message().startsWith(u"Nie można zapisać arkusza "_s)) << e.message().toStdString();
            EXPECT_TRUE(e.message().contains(c.reason)) << e.message().toStdString();
        }
        QFile f(target);
        ASSERT_TRUE(f.open(QIODevice::ReadOnly));
        EXPECT_EQ(f.readAll(), QByteArray("older"));
        EXPECT_EQ(QDir(dir.path()).entryList(QDir::Files | QDir::Hidden), QStringList{u"lista.xlsx"_s});
    }
}

} // namespace
