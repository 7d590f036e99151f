#pragma once

#include <QByteArray>
#include <QString>
#include <QStringList>

// Comma-separated values as spreadsheets read them (RFC 4180), with the
// separator of the Polish versions of LibreOffice Calc and Excel.
namespace text {

// A field as it stands in a line: quoted when it holds the separator, a
// double quote, a carriage return or a line feed, a quote inside doubled.
QString csvField(const QString &value, QChar separator = u';');

// A line: its fields joined by the separator, ended by CR LF.
QString csvLine(const QStringList &fields, QChar separator = u';');

// A whole file in UTF-8 with a byte-order mark, by which spreadsheets tell
// UTF-8 from the system's code page.
QByteArray csvFile(const QString &lines);

} // namespace text
