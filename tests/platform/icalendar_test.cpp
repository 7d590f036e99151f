#include "platform/text/icalendar.h"

#include <gtest/gtest.h>

TEST(ICalendar, FoldsAtSeventyFiveOctetsWithoutSplittingALetter)
{
    const QByteArray line = "DESCRIPTION:" + QStringLiteral("żółw ").repeated(40).toUtf8();
    const QByteArray folded = ical::foldLine(line);
    QByteArray unfolded;
    for (const QByteArray &piece : folded.split('\n')) {
        const QByteArray physical = piece.endsWith('\r') ? piece.chopped(1) : piece;
        EXPECT_LE(physical.size(), 75);
        // Every physical line is whole UTF-8.
        EXPECT_TRUE(QString::fromUtf8(physical).toUtf8() == physical);
        unfolded += unfolded.isEmpty() ? physical : physical.mid(1);
    }
    EXPECT_EQ(unfolded, line);
    EXPECT_EQ(ical::foldLine("SHORT:x"), QByteArray("SHORT:x"));
    EXPECT_EQ(ical::escapeText(QStringLiteral("a,b;c\\d\r\ne\nf")), QStringLiteral("a\\,b\\;c\\\\d\\ne\\nf"));
}
