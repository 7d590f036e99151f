/*
 * Inserts a new case as one row in Sprawy, then its dependent rows table by table, and last one
 * Szczegoly row. Every insert runs through the session's qDodajSprawe in tDodajSprawe, and each
 * key is drawn from a named generator through qPobierzLp. The first insert that Execute reports as
 * failed is recorded with its step and ends the sequence, and that failure is returned. Errors
 * Execute does not turn into a message propagate as exceptions. Nothing here commits or rolls back
 * the transaction, so everything inserted stays pending in it.
 */
#include "Newcase.h"

#include "platform/sql/sql.h"
#include "store/Newcasesession.h"
#include "cases/Statements.h"

#include <functional>

namespace cases {

std::optional<NewCaseFailure> InsertNewCase(const store::NewCaseSession &session, const NewCase &c, QString &lp)
{
    sql::Query *q = session.qDodajSprawe();
    sql::Transaction *t = session.tDodajSprawe();
    sql::Query *keys = session.qPobierzLp();
    // NextKey draws the generator's next value through the key query in the same transaction t.
    auto key = [keys, t](const QString &generator) { return NextKey(keys, t, generator); };
    std::optional<NewCaseFailure> failure;
    // Execute returns a message only on failure. That message is stored with its step in the
    // shared failure, and the lambda returns true only while no failure is recorded.
    auto execute = [&](NewCaseStep step, const TextParams &params, const QString &sentence) {
        if (auto message = Execute(q, params, sentence))
            failure = NewCaseFailure{step, *message};
        return !failure;
    };
    // Lp_Sprawy is the name of the parameter that ties every dependent row to the case's key.
    const QString lpSprawy = QStringLiteral("Lp_Sprawy");

    // The case row.
    lp = key(QStringLiteral("G_SPRAWY"));
    // The case's key was drawn into lp just before this statement, so the caller holds it even
    // when the insert below fails.
    SetStatement(q, t,
                 {QStringLiteral("INSERT INTO Sprawy (Lp, ZO, ZOLp, Rejon, Powod, Pozwany,"),
                  QStringLiteral("Adres, Miejscowosc, Rodzaj_sprawy, Wartosc_sprawy,"),
                  QStringLiteral("Sygnatura1, Sygnatura2, Sygnatura3,"),
                  QStringLiteral("PowodFirma, PozwanyFirma, Data_komornika)"),
                  QStringLiteral("VALUES (:Lp, :ZO, :ZOLp, :Rejon, :Powod, :Pozwany,"),
                  QStringLiteral(":Adres, :Miejscowosc, :Rodzaj_sprawy, :Wartosc_sprawy,"),
                  QStringLiteral(":Sygnatura1, :Sygnatura2, :Sygnatura3,"),
                  QStringLiteral(":PowodFirma, :PozwanyFirma, :Data_komornika)")});
    // These parameters are always bound. Rejon, the two flags and Data_komornika are appended
    // below because two of them depend on what the window collected.
    TextParams row = {
        {QStringLiteral("Lp"), lp},
        {QStringLiteral("ZO"), c.ZO},
        {QStringLiteral("ZOLp"), c.ZOLp},
        {QStringLiteral("Powod"), c.Powod},
        {QStringLiteral("Pozwany"), c.Pozwany},
        {QStringLiteral("Adres"), c.Adres},
        {QStringLiteral("Miejscowosc"), c.Miejscowosc},
        {QStringLiteral("Rodzaj_sprawy"), c.Rodzaj},
        {QStringLiteral("Wartosc_sprawy"), c.Wartosc},
        {QStringLiteral("Sygnatura1"), c.Sygnatura1},
        {QStringLiteral("Sygnatura2"), c.Sygnatura2},
        {QStringLiteral("Sygnatura3"), c.Sygnatura3},
    };
    // An empty region and an unticked bailiff box leave their parameters
    // unbound, so NULL.
    if (!c.Rejon.isEmpty())
        row.append({QStringLiteral("Rejon"), c.Rejon});
    // The two flags are always stored as "T" or "N", never as NULL.
    row.append({QStringLiteral("PowodFirma"), c.PowodFirma ? QStringLiteral("T") : QStringLiteral("N")});
    row.append({QStringLiteral("PozwanyFirma"), c.PozwanyFirma ? QStringLiteral("T") : QStringLiteral("N")});
    if (!c.DataKomornika.isEmpty())
        row.append({QStringLiteral("Data_komornika"), c.DataKomornika});
    // A failed case row stops everything, so no dependent row is tried.
    if (!execute(NewCaseStep::Sprawy, row, QStringLiteral("Dodanie nowej sprawy do bazy nie powiodło się.")))
        return failure;

    // The dependent rows: each table's statement once, executed per row with
    // a key drawn just before.
    auto rows = [&](NewCaseStep step, const QStringList &lines, const QString &generator, qsizetype count,
                    const std::function<TextParams(qsizetype)> &values,
                    const std::function<QString(qsizetype)> &sentence) {
        // The statement is set once per table and Lp_Sprawy is bound here, before the loop. The
        // per-row parameters carry only Lp and the entry's own values.
        SetStatement(q, t, lines);
        q->setParam(lpSprawy, lp);
        // An empty list inserts nothing and counts as success.
        for (qsizetype i = 0; i < count; ++i) {
            // Each row's key is drawn right before its insert, so a failing row has already used
            // one key.
            TextParams p = {{QStringLiteral("Lp"), key(generator)}};
            p.append(values(i));
            if (!execute(step, p, sentence(i)))
                return false;
        }
        return true;
    };
    // The returned lambda captures the list by reference, so it must be used while c is alive, as
    // it is in the rows calls below.
    auto dated = [](const QVector<DatedEntry> &list) {
        return [&list](qsizetype i) {
            return TextParams{{QStringLiteral("Data"), list[i].Data}, {QStringLiteral("Notka"), list[i].Notka}};
        };
    };
    auto amounts = [](const QVector<AmountEntry> &list) {
        return [&list](qsizetype i) {
            return TextParams{{QStringLiteral("Data"), list[i].Data},
                              {QStringLiteral("Kwota"), list[i].Kwota},
                              {QStringLiteral("Notka"), list[i].Notka}};
        };
    };
    auto parties = [](const QVector<PartyEntry> &list) {
        return [&list](qsizetype i) {
            return TextParams{{QStringLiteral("Nazwa"), list[i].Nazwa},
                              {QStringLiteral("Nazwisko"), list[i].Nazwisko},
                              {QStringLiteral("Imie"), list[i].Imie}};
        };
    };
    // %1 becomes the row's zero-based index i, as rows passes it.
    auto numbered = [](const QString &pattern) { return [pattern](qsizetype i) { return pattern.arg(i); }; };

    // The tables follow a fixed order: Terminy, Historia, Koszty, Wynagrodzenie, Powody, Pozwani.
    // The first failing row returns its step, and no later table is touched.
    if (!rows(NewCaseStep::Terminy,
              {QStringLiteral("INSERT INTO Terminy (Lp, Lp_Sprawy, Data, Notka)"),
               QStringLiteral("VALUES (:Lp, :Lp_Sprawy, :Data, :Notka)")},
              QStringLiteral("G_TERMINY"), c.Terminy.size(), dated(c.Terminy),
              numbered(QStringLiteral("Dodanie terminu nr %1 do bazy nie powiodło się."))))
        return failure;
    if (!rows(NewCaseStep::Historia,
              {QStringLiteral("INSERT INTO Historia_akt"), QStringLiteral("(Lp, Lp_Sprawy, Data, Notka)"),
               QStringLiteral("VALUES (:Lp, :Lp_Sprawy, :Data, :Notka)")},
              QStringLiteral("G_Historia_akt"), c.Historia.size(), dated(c.Historia),
              numbered(QStringLiteral("Dodanie wpisu nr %1 do Historii akt w bazie nie powiodło się."))))
        return failure;
    if (!rows(NewCaseStep::Koszty,
              {QStringLiteral("INSERT INTO Koszty"), QStringLiteral("(Lp, Lp_Sprawy, Kwota, Data, Notka)"),
               QStringLiteral("VALUES (:Lp, :Lp_Sprawy, :Kwota, :Data, :Notka)")},
              QStringLiteral("G_Koszty"), c.Koszty.size(), amounts(c.Koszty),
              numbered(QStringLiteral("Dodanie wpisu nr %1 do kosztów nie powiodło się."))))
        return failure;
    if (!rows(NewCaseStep::Wynagrodzenie,
              {QStringLiteral("INSERT INTO Wynagrodzenie"), QStringLiteral("(Lp, Lp_Sprawy, Kwota, Data, Notka)"),
               QStringLiteral("VALUES (:Lp, :Lp_Sprawy, :Kwota, :Data, :Notka)")},
              QStringLiteral("G_Wynagrodzenie"), c.Wynagrodzenie.size(), amounts(c.Wynagrodzenie),
              numbered(QStringLiteral("Dodanie wpisu nr %1 do wynagrodzenia nie powiodło się."))))
        return failure;
    if (!rows(NewCaseStep::Powody,
              {QStringLiteral("INSERT INTO Powods"), QStringLiteral("(Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie)"),
               QStringLiteral("VALUES (:Lp, :Lp_Sprawy, :Nazwa, :Nazwisko,"), QStringLiteral(":Imie)")},
              QStringLiteral("G_Powods"), c.Powody.size(), parties(c.Powody),
              numbered(QStringLiteral("Dodanie wpisu nr %1 do Powód nie powiodło się."))))
        return failure;
    if (!rows(NewCaseStep::Pozwani,
              {QStringLiteral("INSERT INTO Pozwani"), QStringLiteral("(Lp, Lp_Sprawy, Nazwa, Nazwisko, Imie)"),
               QStringLiteral("VALUES (:Lp, :Lp_Sprawy, :Nazwa, :Nazwisko,"), QStringLiteral(":Imie)")},
              QStringLiteral("G_Pozwani"), c.Pozwani.size(), parties(c.Pozwani),
              numbered(QStringLiteral("Dodanie wpisu nr %1 do Pozwany nie powiodło się."))))
        return failure;

    // Rulings and notes: one row for every case; an empty document stays
    // unbound, so NULL.
    SetStatement(q, t,
                 {QStringLiteral("INSERT INTO Szczegoly"), QStringLiteral("(Lp_Sprawy,"),
                  QStringLiteral("Notatki, Orzeczenia)"), QStringLiteral("VALUES (:Lp_Sprawy, "),
                  QStringLiteral(":Notatki, :Orzeczenia)")});
    // An empty document leaves its blob unbound, and the row is still inserted with only the
    // case's key passed.
    if (!c.Notatki.isEmpty())
        q->setParamBlob(QStringLiteral("Notatki"), c.Notatki);
    if (!c.Orzeczenia.isEmpty())
        q->setParamBlob(QStringLiteral("Orzeczenia"), c.Orzeczenia);
    // Its result is not needed, because failure is returned either way and stays empty on success.
    execute(NewCaseStep::Szczegoly, {{lpSprawy, lp}},
            QStringLiteral("Dodanie danych szczegółowych sprawy do bazy nie powiodło się."));
    return failure;
}

} // namespace cases
