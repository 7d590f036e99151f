#include "Frmraportwokanda.h"

TRaportWokanda *RaportWokanda = nullptr;
TRaportWokandaPodglad *RaportWokandaPodglad = nullptr;

const QStringList &TRaportWokanda::Fields()
{
    static const QStringList fields = {QStringLiteral("DATA"),      QStringLiteral("DZIEN"), QStringLiteral("ZO"),
                                       QStringLiteral("SYGNATURA"), QStringLiteral("POWOD"), QStringLiteral("POZWANY"),
                                       QStringLiteral("ADRES"),     QStringLiteral("UWAGI")};
    return fields;
}

const std::vector<double> &TRaportWokanda::Edges()
{
    // Data, Dzień, ZO, Sygnatura, Powód, Pozwany, Adres, Uwagi: 190 mm. The
    // date, the weekday, the case number and the signature columns hold
    // their widest values on one line in the font of the rows: a date, the
    // longest weekday ("poniedziałek", 15.7 mm), an eight-character case
    // number ("+1234/06", 11.8 mm) and a twenty-character signature
    // ("XXVIII GNc 123456/26", 28.5 mm).
    static const std::vector<double> edges = {0, 17, 35, 49, 82, 114, 146, 170, 190};
    return edges;
}

TRaportWokanda::TRaportWokanda(const sql::Query &rows, const QStringList &titles, const QString &range,
                               const QString &countLabel, QObject *owner)
    : TableReport(rows, nullptr,
                  {QStringLiteral("Wokanda - Wokandor"), QStringLiteral("Wokandor: Wokanda"), range, countLabel,
                   Fields(), titles, Edges()},
                  owner)
{
}

void TRaportWokanda::Preview(QWidget *owner)
{
    connect(this, &report::Report::previewRequested, this,
            [this, owner] { TRaportWokandaPodglad::ShowPreview(this, Pages(), owner); });
    preview(*Pages());
    ReportPreview::WaitClosed(RaportWokandaPodglad);
}

// ---------------------------------------------------------------- the preview

TRaportWokandaPodglad::TRaportWokandaPodglad(report::Report *report, report::PageStore *store, QWidget *owner)
    : PreviewOf({QStringLiteral("Wokanda"), true, false}, report, store, owner)
{
    setObjectName(QStringLiteral("RaportWokandaPodglad"));
}
