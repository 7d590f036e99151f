#pragma once

#include "platform/core/globalref.h"
#include "platform/report/querylist.h"
#include "platform/report/report.h"
#include "reports/Preview.h"

#include <QString>
#include <QWidget>

namespace sql {
class Query;
}

class TqrSzczegoly;
extern TqrSzczegoly *qrSzczegoly;

// The printed details of one case: a container that is never shown, owned
// by the case-details window, holding the report `Raport2` over the nine
// queries of the report data module. Creation loads the case's rows (as
// last committed) and throws when a statement cannot be opened. At most one
// exists.
class TqrSzczegoly : public QWidget {
    Q_OBJECT
public:
    TqrSzczegoly(QWidget *owner, const QString &lp);

    // The print command of the case-details window: frees the previous
    // container, creates a new one for the case, shows its preview (owned
    // by `owner`) and returns when the preview has closed. A failure shows
    // "Raportu nie udało się utworzyć". While a preview of the previous
    // printout is still open, that preview is brought to the front instead.
    static void PrintCase(QWidget *owner, const QString &lp);

    // Generates the pages into the case-details preview (through the
    // preview event) and returns when that window has closed.
    void Preview();

    // The case key, as text.
    const QString &Lp() const { return lp_; }
    // The report and the pages it generated.
    report::Report *Raport2() const { return raport2_; }
    report::PageStore *Pages() const { return pages_; }

    // The list that drives the hearing-dates / file-history band (the other
    // one is stepped along beside it).
    const report::QueryList *Driving() const { return driving_; }

    // Whether the register has procedural deadlines to list (an older one
    // opened read-only may have no table of them): their band follows the
    // hearing dates.
    bool DeadlinesListed() const { return deadlinesListed_; }

protected:
    // The details window closing closes the preview it owns too, so the
    // print command waiting for it returns.
    bool eventFilter(QObject *watched, QEvent *event) override;

private:
    void FormCreate();
    void BuildLayout();
    void PartyRows(report::SubDetail &section, report::QueryList &list, const QString &name, const QString &caption,
                   bool company);
    void AmountRows(report::SubDetail &section, report::QueryList &list, const QString &name, const QString &caption);
    report::Band &SectionHeader(report::SubDetail &section, const QString &name, double height);
    void SecondaryShown(bool shown);

    void DeadlineRows(report::SubDetail &section);

    const QString lp_;
    report::Report *raport2_ = nullptr;
    report::PageStore *pages_ = nullptr;
    report::QueryList *driving_ = nullptr;
    report::QueryList *secondary_ = nullptr;
    bool deadlinesListed_ = false;

    // The case and its lists, over the report data module's queries.
    report::QueryList sprawy_, powods_, pozwani_, terminy_, historia_, koszty_, wynagrodzenia_, notatki_, orzeczenia_,
        terminyProcesowe_;
    // The fields of the list stepped along beside the driving one.
    report::Text *secondaryFields_[2] = {};

    // Declared last: clears the global first when the object goes.
    GlobalReference<TqrSzczegoly, qrSzczegoly> reference_{this};
};
