/*
 * Turns 8-bit RTF text into Unicode for a given code page. decodeAppend picks the path:
 * Windows-1250 through the shared cp1250 table, the Symbol and Wingdings pseudo code pages through
 * local tables, UTF-8 through Qt, other pages through a QStringDecoder when the system has one,
 * and Windows-1252 for everything else. Whether a converter exists is asked once per code page and
 * cached behind a mutex. fromCharset and symbolFontCodePage turn font-table values into the
 * code-page numbers these functions take.
 */
#include "codepages.h"

#include "platform/text/cp1250.h"

#include <QHash>
#include <QMutex>
#include <QStringDecoder>

#include <array>

namespace rtf::codepages {

namespace {

// Windows-1252 differs from Latin-1 only in 0x80..0x9F. The five bytes it
// leaves undefined keep the C1 control of the same number.
constexpr std::array<char16_t, 32> k1252 = {
    0x20AC, 0x0081, 0x201A, 0x0192, 0x201E, 0x2026, 0x2020, 0x2021, 0x02C6, 0x2030, 0x0160,
    0x2039, 0x0152, 0x008D, 0x017D, 0x008F, 0x0090, 0x2018, 0x2019, 0x201C, 0x201D, 0x2022,
    0x2013, 0x2014, 0x02DC, 0x2122, 0x0161, 0x203A, 0x0153, 0x009D, 0x017E, 0x0178,
};

void append1252(QByteArrayView bytes, QString &out)
{
    // Every byte becomes exactly one UTF-16 unit, so the string grows by the byte count once and
    // is filled in place. Bytes below 0x80 and from 0xA0 on equal their Latin-1 code point.
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    QChar *d = out.data() + at;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        // Only 0x80..0x9F go through k1252, at index b - 0x80: byte 0x85 reads k1252[5].
        d[i] = (b >= 0x80 && b < 0xA0) ? QChar(k1252[b - 0x80]) : QChar(char16_t(b));
    }
}

// The Symbol font from 0x20 on: Greek letters and mathematical signs. A
// zero keeps the byte's Windows-1252 character.
constexpr std::array<char16_t, 224> kSymbol = {
    // 0x20
    0x0020,
    0x0021,
    0x2200,
    0x0023,
    0x2203,
    0x0025,
    0x0026,
    0x220B,
    0x0028,
    0x0029,
    0x2217,
    0x002B,
    0x002C,
    0x2212,
    0x002E,
    0x002F,
    0x0030,
    0x0031,
    0x0032,
    0x0033,
    0x0034,
    0x0035,
    0x0036,
    0x0037,
    0x0038,
    0x0039,
    0x003A,
    0x003B,
    0x003C,
    0x003D,
    0x003E,
    0x003F,
    // 0x40
    0x2245,
    0x0391,
    0x0392,
    0x03A7,
    0x0394,
    0x0395,
    0x03A6,
    0x0393,
    0x0397,
    0x0399,
    0x03D1,
    0x039A,
    0x039B,
    0x039C,
    0x039D,
    0x039F,
    0x03A0,
    0x0398,
    0x03A1,
    0x03A3,
    0x03A4,
    0x03A5,
    0x03C2,
    0x03A9,
    0x039E,
    0x03A8,
    0x0396,
    0x005B,
    0x2234,
    0x005D,
    0x22A5,
    0x005F,
    // 0x60
    0x203E,
    0x03B1,
    0x03B2,
    0x03C7,
    0x03B4,
    0x03B5,
    0x03C6,
    0x03B3,
    0x03B7,
    0x03B9,
    0x03D5,
    0x03BA,
    0x03BB,
    0x03BC,
    0x03BD,
    0x03BF,
    0x03C0,
    0x03B8,
    0x03C1,
    0x03C3,
    0x03C4,
    0x03C5,
    0x03D6,
    0x03C9,
    0x03BE,
    0x03C8,
    0x03B6,
    0x007B,
    0x007C,
    0x007D,
    0x223C,
    0,
    // 0x80
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    0,
    // 0xA0
    0x20AC,
    0x03D2,
    0x2032,
    0x2264,
    0x2044,
    0x221E,
    0x0192,
    0x2663,
    0x2666,
    0x2665,
    0x2660,
    0x2194,
    0x2190,
    0x2191,
    0x2192,
    0x2193,
    0x00B0,
    0x00B1,
    0x2033,
    0x2265,
    0x00D7,
    0x221D,
    0x2202,
    0x2022,
    0x00F7,
    0x2260,
    0x2261,
    0x2248,
    0x2026,
    0x23D0,
    0x23AF,
    0x21B5,
    // 0xC0
    0x2135,
    0x2111,
    0x211C,
    0x2118,
    0x2297,
    0x2295,
    0x2205,
    0x2229,
    0x222A,
    0x2283,
    0x2287,
    0x2284,
    0x2282,
    0x2286,
    0x2208,
    0x2209,
    0x2220,
    0x2207,
    0x00AE,
    0x00A9,
    0x2122,
    0x220F,
    0x221A,
    0x22C5,
    0x00AC,
    0x2227,
    0x2228,
    0x21D4,
    0x21D0,
    0x21D1,
    0x21D2,
    0x21D3,
    // 0xE0
    0x25CA,
    0x2329,
    0x00AE,
    0x00A9,
    0x2122,
    0x2211,
    0x239B,
    0x239C,
    0x239D,
    0x23A1,
    0x23A2,
    0x23A3,
    0x23A7,
    0x23A8,
    0x23A9,
    0x23AA,
    0,
    0x232A,
    0x222B,
    0x2320,
    0x23AE,
    0x2321,
    0x239E,
    0x239F,
    0x23A0,
    0x23A4,
    0x23A5,
    0x23A6,
    0x23AB,
    0x23AC,
    0x23AD,
    0,
};

// Wingdings: the signs word processors offer as list bullets.
char16_t wingdings(unsigned char b)
{
    // Only the listed bytes have a character here; every other byte gives 0, which appendSymbols
    // turns into the byte's Windows-1252 character.
    switch (b) {
    case 0x6C: return 0x25CF; // black circle
    case 0x6E: return 0x25A0; // black square
    case 0x6F: return 0x25A1; // white square
    case 0x71: return 0x2751; // shadowed white square
    case 0x75: return 0x25C6; // black diamond
    case 0x76: return 0x2756; // diamond minus white X
    case 0xA7: return 0x25AA; // small black square
    case 0xD8: return 0x27A2; // arrowhead
    case 0xE8: return 0x2794; // heavy wide-headed arrow
    case 0xFC: return 0x2714; // check mark
    default: return 0;
    }
}

// Symbol bytes map through kSymbol at b - 0x20, so 0x41 reads kSymbol[0x21]; Wingdings bytes map
// through wingdings(). A zero from either, or a Symbol byte below 0x20, is appended as its
// Windows-1252 character, one byte at a time.
void appendSymbols(QByteArrayView bytes, int codePage, QString &out)
{
    for (const char ch : bytes) {
        const auto b = static_cast<unsigned char>(ch);
        char16_t c = 0;
        if (codePage == kSymbolFont)
            c = b >= 0x20 ? kSymbol[b - 0x20] : 0;
        else
            c = wingdings(b);
        if (c)
            out += QChar(c);
        else
            append1252(QByteArrayView(&ch, 1), out);
    }
}

// Like append1252, this writes one output unit per byte: ASCII passes through and every byte from
// 0x80 goes to text::fromByte.
void append1250(QByteArrayView bytes, QString &out)
{
    const qsizetype at = out.size();
    out.resize(at + bytes.size());
    QChar *d = out.data() + at;
    for (qsizetype i = 0; i < bytes.size(); ++i) {
        const auto b = static_cast<unsigned char>(bytes[i]);
        d[i] = b < 0x80 ? QChar(char16_t(b)) : text::fromByte(b);
    }
}

// Gives the name QStringDecoder knows each code page by, or nullptr for pages outside the list.
// 1250, 1252 and 65001 are among those, as decodeAppend handles them itself.
const char *converterName(int codePage)
{
    switch (codePage) {
    case 437: return "IBM437";
    case 850: return "IBM850";
    case 852: return "IBM852";
    case 866: return "IBM866";
    case 874: return "windows-874";
    case 932: return "Shift_JIS";
    case 936: return "GBK";
    case 949: return "windows-949";
    case 950: return "Big5";
    case 1251: return "windows-1251";
    case 1253: return "windows-1253";
    case 1254: return "windows-1254";
    case 1255: return "windows-1255";
    case 1256: return "windows-1256";
    case 1257: return "windows-1257";
    case 1258: return "windows-1258";
    case 10000: return "macintosh";
    case 20866: return "KOI8-R";
    case 28591: return "ISO-8859-1";
    case 28592: return "ISO-8859-2";
    default: return nullptr;
    }
}

// Whether the system's converters know the code page (asked once per page).
bool converterAvailable(int codePage)
{
    // These are function-local statics, so the cache lasts for the whole program and every caller
    // shares it. Lookups and inserts therefore hold the mutex. A page without a name is cached as
    // false without building a decoder.
    static QMutex mutex;
    static QHash<int, bool> cache;
    QMutexLocker lock(&mutex);
    auto it = cache.constFind(codePage);
    if (it != cache.cend())
        return *it;
    const char *name = converterName(codePage);
    const bool ok = name && QStringDecoder(name).isValid();
    cache.insert(codePage, ok);
    return ok;
}

} // namespace

