// The display text of a side kept in step with its parties piece by piece.

#include "cases/Displaytext.h"

#include "support/seams.h"

#include <optional>

using namespace Qt::StringLiterals;

namespace {

// Sentinel that run returns when a piece function yields no value. No display text in the table
// equals it, so a refusal cannot pass for a real result.
const QString Missing = QStringLiteral("<mismatch>");

// One row of the table. The operation, the text before, the piece, the position and party count,
// and the text expected after.
struct Step {
    const char *what;
    char op; // 'a' append, 'r' replace, 'd' remove
    QString before;
    QString piece;
    // k counts from 1 ("change 1st" passes 1). n is the count after the step: 3 when replacing one
    // of three, 2 when removing one. Append rows pass 0, 0, which run does not use.
    int k, n;      // position, parties after the reload
    QString after; // Missing: the commas do not match, nothing changes
};

// Any op other than 'a' or 'r' falls through to remove.
QString run(const Step &s)
{
    std::optional<QString> out;
    if (s.op == 'a')
        out = cases::AppendDisplayPiece(s.before, s.piece);
    else if (s.op == 'r')
        out = cases::ReplaceDisplayPiece(s.before, s.piece, s.k, s.n);
    else
        out = cases::RemoveDisplayPiece(s.before, s.k, s.n);
    // Mapping an empty result to Missing lets one EXPECT_EQ check both produced texts and
    // refusals.
    return out.value_or(Missing);
}

TEST(DisplayText, MaintenanceTable)
{
    const QString abc = QStringLiteral("A, B, C");
    // Appending to t98 gives 98 + 2 + 10 = 110 characters. The row expects the first 97 plus
    // "...", which is 100. t100 is already 100 long, and appending leaves it unchanged.
    const QString t98 = QString(98, u'x');
    const QString t100 = QString(100, u'y');
    const QString p10 = QStringLiteral("0123456789");
    const Step steps[] = {
        {"change 1st", 'r', abc, u"X"_s, 1, 3, u"X, B, C"_s},
        {"change 2nd", 'r', abc, u"X"_s, 2, 3, u"A, X, C"_s},
        {"change 3rd", 'r', abc, u"X"_s, 3, 3, u"A, B, X"_s},
        {"remove 1st", 'd', abc, {}, 1, 2, u"B, C"_s},
        {"remove 2nd", 'd', abc, {}, 2, 2, u"A, C"_s},
        {"remove 3rd (the last of three)", 'd', abc, {}, 3, 2, u"A, B"_s},
        {"append to empty", 'a', {}, u"Nowak Jan"_s, 0, 0, u"Nowak Jan"_s},
        {"append", 'a', u"A"_s, u"B"_s, 0, 0, u"A, B"_s},
        {"98 + 10 cut to 97 and dots", 'a', t98, p10, 0, 0, (t98 + u", "_s + p10).left(97) + u"..."_s},
        {"100 unchanged", 'a', t100, p10, 0, 0, t100},
        {"change the only party", 'r', u"A"_s, u"X"_s, 1, 1, u"X"_s},
        {"change, long result cut", 'r', u"A, B"_s, t100, 1, 2, (t100 + u", B"_s).left(97) + u"..."_s},
        {"remove the only party", 'd', u"A"_s, {}, 1, 0, u""_s},
        {"company with a comma: change", 'r', u"Firma, S.A., B"_s, u"X"_s, 1, 2, Missing},
        {"company with a comma: remove", 'd', u"Firma, S.A., B"_s, {}, 2, 1, Missing},
        {"shortened text: remove", 'd', t98.left(97) + u"..."_s, {}, 1, 1, Missing},
    };
    // Each failure is labelled with its row's description.
    for (const Step &s : steps)
        EXPECT_EQ(run(s), s.after) << s.what;
}

} // namespace
