/*
 * Reads workbooks back through external programs. readXlsx runs an embedded openpyxl script under
 * python3 that prints the first sheet as one JSON object, and copies that object into a SheetRead.
 * xlsxAsCsv has LibreOffice convert the workbook to a CSV file in a temporary folder, then parses
 * that file with a second embedded Python script into rows of texts. Both go through run(), which
 * gives empty output on any failure. A failure therefore appears as an empty result plus an error
 * text, not as an exception.
 */
#include "support/sheetcheck.h"

#include <QDir>
#include <QFileInfo>
#include <QJsonArray>
#include <QJsonDocument>
#include <QJsonObject>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>
#include <QUrl>

namespace testsupport {

namespace {

// Runs a program and gives its standard output; the error output goes to
// `error` when the program fails.
QByteArray run(const QString &program, const QStringList &arguments, QString *error, bool neutralLocale = false)
{
    // With neutralLocale, LC_ALL and LANG are both set to C.UTF-8 in a copy of the environment, so
    // the child's number and text output don't depend on the machine's locale.
    QProcess p;
    if (neutralLocale) {
        QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
        environment.insert(QStringLiteral("LC_ALL"), QStringLiteral("C.UTF-8"));
        environment.insert(QStringLiteral("LANG"), QStringLiteral("C.UTF-8"));
        p.setProcessEnvironment(environment);
    }
    p.start(program, arguments);
    const int timeoutMs = 120000;
    // A timeout, a crash and a non-zero exit code all count as failure alike.
    if (!p.waitForFinished(timeoutMs) || p.exitStatus() != QProcess::NormalExit || p.exitCode() != 0) {
        if (error)
            *error = program + QStringLiteral(": ") + QString::fromUtf8(p.readAllStandardError());
        // The wait after kill lets a process that timed out actually end before the QProcess is
        // destroyed.
        p.kill();
        p.waitForFinished();
        // The callers then parse empty bytes, which gives an empty JSON object or array.
        return {};
    }
    return p.readAllStandardOutput();
}

// Each cell becomes {t, v, f, b}. Dates keep only their date part as yyyy-mm-dd, and numbers go
// through repr, so a float 1234.5 arrives as the text "1234.5". Empty cells get an empty type and
// value but keep their format and bold flag. A column without a set width reports 0. Rows span the
// used range, so each row has max_column cells.
const char kReader[] = R"py(
import json, sys, openpyxl
wb = openpyxl.load_workbook(sys.argv[1])
ws = wb.worksheets[0]
def cell(c):
    if c.value is None:
        return {"t": "", "v": "", "f": c.number_format, "b": bool(c.font and c.font.b)}
    v = c.value
    if c.data_type == "d":
        v = v.date().isoformat()
    elif c.data_type == "n":
        v = repr(v)
    return {"t": c.data_type, "v": v, "f": c.number_format, "b": bool(c.font and c.font.b)}
widths = []
for i in range(1, ws.max_column + 1):
    d = ws.column_dimensions.get(openpyxl.utils.get_column_letter(i))
    widths.append(d.width if d is not None and d.width else 0)
print(json.dumps({
    "sheets": wb.sheetnames,
    "freeze": ws.freeze_panes or "",
    "autofilter": ws.auto_filter.ref or "",
    "orientation": ws.page_setup.orientation or "",
    "paper": str(ws.page_setup.paperSize or ""),
    "titles": ws.print_title_rows or "",
    "widths": widths,
    "rows": [[cell(c) for c in row] for row in ws.iter_rows(min_row=1, max_row=ws.max_row, max_col=ws.max_column)],
}))
)py";

// Splits fields on ';' with strict quoting and prints all rows as one JSON array of arrays of
// strings.
const char kCsvReader[] = R"py(
import csv, json, sys
with open(sys.argv[1], encoding='utf-8', newline='') as f:
    print(json.dumps(list(csv.reader(f, delimiter=';', strict=True))))
)py";

} // namespace

SheetRead readXlsx(const QString &path)
{
    SheetRead read;
    // The script goes inline through -c; the workbook path becomes sys.argv[1].
    const QByteArray out =
        run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kReader), path}, &read.error);
    const QJsonObject o = QJsonDocument::fromJson(out).object();
    // An empty object means the script failed or printed nothing usable. ok then stays false, and
    // error holds the stderr text that run() collected.
    if (o.isEmpty())
        return read;
    read.ok = true;
    for (const QJsonValue &s : o.value(QStringLiteral("sheets")).toArray())
        read.sheets << s.toString();
    read.freeze = o.value(QStringLiteral("freeze")).toString();
    read.autofilter = o.value(QStringLiteral("autofilter")).toString();
    read.orientation = o.value(QStringLiteral("orientation")).toString();
    read.paper = o.value(QStringLiteral("paper")).toString();
    read.titleRows = o.value(QStringLiteral("titles")).toString();
    for (const QJsonValue &w : o.value(QStringLiteral("widths")).toArray())
        read.widths << w.toDouble();
    for (const QJsonValue &row : o.value(QStringLiteral("rows")).toArray()) {
        QList<SheetCell> cells;
        for (const QJsonValue &c : row.toArray()) {
            const QJsonObject cell = c.toObject();
            cells << SheetCell{cell.value(QStringLiteral("t")).toString(), cell.value(QStringLiteral("v")).toString(),
                               cell.value(QStringLiteral("f")).toString(), cell.value(QStringLiteral("b")).toBool()};
        }
        read.rows << cells;
    }
    return read;
}

std::optional<QList<QStringList>> xlsxAsCsv(const QString &path)
{
    // Only a missing soffice gives nullopt. Other failures give an empty or partial list of rows
    // instead.
    const QString soffice = QStandardPaths::findExecutable(QStringLiteral("soffice"));
    if (soffice.isEmpty())
        return std::nullopt;
    QTemporaryDir dir;
    QList<QStringList> rows;
    // If the temporary folder can't be made, the result is an empty list, not nullopt.
    if (!dir.isValid())
        return rows;
    // ";" between fields, '"' around texts, UTF-8, from the first row; the
    // cells as Calc shows them, under a locale that does not change between
    // machines (numbers as 1,234.50).
    QString error;
    // The profile lives inside the temporary folder, given as a file URL, so the user's own
    // LibreOffice profile is never used. A failed conversion isn't checked here: the CSV file is
    // then missing, and the Python read fails instead.
    run(soffice,
        {QStringLiteral("-env:UserInstallation=") +
             QUrl::fromLocalFile(dir.filePath(QStringLiteral("profile"))).toString(),
         QStringLiteral("--headless"), QStringLiteral("--convert-to"),
         QStringLiteral("csv:Text - txt - csv (StarCalc):59,34,76,1"), QStringLiteral("--outdir"), dir.path(), path},
        &error, true);
    // soffice names its output after the input's complete base name, in --outdir. For example,
    // /x/a.b.xlsx becomes <dir>/a.b.csv.
    const QString csv = dir.filePath(QFileInfo(path).completeBaseName() + QStringLiteral(".csv"));
    const QByteArray out =
        run(QStringLiteral("/usr/bin/python3"), {QStringLiteral("-c"), QString::fromUtf8(kCsvReader), csv}, &error);
    // A failed conversion or read gives an empty array, and so no rows.
    for (const QJsonValue &row : QJsonDocument::fromJson(out).array()) {
        QStringList fields;
        for (const QJsonValue &field : row.toArray())
            fields << field.toString();
        rows << fields;
    }
    return rows;
}

} // namespace testsupport
