/*
 * Dialog listing the register's safety copies for restoring. Fill reads the copies folder of the
 * database path and adds a row for each copy with its day, size and case count, keeping the copy's
 * path in the row's data. Choosing a row, by the button or by activating it, asks for
 * confirmation, stores that path and accepts; the caller then reads ChosenCopy. For a register not
 * held alone the list and button are disabled and only a note is shown.
 */
#include "Frmkopie.h"

#include "cases/Desk.h"
#include "cases/Safetycopies.h"
#include "platform/ui/cursor.h"
#include "platform/ui/errors.h"
#include "platform/ui/messages.h"
#include "widgets/Names.h"

#include <QDir>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLocale>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

TKopie *Kopie = nullptr;

namespace {

// "12,4 MB", "830 kB": the size as people read it.
QString sizeText(qint64 bytes)
{
    // From 1048576 bytes up the size is in MB with one decimal and a comma: 1300000 bytes give
    // "1,2 MB".
    if (bytes >= 1024 * 1024)
        return QString::number(double(bytes) / (1024 * 1024), 'f', 1).replace(QLatin1Char('.'), QLatin1Char(',')) +
            QStringLiteral(" MB");
    // Below 1 MB the kB count is rounded up: 500 bytes give "1 kB", 0 gives "0 kB", 1048575 gives
    // "1024 kB".
    return QString::number((bytes + 1023) / 1024) + QStringLiteral(" kB");
}

} // namespace

TKopie::TKopie(QWidget *owner, const QString &warning) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Kopie bezpieczeństwa"));
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);
    resize(520, 360);

    auto *layout = new QVBoxLayout(this);
    lblFolder = new QLabel(this);
    lblFolder->setWordWrap(true);
    lblFolder->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lblFolder);
    lblUwaga = new QLabel(warning, this);
    lblUwaga->setWordWrap(true);
    lblUwaga->setStyleSheet(QStringLiteral("color: #c00000;"));
    // The warning line is shown only when a warning was passed.
    lblUwaga->setVisible(!warning.isEmpty());
    layout->addWidget(lblUwaga);

    lvKopie = new QTreeWidget(this);
    lvKopie->setRootIsDecorated(false);
    lvKopie->setUniformRowHeights(true);
    lvKopie->setAllColumnsShowFocus(true);
    lvKopie->setHeaderLabels({QStringLiteral("Data"), QStringLiteral("Rozmiar"), QStringLiteral("Liczba spraw")});
    lvKopie->header()->setSectionResizeMode(QHeaderView::Stretch);
    lvKopie->header()->setDefaultAlignment(Qt::AlignLeft | Qt::AlignVCenter);
    layout->addWidget(lvKopie, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch(1);
    btnPrzywroc = new QPushButton(QStringLiteral("&Przywróć..."), this);
    btnZamknij = new QPushButton(QStringLiteral("&Zamknij"), this);
    buttons->addWidget(btnPrzywroc);
    buttons->addWidget(btnZamknij);
    layout->addLayout(buttons);

    SetObjectNames({{this, "Kopie"},
                    {lblFolder, "lblFolder"},
                    {lblUwaga, "lblUwaga"},
                    {lvKopie, "lvKopie"},
                    {btnPrzywroc, "btnPrzywroc"},
                    {btnZamknij, "btnZamknij"}});
    connect(btnPrzywroc, &QPushButton::clicked, this, [this] { ui::guarded([this] { btnPrzywrocClick(); }); });
    connect(btnZamknij, &QPushButton::clicked, this, &QDialog::reject);
    // Enter or a double click on a row goes the same way as the button.
    connect(lvKopie, &QTreeWidget::itemActivated, this, [this] { ui::guarded([this] { btnPrzywrocClick(); }); });
    Fill();
}

void TKopie::Fill()
{
    lvKopie->clear();
    // Only a register held alone lists copies; otherwise the list and "Przywróć" are disabled and
    // the folder label carries the reason.
    if (!cases::RegisterHeldAlone()) {
        lblFolder->setText(QStringLiteral("Program pracuje na bazie na serwerze: jej kopie bezpieczeństwa wykonuje "
                                          "administrator serwera."));
        lvKopie->setEnabled(false);
        btnPrzywroc->setEnabled(false);
        return;
    }
    const QString folder = cases::SafetyCopiesFolder(cases::DatabasePath());
    lblFolder->setText(QStringLiteral("Kopie w folderze: ") + QDir::toNativeSeparators(folder));
    ui::BusyCursor busy;
    for (const cases::SafetyCopy &copy : cases::ListSafetyCopies(folder)) {
        // Each copy is opened to count its cases; a negative count marks it as a bad copy, which
        // is still listed.
        const int count = cases::CasesInCopy(copy.path);
        auto *item = new QTreeWidgetItem(lvKopie,
                                         {copy.day.toString(QStringLiteral("yyyy-MM-dd")), sizeText(copy.size),
                                          count < 0 ? QStringLiteral("błędna kopia") : QString::number(count)});
        // The path kept in UserRole is what restoring reads; the day shown is used only in the
        // question.
        item->setData(0, Qt::UserRole, copy.path);
    }
    // The first row is made current so "Przywróć" works without a click.
    if (lvKopie->topLevelItemCount() > 0)
        lvKopie->setCurrentItem(lvKopie->topLevelItem(0));
    btnPrzywroc->setEnabled(lvKopie->topLevelItemCount() > 0);
    // The placeholder is added after the button's state is set, and has no flags and no path, so
    // it cannot be chosen and btnPrzywrocClick ignores it.
    if (lvKopie->topLevelItemCount() == 0) {
        auto *none = new QTreeWidgetItem(lvKopie, {QStringLiteral("Brak kopii")});
        none->setFlags(Qt::NoItemFlags);
    }
    lvKopie->setFocus();
}

void TKopie::btnPrzywrocClick()
{
    const QTreeWidgetItem *item = lvKopie->currentItem();
    // No current item, or a row without a path such as the placeholder, does nothing.
    if (!item || item->data(0, Qt::UserRole).toString().isEmpty())
        return;
    if (ui::showMessage({QStringLiteral("Przywrócić kopię bezpieczeństwa z dnia %1?\nObecna baza zostanie zastąpiona "
                                        "tą kopią.")
                             .arg(item->text(0)),
                         QStringLiteral("Uwaga"), ui::Icon::Question, ui::Yes | ui::No, this}) != ui::Yes)
        return;
    // The path is stored only after a yes; accept ends the dialog so the caller can read it.
    chosenCopy_ = item->data(0, Qt::UserRole).toString();
    accept();
}
