#include "Sideconflicts.h"

#include "cases/Partynames.h"
#include "cases/Partywords.h"
#include "cases/Statements.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"
#include "store/Newcasesession.h"
#include "store/Partywordsobjects.h"

#include <algorithm>
#include <map>
#include <tuple>

namespace cases {

std::vector<SideConflict> FindSideConflicts(const store::NewCaseSession &session, const QVector<PartyEntry> &powody,
                                            const QVector<PartyEntry> &pozwani)
{
    struct Found {
        QString lp;
        Side side;
        qint64 partyLp; // of the party shown: the first written of its case and side
        QString party;
    };
    std::vector<Found> found;
    std::map<std::pair<QString, int>, size_t> seen; // case and side: its place in found
    // The parties are read in one snapshot: the index's keys and notes as
    // one moment left them, whatever another client commits meanwhile.
    sql::Transaction snapshot(&DM->Connection());
    snapshot.setParams({QStringLiteral("concurrency"), QStringLiteral("nowait"), QStringLiteral("read")});
    sql::Query parties(&DM->Connection(), &snapshot);
    // A new plaintiff among the register's defendants, a new defendant
    // among its plaintiffs.
    const struct {
        const QVector<PartyEntry> &parties;
        const store::PartyTable &table;
        Side existing;
    } passes[] = {{powody, store::kPartyTables[1], Side::Pozwany}, {pozwani, store::kPartyTables[0], Side::Powod}};
    const bool indexed = PartyWordsReady(DM->Connection(), snapshot);
    for (const auto &pass : passes) {
        if (pass.parties.isEmpty())
            continue;
        std::vector<NameParts> wanted;
        // A party can be the same only when its surname or company name
        // holds one of these words: the rows that do not are passed over
        // before their words are made.
        QStringList needed;
        PartyKeySet keys; // sought: a prefix key meets the prefix keys held, another key the other keys
        for (const PartyEntry &p : pass.parties) {
            wanted.push_back(NamePartsOf(p));
            needed << wanted.back().surname << wanted.back().company;
            const PartyKeySet sought = KeysOf(wanted.back(), true);
            keys.prefix.insert(keys.prefix.end(), sought.prefix.begin(), sought.prefix.end());
            keys.other.insert(keys.other.end(), sought.other.begin(), sought.other.end());
        }
        if (keys.prefix.empty() && keys.other.empty())
            continue; // no surname and no company name: the same as nobody
        const QString columns = QStringLiteral("Select P.Lp, P.Lp_Sprawy, P.Nazwa, P.Nazwisko, P.Imie");
        const QString table = QString::fromLatin1(pass.table.table);
        if (indexed && keys.prefix.size() + keys.other.size() <= 1000) {
            // The parties with one of the keys (in either column of their
            // rows), and the parties noted as changed since their keys were
            // made.
            QStringList keyTexts;
            for (const std::vector<qint64> *kind : {&keys.prefix, &keys.other})
                for (qint64 key : *kind)
                    keyTexts << QString::number(SideKey(pass.table.side, key));
            QStringList lines;
            for (const char *column : {"Klucz1", "Klucz2"})
                lines
                    << columns << store::IndexedParties(pass.table)
                    << QStringLiteral("where W.%1 in (%2)").arg(QLatin1String(column), keyTexts.join(QLatin1Char(',')))
                    << QStringLiteral("union");
            lines << columns << QStringLiteral("from Strony_zmienione M join %1 P on P.Lp = M.Lp_strony").arg(table)
                  << QStringLiteral("where M.Strona = %1").arg(pass.table.side);
            SetStatement(&parties, &snapshot, lines);
        } else {
            SetStatement(&parties, &snapshot, {columns + QStringLiteral(" from %1 P").arg(table)});
        }
        parties.prepare();
        parties.open();
        parties.fetchAll();
        const sql::Query &q = parties;
        const int partyLp = q.fieldIndex(QStringLiteral("Lp")), lp = q.fieldIndex(QStringLiteral("Lp_Sprawy")),
                  nazwa = q.fieldIndex(QStringLiteral("Nazwa")), nazwisko = q.fieldIndex(QStringLiteral("Nazwisko")),
                  imie = q.fieldIndex(QStringLiteral("Imie"));
        for (int r = 0; r < q.recordCount(); ++r) {
            const PartyEntry existing{q.text(r, nazwa), q.text(r, nazwisko), q.text(r, imie)};
            const QString folded = FlatName(existing.Nazwisko) + QLatin1Char(' ') + FlatName(existing.Nazwa);
            if (std::none_of(needed.begin(), needed.end(), [&](const QString &w) { return folded.contains(w); }))
                continue;
            const NameParts words = NamePartsOf(existing);
            if (std::none_of(wanted.begin(), wanted.end(), [&](const NameParts &w) { return SameNameParts(w, words); }))
                continue;
            Found f{q.text(r, lp), pass.existing, q.text(r, partyLp).toLongLong(),
                    JoinPieces({existing.Nazwa, existing.Nazwisko, existing.Imie}, u" ")};
            const auto [at, added] = seen.try_emplace({f.lp, int(pass.existing)}, found.size());
            if (added)
                found.push_back(std::move(f));
            else if (f.partyLp < found[at->second].partyLp)
                found[at->second] = std::move(f);
        }
        DM->CloseQuery(&parties);
    }
    snapshot.commit();
    sql::Query *q = session.qDodajSprawe();

    // The cases found: their numbers and signatures, a few hundred keys at a time.
    struct Case {
        QString zo;
        qint64 zolp = 0;
        QString sygnatury;
    };
    std::map<QString, Case> casesOf;
    std::vector<QString> keys;
    for (const Found &f : found)
        if (casesOf.emplace(f.lp, Case{}).second)
            keys.push_back(f.lp);
    for (size_t from = 0; from < keys.size(); from += 500) {
        QStringList in;
        for (size_t i = from; i < keys.size() && i < from + 500; ++i)
            in << QString::number(keys[i].toLongLong()); // keys read from the database: whole numbers
        SetStatement(q, session.tDodajSprawe(),
                     {QStringLiteral("Select S.Lp, S.ZO, S.ZOLp, S.Sygnatura1, S.Sygnatura2, S.Sygnatura3"),
                      QStringLiteral("from Sprawy S where S.Lp in (%1)").arg(in.join(QLatin1Char(',')))});
        q->prepare();
        q->open();
        q->fetchAll();
        for (int r = 0; r < q->recordCount(); ++r)
            casesOf[q->text(r, 0)] = {q->text(r, 1), q->text(r, 2).toLongLong(),
                                      Signatures(q->text(r, 3), q->text(r, 4), q->text(r, 5))};
        DM->CloseQuery(q);
    }

    std::vector<SideConflict> out;
    for (const Found &f : found) {
        const Case &c = casesOf[f.lp];
        out.push_back({f.lp, c.zo, f.side, c.sygnatury, f.party});
    }
    // By case number, cases of one number by their keys; within a case the
    // new plaintiffs' finds first.
    std::stable_sort(out.begin(), out.end(), [&](const SideConflict &a, const SideConflict &b) {
        const Case &x = casesOf[a.Lp], &y = casesOf[b.Lp];
        const qint64 xl = a.Lp.toLongLong(), yl = b.Lp.toLongLong();
        return std::tie(x.zolp, x.zo, xl) < std::tie(y.zolp, y.zo, yl);
    });
    return out;
}

QString SideConflictText(const std::vector<SideConflict> &conflicts, int shown)
{
    QStringList lines;
    lines << QStringLiteral("Strona nowej sprawy występuje po przeciwnej stronie w sprawach:");
    const int n = int(conflicts.size());
    for (int i = 0; i < n && i < shown; ++i) {
        const SideConflict &c = conflicts[size_t(i)];
        QString line = QStringLiteral("ZO ") + c.ZO + QStringLiteral(" – ") + SideText(c.ExistingSide) +
            QStringLiteral(": ") + c.Party;
        if (!c.Sygnatura.isEmpty())
            line += QStringLiteral(" – ") + c.Sygnatura;
        lines << line;
    }
    if (n > shown)
        lines << QStringLiteral("Pozostałych spraw: %1").arg(n - shown);
    lines << QString() << QStringLiteral("Czy mimo to zapisać sprawę?");
    return lines.join(QLatin1Char('\n'));
}

} // namespace cases
