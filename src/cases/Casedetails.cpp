#include "Casedetails.h"

#include "cases/Rowcheck.h"
#include "cases/Statements.h"
#include "platform/sql/sql.h"
#include "store/Datamodule.h"
#include "store/Detailssession.h"

namespace cases {

namespace {

// The failure of one statement of the write: its sentence and why.
// Locks the case's row of `table` and compares it with what was read. A row
// that is gone is left to the write itself (the details row is then
// inserted, a case row is reported as no longer there).
std::optional<QString> CheckAsRead(const store::DetailsSession &session, const QString &table, const QString &keyColumn,
                                   const QString &lp, const QStringList &columns, const QList<QVariant> &asRead,
                                   const QString &sentence)
{
    RowState state;
    try {
        state = LockRowAsRead(session.tSzczegoly(), table, keyColumn, lp, columns, asRead);
    } catch (const sql::Error &e) {
        return FailureText(sentence, e.message());
    }
    if (state != RowState::Changed)
        return std::nullopt;
    return FailureText(sentence, RowStateText(state, true));
}

std::optional<QString> WriteDocument(const store::DetailsSession &session, const QString &lp, const QString &field,
                                     const QByteArray &document, const QByteArray &asRead, const QString &sentence)
{
    // The document as the window read it (no row reads as no document), or
    // another desk's edit since then is kept.
    if (std::optional<QString> refusal = CheckAsRead(session, QStringLiteral("Szczegoly"), QStringLiteral("Lp_Sprawy"),
                                                     lp, {field}, {asRead}, sentence))
        return refusal;
    sql::Query *q = session.qSzczegoly();
    SetStatement(q, session.tSzczegoly(),
                 {QStringLiteral("Update Szczegoly SET"), field + QStringLiteral(" = :") + field,
                  QStringLiteral("WHERE Lp_Sprawy = :Lp_Sprawy")});
    q->setParamBlob(field, document);
    if (std::optional<QString> failure = Execute(q, {{QStringLiteral("Lp_Sprawy"), lp}}, sentence))
        return failure;
    if (q->rowsAffected() > 0)
        return std::nullopt;
    // A case without its details row (one brought in from elsewhere) gets
    // one, so that what the user edited is not lost.
    SetStatement(q, session.tSzczegoly(),
                 {QStringLiteral("INSERT INTO Szczegoly"), QStringLiteral("(Lp_Sprawy, ") + field + u')',
                  QStringLiteral("VALUES (:Lp_Sprawy, :") + field + u')'});
    q->setParamBlob(field, document);
    return Execute(q, {{QStringLiteral("Lp_Sprawy"), lp}}, sentence);
}

} // namespace

CaseRecord CaseRecord::FromQuery(const sql::Query &q)
{
    auto text = [&q](const char *field) { return q.fieldText(QString::fromLatin1(field)); };
    CaseRecord r;
    r.Lp = text("Lp");
    r.ZO = text("ZO");
    r.Rejon = text("Rejon");
    r.Powod = text("Powod");
    r.Pozwany = text("Pozwany");
    r.Adres = text("Adres");
    r.Miejscowosc = text("Miejscowosc");
    r.Rodzaj_Sprawy = text("Rodzaj_Sprawy");
    r.Sygnatura1 = text("Sygnatura1");
    r.Sygnatura2 = text("Sygnatura2");
    r.Sygnatura3 = text("Sygnatura3");
    r.PowodFirma = text("PowodFirma");
    r.PozwanyFirma = text("PozwanyFirma");
    r.Data_komornika = text("Data_komornika");
    r.Wartosc_Sprawy = text("Wartosc_Sprawy");
    return r;
}

QStringList CaseRecord::Columns()
{
    return {QStringLiteral("ZO"),
            QStringLiteral("Rejon"),
            QStringLiteral("Powod"),
            QStringLiteral("Pozwany"),
            QStringLiteral("Adres"),
            QStringLiteral("Miejscowosc"),
            QStringLiteral("Rodzaj_Sprawy"),
            QStringLiteral("Sygnatura1"),
            QStringLiteral("Sygnatura2"),
            QStringLiteral("Sygnatura3"),
            QStringLiteral("PowodFirma"),
            QStringLiteral("PozwanyFirma"),
            QStringLiteral("Data_komornika"),
            QStringLiteral("Wartosc_Sprawy")};
}

QList<QVariant> CaseRecord::Values() const
{
    return {ZO,         Rejon,      Powod,      Pozwany,    Adres,        Miejscowosc,    Rodzaj_Sprawy,
            Sygnatura1, Sygnatura2, Sygnatura3, PowodFirma, PozwanyFirma, Data_komornika, Wartosc_Sprawy};
}

std::optional<CaseRecord> ReadCaseRow(const store::DetailsSession &session, const QString &lp)
{
    sql::Query *q = session.qSzczegoly();
    SetStatement(q, session.tSzczegoly(),
                 {QStringLiteral("Select Lp, ZO, Rejon, Powod, Pozwany, Adres, Miejscowosc,"),
                  QStringLiteral("Rodzaj_Sprawy, Sygnatura1, Sygnatura2, Sygnatura3,"),
                  QStringLiteral("PowodFirma, PozwanyFirma, Data_komornika, Wartosc_Sprawy"),
                  QStringLiteral("from Sprawy where Lp = :Lp")});
    q->setParam(QStringLiteral("Lp"), lp);
    q->open();
    std::optional<CaseRecord> row;
    if (!q->eof())
        row = CaseRecord::FromQuery(*q);
    TDM::CloseQuery(q);
    return row;
}

QByteArray ReadCaseDocument(const store::DetailsSession &session, const QString &lp, const QString &field)
{
    sql::Query *q = session.qSzczegoly();
    SetStatement(q, session.tSzczegoly(),
                 {QStringLiteral("Select ") + field, QStringLiteral("from Szczegoly where Lp_Sprawy = :Lp_sprawy")});
    q->setParam(QStringLiteral("Lp_sprawy"), lp);
    q->open();
    // No row (a case without its details row) reads as NULL.
    QByteArray document;
    if (!q->eof() && !q->isNull(field))
        document = q->fieldBytes(field);
    TDM::CloseQuery(q);
    return document;
}

std::optional<QString> WriteCase(const store::DetailsSession &session, const CaseWrite &w)
{
    if (w.OrzeczeniaEdited) {
        if (std::optional<QString> failure =
                WriteDocument(session, w.Lp, QStringLiteral("Orzeczenia"), w.Orzeczenia, w.OrzeczeniaAsRead,
                              QStringLiteral("Wystąpił błąd podczas zapisywania orzeczenia w bazie.")))
            return failure;
    }
    if (w.NotatkiEdited) {
        if (std::optional<QString> failure =
                WriteDocument(session, w.Lp, QStringLiteral("Notatki"), w.Notatki, w.NotatkiAsRead,
                              QStringLiteral("Wystąpił błąd podczas zapisywania notatek w bazie.")))
            return failure;
    }

    const QString sentence = QStringLiteral("Wystąpił błąd podczas zapisywania danych sprawy.");
    // Another desk's change to the case since it was read is not written over.
    if (std::optional<QString> refusal = CheckAsRead(session, QStringLiteral("Sprawy"), QStringLiteral("Lp"), w.Lp,
                                                     CaseRecord::Columns(), w.RowAsRead.Values(), sentence))
        return refusal;
    sql::Query *q = session.qSzczegoly();
    if (std::optional<QString> failure =
            RunStatement(q, session.tSzczegoly(),
                         {QStringLiteral("Update Sprawy SET"),
                          QStringLiteral("ZO = :ZO, ZOLp = :ZOLp, Rejon = :Rejon, Powod = :Powod,"),
                          QStringLiteral("Pozwany = :Pozwany, Adres = :Adres,"),
                          QStringLiteral("Miejscowosc = :Miejscowosc, Rodzaj_Sprawy = :Rodzaj_Sprawy,"),
                          QStringLiteral("Wartosc_sprawy = :Wartosc_sprawy,"),
                          QStringLiteral("Sygnatura1 = :Sygnatura1, Sygnatura2 = :Sygnatura2,"),
                          QStringLiteral("Sygnatura3 = :Sygnatura3, PowodFirma = :PowodFirma,"),
                          QStringLiteral("PozwanyFirma = :PozwanyFirma, Data_komornika = :Data_komornika"),
                          QStringLiteral("Where Lp = :Lp")},
                         w.Row, sentence))
        return failure;
    // The case was deleted through another connection since the window
    // opened: nothing was written, and saying so beats a silent success.
    if (q->rowsAffected() == 0)
        return FailureText(sentence, QStringLiteral("Sprawa nie istnieje już w bazie danych."));
    return std::nullopt;
}

} // namespace cases