// Charset values not listed return 0. Charset 2 gives 1252 here, and the symbol case is told apart
// by comparing with kSymbolCharset.
int fromCharset(int charset)
{
    switch (charset) {
    case 0: return 1252;   // ANSI
    case 2: return 1252;   // Symbol: bytes kept as they are
    case 77: return 10000; // Macintosh
    case 128: return 932;  // Shift JIS
    case 129: return 949;  // Hangul
    case 134: return 936;  // GB2312
    case 136: return 950;  // Big5
    case 161: return 1253; // Greek
    case 162: return 1254; // Turkish
    case 163: return 1258; // Vietnamese
    case 177: return 1255; // Hebrew
    case 178: return 1256; // Arabic
    case 186: return 1257; // Baltic
    case 204: return 1251; // Cyrillic
    case 222: return 874;  // Thai
    case 238: return 1250; // Eastern European
    case 254: return 437;  // PC 437
    case 255: return 850;  // OEM
    default: return 0;
    }
}

// The name is trimmed and compared case-insensitively, so " symbol " gives kSymbolFont; any other
// name gives 0.
int symbolFontCodePage(const QString &fontName)
{
    const QString name = fontName.trimmed();
    if (name.compare(QLatin1String("Symbol"), Qt::CaseInsensitive) == 0)
        return kSymbolFont;
    if (name.compare(QLatin1String("Wingdings"), Qt::CaseInsensitive) == 0)
        return kWingdingsFont;
    return 0;
}

