#pragma once

#include "details/Listwindow.h"

#include <memory>

namespace store {
class KindsSession;
}

// The dictionary of kinds of procedural deadlines ("Rodzaje terminów"): the
// names the deadline dialog suggests, each with its length. Every change is
// committed as soon as it is written, so other desks see it at once.
class TRodzajeTerminow : public TListWindow {
    Q_OBJECT
public:
    explicit TRodzajeTerminow(QWidget *owner);
    ~TRodzajeTerminow() override;

    QString Table() const override;
    void done(int result) override;

protected:
    QString Caption() const override;
    TRowDialog *CreateDialog(TRowDialog::Mode mode) override;
    void FillDialog(TRowDialog &dialog) override;
    QString Generator() const override;
    QStringList InsertLines() const override;
    QStringList UpdateLines() const override;
    void DialogClosed(TRowDialog &dialog, int result) override;
    void Deleted(int position, bool failed) override;
    QString CellText(int row, int column, const QString &value) const override;

private:
    std::unique_ptr<store::KindsSession> session_;

    // Commits what was written and shows the list anew.
    void Commit();
};

extern TRodzajeTerminow *RodzajeTerminow;
