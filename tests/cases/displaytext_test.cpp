// The display text of a side kept in step with its parties piece by piece.

#include "cases/Displaytext.h"

#include "support/seams.h"

#include <optional>

namespace {

const QString Missing = QStringLiteral("<mismatch>");

struct Step {
    const char *what;
    char op;             // 'a' append, 'r' replace, 'd' remove
    QString before;
    QString piece;
    int k, n;            // position, parties after the reload
    QString after;       // Missing: the commas do not match, nothing changes
};

QString run(const Step &s)
{
    std::optional<QString> out;
    if (s.op == 'a')
        out = cases::AppendDisplayPiece(s.before, s.piece);
    else if (s.op == 'r')
        out = cases::ReplaceDisplayPiece(s.before, s.piece, s.k, s.n);
    else
        out = cases::RemoveDisplayPiece(s.before, s.k, s.n);
    return out.value_or(Missing);
}

TEST(DisplayText, MaintenanceTable)
{
    const QString abc = QStringLiteral("A, B, C");
    const QString t98 = QString(98, u'x');
    const QString t100 = QString(100, u'y');
    const QString p10 = QStringLiteral("0123456789");
    const Step steps[] = {
        {"change 1st", 'r', abc, "X", 1, 3, "X, B, C"},
        {"change 2nd", 'r', abc, "X", 2, 3, "A, X, C"},
        {"change 3rd", 'r', abc, "X", 3, 3, "A, B, X"},
        {"remove 1st", 'd', abc, {}, 1, 2, "B, C"},
        {"remove 2nd", 'd', abc, {}, 2, 2, "A, C"},
        {"remove 3rd (the last of three)", 'd', abc, {}, 3, 2, "A, B"},
        {"append to empty", 'a', {}, "Nowak Jan", 0, 0, "Nowak Jan"},
        {"append", 'a', "A", "B", 0, 0, "A, B"},
        {"98 + 10 cut to 97 and dots", 'a', t98, p10, 0, 0, (t98 + ", " + p10).left(97) + "..."},
        {"100 unchanged", 'a', t100, p10, 0, 0, t100},
        {"change the only party", 'r', "A", "X", 1, 1, "X"},
        {"change, long result cut", 'r', "A, B", t100, 1, 2, (t100 + ", B").left(97) + "..."},
        {"remove the only party", 'd', "A", {}, 1, 0, ""},
        {"company with a comma: change", 'r', "Firma, S.A., B", "X", 1, 2, Missing},
        {"company with a comma: remove", 'd', "Firma, S.A., B", {}, 2, 1, Missing},
        {"shortened text: remove", 'd', t98.left(97) + "...", {}, 1, 1, Missing},
    };
    for (const Step &s : steps)
        EXPECT_EQ(run(s), s.after) << s.what;
}

} // namespace