// True only for the two pseudo code pages that symbolFontCodePage returns.
bool isSymbolFont(int codePage)
{
    return codePage == kSymbolFont || codePage == kWingdingsFont;
}

// Only the listed pages count as multi-byte. Any other number, unknown ones included, counts as
// single-byte, so the reader decodes those bytes as they arrive instead of holding them back.
bool singleByte(int codePage)
{
    switch (codePage) {
    case 932:
    case 936:
    case 949:
    case 950:
    case 1361:
    case 65001: return false;
    default: return true;
    }
}

// 1250, 1252 and 65001 are decoded without a system converter. Every other page depends on
// converterAvailable, whose answer is cached after the first call.
bool known(int codePage)
{
    return codePage == 1250 || codePage == 1252 || codePage == 65001 || converterAvailable(codePage);
}

QString decode(QByteArrayView bytes, int codePage)
{
    QString s;
    decodeAppend(bytes, codePage, s);
    return s;
}

// The checks run in order: an empty view appends nothing, 1250 and the symbol pages use local
// tables, 65001 goes to QString::fromUtf8, and only then is a converter tried. 1252 skips the
// converter lookup and, like any page without a converter, ends in append1252.
void decodeAppend(QByteArrayView bytes, int codePage, QString &out)
{
    if (bytes.isEmpty())
        return;
    if (codePage == 1250)
        return append1250(bytes, out);
    if (isSymbolFont(codePage))
        return appendSymbols(bytes, codePage, out);
    if (codePage == 65001) {
        out += QString::fromUtf8(bytes);
        return;
    }
    if (codePage != 1252 && converterAvailable(codePage)) {
        // Each call makes a new decoder, so a multi-byte character has to arrive whole in one
        // call. The reader buffers such bytes before calling for this reason.
        QStringDecoder decoder(converterName(codePage));
        out += decoder.decode(bytes);
        return;
    }
    append1252(bytes, out);
}

} // namespace rtf::codepages
