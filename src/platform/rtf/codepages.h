#pragma once

#include <QByteArrayView>
#include <QString>

// Code pages of 8-bit text inside RTF documents (internal to the reader).
namespace rtf::codepages {

// The code page RTF means by a \fcharsetN value; 0 when the value names no
// code page of its own (DEFAULT, unknown values): the document's \ansicpg
// applies then.
int fromCharset(int charset);

// \fcharset2: the font's own symbols, not letters of a code page.
constexpr int kSymbolCharset = 2;
// The code pages of the fonts of symbols whose characters the reader knows
// (Windows calls the first one CP_SYMBOL); they are never a document's code
// page.
constexpr int kSymbolFont = 42;
constexpr int kWingdingsFont = -42;

// The code page of a \fcharset2 font with this name: kSymbolFont for
// "Symbol", kWingdingsFont for "Wingdings", 0 for other fonts (their bytes
// are kept as Windows-1252 characters).
int symbolFontCodePage(const QString &fontName);
bool isSymbolFont(int codePage);

// Whether every byte of the code page is one character on its own.
bool singleByte(int codePage);

// Whether text in this code page can be decoded.
bool known(int codePage);

// Decodes bytes in a code page. Windows-1250 uses the project's own table,
// Windows-1252 and the fonts of symbols tables of their own; other code
// pages go through the system's converters when it has them, and are read as
// Windows-1252 otherwise (so are symbols without a Unicode character here).
QString decode(QByteArrayView bytes, int codePage);
// The same, appended to `out`.
void decodeAppend(QByteArrayView bytes, int codePage, QString &out);

} // namespace rtf::codepages
