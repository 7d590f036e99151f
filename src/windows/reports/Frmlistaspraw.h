#pragma once

#include "platform/core/globalref.h"
#include "platform/report/querylist.h"
#include "platform/report/report.h"
#include "reports/Preview.h"

class TRaport1;
extern TRaport1 *Raport1;

// The printed list of cases: the register as the main window shows it (its
// view, filter and order), read through the report data module. Creation
// counts the rows and opens the statement, and throws when it cannot be
// opened; the rows are read from the cursor as the pages are laid out (the
// register on screen already holds them once). Its preview opens in the
// list preview window, owned by the report's owner.
class TRaport1 : public report::Report {
    Q_OBJECT
public:
    explicit TRaport1(QObject *owner = nullptr);

    // Generates the pages into its preview window (through the preview
    // event) and returns when that window has closed.
    void Preview();

    // The generated pages.
    report::PageStore *Pages() const { return pages_; }

private:
    void BuildLayout();
    report::PageStore *pages_ = nullptr;
    report::CursorList sprawy_;

    // Declared last: clears the global first when the object goes.
    GlobalReference<TRaport1, Raport1> reference_{this};
};

class TListaSpraw;
extern TListaSpraw *ListaSpraw;

// The preview of the case-list report, kept above the other windows and
// owned by the main window.
class TListaSpraw : public PreviewOf<TListaSpraw, ListaSpraw> {
    Q_OBJECT
public:
    TListaSpraw(report::Report *report, report::PageStore *store, QWidget *owner);
};
