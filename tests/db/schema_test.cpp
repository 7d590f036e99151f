// What the schema itself keeps true, whatever the program does.

#include "store/Datamodule.h"

#include "support/dbfixture.h"

namespace {

class Schema : public testsupport::DbTest {
protected:
    // Whether a case with this number can be stored next to the ones there.
    bool stores(const QString &zo)
    {
        CaseRow r;
        r.zo = zo;
        r.zolp = QStringLiteral("2060001");
        try {
            insertCase(r);
            return true;
        } catch (const sql::Error &e) {
            EXPECT_TRUE(e.message().contains(QStringLiteral("UQ_SPRAWY_ZO"))) << e.message().toStdString();
            return false;
        }
    }
};

// A case number belongs to one case: compared as the number check compares
// it (letter case and Polish letters count, trailing blanks do not); cases
// without a number do not collide.
TEST_F(Schema, ACaseNumberBelongsToOneCase)
{
    struct Step {
        const char *zo;
        bool stored;
    } const steps[] = {
        {"12/06", true},   {"12/06", false}, {"12/06 ", false}, {"12/06i", true}, {"12/06I", true},
        {"12/06i", false}, {"ś/06", true},   {"Ś/06", true},    {"s/06", true},   {"ś/06", false},
    };
    for (const Step &s : steps) {
        SCOPED_TRACE(s.zo);
        EXPECT_EQ(stores(QString::fromUtf8(s.zo)), s.stored);
    }
    exec({QStringLiteral("INSERT INTO Sprawy (Lp, ZO) VALUES (900, NULL)"),
          QStringLiteral("INSERT INTO Sprawy (Lp, ZO) VALUES (901, NULL)")});
    EXPECT_EQ(count(QStringLiteral("Sprawy")), 8);
}

} // namespace
