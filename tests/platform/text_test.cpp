/*
 * Checks the code page 1250 codec and the CSV helpers. It confirms that text::encode and
 * text::decode round-trip Polish letters and every byte value, and that an unencodable character
 * is reported by its index rather than replaced. It also checks that csvField quotes a field only
 * when it holds the separator, a quote or a line break, and that csvLine and csvFile build lines
 * and bytes from such fields.
 */
#include "platform/text/cp1250.h"
#include "platform/text/csv.h"

#include "support/seams.h"

#include <gtest/gtest.h>

namespace {

TEST(Cp1250, PolishLettersRoundTrip)
{
    const QString polish = QStringLiteral("Zażółć gęślą jaźń ZAŻÓŁĆ GĘŚLĄ JAŹŃ");
    qsizetype bad = 0;
    const QByteArray bytes = text::encode(polish, &bad);
    // bad comes back as -1 when every character was encoded; a value of 0 or more is the index of
    // the first character that could not be.
    EXPECT_EQ(bad, -1);
    // One byte per character: every letter in the phrase is in the code page and in the BMP, so
    // the UTF-16 length equals the byte count.
    EXPECT_EQ(bytes.size(), polish.size());
    EXPECT_EQ(text::decode(bytes), polish);
    // A few bytes checked against the code page itself.
    EXPECT_EQ(text::encode(QStringLiteral("ąśżźćńółę")), QByteArray("\xB9\x9C\xBF\x9F\xE6\xF1\xF3\xB3\xEA"));
    EXPECT_EQ(text::encode(QStringLiteral("ĄŚŻŹĆŃÓŁĘ€")), QByteArray("\xA5\x8C\xAF\x8F\xC6\xD1\xD3\xA3\xCA\x80"));
}

TEST(Cp1250, EveryByteSurvivesDecodeEncode)
{
    QByteArray all;
    for (int b = 0; b < 256; ++b)
        all.append(char(b));
    // Decoding then encoding all 256 values must give them back unchanged, so decode maps no byte
    // to a character encode cannot take back.
    EXPECT_EQ(text::encode(text::decode(all)), all);
}

TEST(Cp1250, UnencodableCharacterIsReportedNotReplaced)
{
    struct Case {
        QString text;
        qsizetype bad;
    };
    // Indexes count UTF-16 units. For the emoji the index is 1 because its surrogate pair starts
    // right after "a".
    const Case cases[] = {
        {QStringLiteral("abc\u4E2D"), 3},        // CJK
        {QStringLiteral("x\u00F1"), 1},          // ñ is not in 1250
        {QString::fromUcs4(U"a\U0001F600b"), 1}, // emoji outside the BMP
        {QStringLiteral("\u2013ok"), -1},        // en dash is in 1250
    };
    for (const Case &c : cases) {
        qsizetype bad = 0;
        const QByteArray b = text::encode(c.text, &bad);
        EXPECT_EQ(bad, c.bad) << c.text.toStdString();
        if (c.bad >= 0) {
            // On failure encode returns an empty array, never a partly encoded one.
            EXPECT_TRUE(b.isEmpty());
        }
        // firstUnencodable must agree with the index encode reports, -1 included.
        EXPECT_EQ(text::firstUnencodable(c.text), c.bad);
    }
}

TEST(Csv, FieldsAreQuotedOnlyWhenTheyMustBe)
{
    const struct {
        QString value, field;
    } cases[] = {
        {QStringLiteral("Kowalski Jan"), QStringLiteral("Kowalski Jan")},
        {QString(), QString()},
        {QStringLiteral("a;b"), QStringLiteral("\"a;b\"")},
        {QStringLiteral("Spółdzielnia \"Żak\""), QStringLiteral("\"Spółdzielnia \"\"Żak\"\"\"")},
        {QStringLiteral("ul. Długa 1\nlok. 2"), QStringLiteral("\"ul. Długa 1\nlok. 2\"")},
        {QStringLiteral("a\rb"), QStringLiteral("\"a\rb\"")},
        {QStringLiteral("a,b"), QStringLiteral("a,b")}, // the comma is no separator here
        {QStringLiteral("1500.00"), QStringLiteral("1500.00")},
    };
    for (const auto &c : cases)
        EXPECT_EQ(text::csvField(c.value), c.field) << c.value.toStdString();
    // Fields are separated by ';', the empty field stays empty, only the field holding ';' is
    // quoted, and the line ends with CR LF.
    EXPECT_EQ(text::csvLine({QStringLiteral("a"), QString(), QStringLiteral("b;c")}), QStringLiteral("a;;\"b;c\"\r\n"));
    // csvFile returns bytes rather than a string, so the expected value is spelled byte by byte;
    // the CR LF passes through as it is.
    EXPECT_EQ(text::csvFile(QStringLiteral("ż\r\n")), QByteArray("\xEF\xBB\xBF\xC5\xBC\r\n"));
}

} // namespace
