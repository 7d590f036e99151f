/*
 * Builds and fills the change-history dialog in one of two modes: one case's record, or the
 * register's record with a bar to filter by person and date range. Each constructor calls Build
 * and then Reload; register mode also calls FillPeople first, because the person box is filled
 * from history_. Reload tells the modes apart only by whether personBox_ exists, so the filter
 * controls are created only in register mode. The grid shows history_'s own source, so each load
 * into history_ is what the grid displays. ShowCase and ShowRegister create the window under a
 * busy cursor and then run it modally.
 */
#include "Changehistorywindow.h"

#include "platform/ui/clock.h"
#include "platform/ui/cursor.h"
#include "platform/ui/errors.h"
#include "widgets/Datepicker.h"
#include "widgets/Modal.h"
#include "widgets/Velmogrid.h"

#include <QComboBox>
#include <QDateEdit>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

namespace {

// Always item 0 of the person box; Reload and SetFilter treat index 0 as no person filter.
const QString kEverybody = QStringLiteral("(wszyscy)");

} // namespace

ChangeHistoryWindow::ChangeHistoryWindow(QWidget *owner, const QString &caseLp, const QString &caseNumber)
    : QDialog(owner), history_(std::make_unique<cases::ChangeHistory>()), caseLp_(caseLp)
{
    setObjectName(QStringLiteral("HistoriaZmian"));
    setWindowTitle(QStringLiteral("Historia zmian sprawy ") + caseNumber);
    Build(false);
    Reload();
}

ChangeHistoryWindow::ChangeHistoryWindow(QWidget *owner)
    : QDialog(owner), history_(std::make_unique<cases::ChangeHistory>())
{
    setObjectName(QStringLiteral("HistoriaZmianRejestru"));
    setWindowTitle(QStringLiteral("Historia zmian rejestru"));
    Build(true);
    FillPeople();
    Reload();
}

ChangeHistoryWindow::~ChangeHistoryWindow() = default;

void ChangeHistoryWindow::Build(bool registerWide)
{
    auto *layout = new QVBoxLayout(this);
    if (registerWide) {
        auto *bar = new QHBoxLayout;
        auto label = [this, bar](const QString &text, QWidget *buddy) {
            auto *l = new QLabel(text, this);
            l->setBuddy(buddy);
            bar->addWidget(l);
            bar->addWidget(buddy);
        };
        personBox_ = new QComboBox(this);
        personBox_->setObjectName(QStringLiteral("personBox"));
        personBox_->setMinimumContentsLength(16);
        fromDate_ = MakeDatePicker(this);
        fromDate_->setObjectName(QStringLiteral("fromDate"));
        toDate_ = MakeDatePicker(this);
        toDate_->setObjectName(QStringLiteral("toDate"));
        toDate_->setDate(ui::today());
        // The first range is seven days that end today and include it: if today is the 10th, the
        // range runs from the 4th to the 10th.
        fromDate_->setDate(ui::today().addDays(-6));
        label(QStringLiteral("&Osoba:"), personBox_);
        label(QStringLiteral("&Od dnia:"), fromDate_);
        label(QStringLiteral("&do dnia:"), toDate_);
        showButton_ = new QPushButton(QStringLiteral("&Pokaż"), this);
        showButton_->setObjectName(QStringLiteral("showButton"));
        showButton_->setDefault(true);
        bar->addWidget(showButton_);
        bar->addStretch();
        layout->addLayout(bar);
        // Reload runs through ui::guarded here, so a failing load during a click does not escape
        // the slot.
        connect(showButton_, &QPushButton::clicked, this, [this] { ui::guarded([this] { Reload(); }); });
    }

    gapLabel_ = new QLabel(this);
    gapLabel_->setObjectName(QStringLiteral("gapLabel"));
    gapLabel_->setWordWrap(true);
    gapLabel_->setStyleSheet(QStringLiteral("QLabel { color: #8a1c00; }"));
    // Stays hidden until a Reload gets a non-empty gap text.
    gapLabel_->hide();
    layout->addWidget(gapLabel_);

    historyGrid_ = new VelmoGrid(this);
    historyGrid_->setObjectName(QStringLiteral("historyGrid"));
    historyGrid_->setIndicator(false);
    historyGrid_->setDataSource(&history_->Source());
    historyGrid_->addColumn({QStringLiteral("Kiedy"), QStringLiteral("Kiedy"), 150});
    historyGrid_->addColumn({QStringLiteral("Kto"), QStringLiteral("Kto"), 90});
    historyGrid_->addColumn({QStringLiteral("Skad"), QStringLiteral("Skąd"), 120});
    // Only the register's record spans several cases, so only that mode gets the case column.
    if (registerWide)
        historyGrid_->addColumn({QStringLiteral("Sprawa"), QStringLiteral("Sprawa"), 70});
    historyGrid_->addColumn({QStringLiteral("Obszar"), QStringLiteral("Obszar"), 110});
    historyGrid_->addColumn({QStringLiteral("Rodzaj"), QStringLiteral("Rodzaj"), 70});
    historyGrid_->addColumn({QStringLiteral("Pole"), QStringLiteral("Pole"), 110});
    historyGrid_->addColumn({QStringLiteral("Przed"), QStringLiteral("Przed"), 210});
    historyGrid_->addColumn({QStringLiteral("Po"), QStringLiteral("Po"), 170});
    historyGrid_->horizontalHeader()->setStretchLastSection(true);
    layout->addWidget(historyGrid_, 1);

    auto *buttons = new QHBoxLayout;
    buttons->addStretch();
    closeButton_ = new QPushButton(QStringLiteral("&Zamknij"), this);
    closeButton_->setObjectName(QStringLiteral("closeButton"));
    closeButton_->setAutoDefault(false);
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);

    resize(registerWide ? 1180 : 1100, 520);
    if (registerWide) {
        setTabOrder(personBox_, fromDate_);
        setTabOrder(fromDate_, toDate_);
        setTabOrder(toDate_, showButton_);
        setTabOrder(showButton_, historyGrid_);
    }
    // In case mode there are no filter controls, so the keyboard order is only grid, then close
    // button.
    setTabOrder(historyGrid_, closeButton_);
    historyGrid_->setFocus();
}

void ChangeHistoryWindow::FillPeople()
{
    personBox_->clear();
    personBox_->addItem(kEverybody);
    personBox_->addItems(history_->People());
}

void ChangeHistoryWindow::SetFilter(const QString &person, const QDate &from, const QDate &to)
{
    // An empty name selects index 0. A name that is not found (-1) is appended and selected, so
    // Reload still filters by it.
    const int i = person.isEmpty() ? 0 : personBox_->findText(person, Qt::MatchExactly | Qt::MatchCaseSensitive);
    if (i < 0)
        personBox_->addItem(person);
    personBox_->setCurrentIndex(i < 0 ? personBox_->count() - 1 : i);
    fromDate_->setDate(from);
    toDate_->setDate(to);
}

void ChangeHistoryWindow::Reload()
{
    ui::BusyCursor busy;
    if (personBox_) {
        // Index 0 (everybody) or -1 (empty box) becomes an empty person, which means no person
        // filter.
        const QString person = personBox_->currentIndex() <= 0 ? QString() : personBox_->currentText();
        history_->LoadRegister(person, fromDate_->date(), toDate_->date());
    } else {
        history_->LoadCase(caseLp_);
    }
    gapLabel_->setText(history_->Gap());
    // The note is visible only while the last load reported a gap.
    gapLabel_->setVisible(!history_->Gap().isEmpty());
}

int ChangeHistoryWindow::RowCount() const
{
    return historyGrid_->gridModel()->rowCount();
}

void ChangeHistoryWindow::ShowCase(QWidget *owner, const QString &caseLp, const QString &caseNumber)
{
    // The busy cursor covers only the building and first load; its scope ends before the modal
    // loop starts.
    std::unique_ptr<ChangeHistoryWindow> window;
    {
        ui::BusyCursor busy;
        window = std::make_unique<ChangeHistoryWindow>(owner, caseLp, caseNumber);
    }
    ExecModal(*window);
}

void ChangeHistoryWindow::ShowRegister(QWidget *owner, const QString &person)
{
    std::unique_ptr<ChangeHistoryWindow> window;
    {
        ui::BusyCursor busy;
        window = std::make_unique<ChangeHistoryWindow>(owner);
        if (!person.isEmpty()) {
            // Keeps the constructor's seven-day range and reloads, replacing the everybody load
            // that the constructor already did.
            window->SetFilter(person, window->fromDate_->date(), window->toDate_->date());
            window->Reload();
        }
    }
    ExecModal(*window);
}
