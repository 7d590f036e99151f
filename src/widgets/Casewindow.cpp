/*
 * CaseWindow is the fixed-size dialog for a case. It has the two party boxes on a splitter, a
 * column of case fields and signatures, a grid of six boxes for the dependent records and a bottom
 * bar. BuildControls makes every control and connects the buttons to click handlers through
 * ui::guarded. The caller then fills the list boxes with SetListContent, may add one details box
 * with AddDetailsListBox and extra bar buttons with AddBarButton, and passes those buttons to
 * SetNamesAndOrder, which sets the tab chain and object names. RunCaseCheck and RefuseUnencodable
 * turn checks from the cases layer into a message and a focused control, and eventFilter limits
 * the claim value to amounts.
 */
#include "Casewindow.h"

#include "platform/ui/errors.h"
#include "store/Datamodule.h"
#include "platform/sql/sql.h"
#include "platform/ui/beep.h"
#include "platform/ui/clock.h"
#include "platform/ui/messages.h"
#include "widgets/Entrygrid.h"
#include "widgets/Names.h"
#include "widgets/Valuelist.h"

#include <QCheckBox>
#include <QComboBox>
#include <QCoreApplication>
#include <QDateEdit>
#include <QFormLayout>
#include <QGridLayout>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLineEdit>
#include <QPushButton>
#include <QScreen>
#include <QSplitter>
#include <QTextEdit>
#include <QVBoxLayout>

namespace {

// The maximum length caps what can be typed.
QLineEdit *lineEdit(int maxLength, QWidget *parent)
{
    auto *e = new QLineEdit(parent);
    e->setMaxLength(maxLength);
    return e;
}

// A click-only focus policy keeps Tab from entering the preview. When it does have focus, Tab
// moves on instead of inserting a tab character.
QTextEdit *preview(QWidget *parent)
{
    auto *re = new QTextEdit(parent);
    re->setReadOnly(true);
    re->setLineWrapMode(QTextEdit::NoWrap);
    re->setFocusPolicy(Qt::ClickFocus);
    re->setTabChangesFocus(true);
    return re;
}

// With autoDefault off, Enter in the dialog does not press whichever bar button last had focus.
QPushButton *barButton(const QString &caption, QWidget *parent)
{
    auto *b = new QPushButton(caption, parent);
    b->setAutoDefault(false);
    b->setMinimumWidth(90);
    return b;
}

} // namespace

// The 8-point font is set before BuildControls so every child inherits it. Then the typed
// controls, which exist only after BuildControls, get 13 pixels, about 10 points at 96 dpi (10 ×
// 96 / 72 ≈ 13.3).
CaseWindow::CaseWindow(QWidget *owner, const QString &caption, const QString &changeCaption) : QDialog(owner)
{
    setWindowTitle(caption);
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setFixedSize(760, 555);
    // Labels, captions and lists in the 8-point dialog font; what the user
    // types (edits and value lists) in 10 points.
    QFont small(QStringLiteral("MS Sans Serif"));
    small.setPointSize(8);
    setFont(small);
    BuildControls(changeCaption);
    QFont typed(QStringLiteral("MS Sans Serif"));
    typed.setPixelSize(13);
    const QList<QWidget *> typedControls{eZO,         cbRodzaj,    eWartosc,    eAdres, eRejon,  cbMiejscowosc,
                                         eSygnatura1, eSygnatura2, eSygnatura3, ePowod, ePozwany};
    for (QWidget *w : typedControls)
        w->setFont(typed);
}

// changeCaption_ must be stored first, because ChangeButton reads it for every button made below.
void CaseWindow::BuildControls(const QString &changeCaption)
{
    changeCaption_ = changeCaption;
    auto changeButton = [this](QWidget *parent) { return ChangeButton(parent); };

    auto *root = new QVBoxLayout(this);
    root->setContentsMargins(6, 4, 6, 6);
    root->setSpacing(4);

    // Plaintiffs and defendants, side by side; the user may drag the border.
    Splitter = new QSplitter(Qt::Horizontal, this);
    Splitter->setChildrenCollapsible(false);
    // The party edit is read-only and takes focus only by click. Its event filter turns a double
    // click into the same action as the box's button.
    auto partyBox = [&](const QString &boxCaption, QLineEdit *&edit, QPushButton *&button) {
        auto *box = new QGroupBox(boxCaption, Splitter);
        auto *l = new QHBoxLayout(box);
        l->setContentsMargins(6, 2, 6, 6);
        edit = new QLineEdit(box);
        edit->setReadOnly(true);
        edit->setFocusPolicy(Qt::ClickFocus);
        edit->installEventFilter(this);
        button = changeButton(box);
        l->addWidget(edit, 1);
        l->addWidget(button);
        Splitter->addWidget(box);
        return box;
    };
    gbPowod = partyBox(QStringLiteral("Powód"), ePowod, btnPowod);
    gbPozwany = partyBox(QStringLiteral("Pozwany"), ePozwany, btnPozwany);
    // Two equal halves of the 748 pixels left inside the 6-pixel margins of the 760-pixel window.
    Splitter->setSizes({374, 374});
    root->addWidget(Splitter);

    auto *middle = new QHBoxLayout;
    middle->setSpacing(6);
    // Stretch 1 gives the middle row all the height the party row and the bottom bar do not take.
    root->addLayout(middle, 1);

    // The case fields.
    auto *details = new QGroupBox(QStringLiteral("Szczegóły"), this);
    // A fixed width keeps the fields column steady while the record boxes take the rest.
    details->setFixedWidth(262);
    auto *detailsLayout = new QVBoxLayout(details);
    detailsLayout->setContentsMargins(6, 2, 6, 6);
    detailsLayout->setSpacing(4);
    middle->addWidget(details);

    auto *caseData = new QGroupBox(QStringLiteral("Dane sprawy"), details);
    auto *form = new QFormLayout(caseData);
    form->setContentsMargins(6, 2, 6, 6);
    form->setVerticalSpacing(5);
    form->setLabelAlignment(Qt::AlignRight | Qt::AlignVCenter);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    eZO = lineEdit(8, caseData);
    cbRodzaj = ValueList(30, caseData);
    eWartosc = lineEdit(12, caseData);
    // Input methods deliver text without key presses, which would bypass the filter in
    // eventFilter, so they are turned off for this field.
    eWartosc->installEventFilter(this);
    eWartosc->setAttribute(Qt::WA_InputMethodEnabled, false);
    eAdres = lineEdit(40, caseData);
    eRejon = lineEdit(2, caseData);
    cbMiejscowosc = ValueList(20, caseData);
    form->addRow(QStringLiteral("ZO:"), eZO);
    form->addRow(QStringLiteral("Rodzaj sprawy:"), cbRodzaj);
    form->addRow(QStringLiteral("WPS:"), eWartosc);
    form->addRow(QStringLiteral("Adres lokalu:"), eAdres);
    form->addRow(QStringLiteral("Rejon:"), eRejon);
    form->addRow(QStringLiteral("Miejscowość:"), cbMiejscowosc);
    cbKomornik = new QCheckBox(QStringLiteral("Oddano do komornika:"), caseData);
    cbKomornik->setLayoutDirection(Qt::RightToLeft); // the box follows its caption
    form->addRow(cbKomornik);
    // The date starts at today and stays disabled until the box is checked. toggled also fires on
    // setChecked, so the date follows the box however it changes.
    dtDataKomornika = new QDateEdit(ui::today(), caseData);
    dtDataKomornika->setCalendarPopup(true);
    dtDataKomornika->setLocale(QLocale(QLocale::Polish, QLocale::Poland));
    dtDataKomornika->setDisplayFormat(QStringLiteral("d MMMM yyyy"));
    dtDataKomornika->setEnabled(false);
    form->addRow(QString(), dtDataKomornika);
    connect(cbKomornik, &QCheckBox::toggled, this, [this] { cbKomornikClick(); });
    detailsLayout->addWidget(caseData);

    auto *signatures = new QGroupBox(QStringLiteral("Sygnatury"), details);
    auto *sigLayout = new QVBoxLayout(signatures);
    sigLayout->setContentsMargins(6, 2, 6, 6);
    sigLayout->setSpacing(5);
    eSygnatura1 = lineEdit(20, signatures);
    eSygnatura2 = lineEdit(20, signatures);
    eSygnatura3 = lineEdit(20, signatures);
    sigLayout->addWidget(eSygnatura1);
    sigLayout->addWidget(eSygnatura2);
    sigLayout->addWidget(eSygnatura3);
    detailsLayout->addWidget(signatures);
    // This trailing stretch is what AddDetailsListBox takes away; detailsLayout_ is kept for that.
    detailsLayout->addStretch(1);
    detailsLayout_ = detailsLayout;

    // The dependent records, each box with its button; the window puts the
    // list contents in (SetListContent).
    auto *lists = new QGridLayout;
    lists->setSpacing(4);
    middle->addLayout(lists, 1);
    // Each box starts with only its button row, so content later inserted at index 0 lies above
    // the button.
    auto listBox = [&](const QString &boxCaption, QPushButton *&button) {
        auto *box = new QGroupBox(boxCaption, this);
        auto *l = new QVBoxLayout(box);
        l->setContentsMargins(6, 2, 6, 6);
        l->setSpacing(3);
        button = changeButton(box);
        auto *row = new QHBoxLayout;
        row->addStretch(1);
        row->addWidget(button);
        l->addLayout(row);
        return box;
    };
    // listBoxes_ is indexed by List. Rulings and notes are kept out of it because their content is
    // the fixed preview made just below.
    listBoxes_[int(List::Terminy)] = listBox(QStringLiteral("Terminy rozpraw"), btnTerminy);
    listBoxes_[int(List::Historia)] = listBox(QStringLiteral("Historia akt"), btnHistoria);
    listBoxes_[int(List::Koszt)] = listBox(QStringLiteral("Koszt prowadzenia sprawy"), btnKoszt);
    listBoxes_[int(List::Wynagrodzenie)] = listBox(QStringLiteral("Wynagrodzenie radcy prawnego"), btnWynagrodzenie);
    QGroupBox *rulings = listBox(QStringLiteral("Orzeczenia sądu"), btnOrzeczenia);
    QGroupBox *notes = listBox(QStringLiteral("Notatki"), btnNotatki);
    reOrzeczenia = preview(rulings);
    reNotatki = preview(notes);
    qobject_cast<QVBoxLayout *>(rulings->layout())->insertWidget(0, reOrzeczenia, 1);
    qobject_cast<QVBoxLayout *>(notes->layout())->insertWidget(0, reNotatki, 1);
    lists->addWidget(listBoxes_[int(List::Terminy)], 0, 0);
    lists->addWidget(listBoxes_[int(List::Historia)], 0, 1);
    lists->addWidget(listBoxes_[int(List::Koszt)], 1, 0);
    lists->addWidget(listBoxes_[int(List::Wynagrodzenie)], 1, 1);
    lists->addWidget(rulings, 2, 0);
    lists->addWidget(notes, 2, 1);
    // Row heights share 5:4:2, so hearings and history get the most room and the previews the
    // least.
    lists->setRowStretch(0, 5);
    lists->setRowStretch(1, 4);
    lists->setRowStretch(2, 2);

    // The bottom bar.
    bar_ = new QHBoxLayout;
    bar_->addStretch(1);
    root->addLayout(bar_);
    okButton_ = barButton(QStringLiteral("OK"), this);
    cancelButton_ = barButton(QStringLiteral("Anuluj"), this);
    bar_->addWidget(okButton_);
    bar_->addWidget(cancelButton_);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    // The buttons beside the boxes.
    OnClick(btnPowod, [this] { btnPowodClick(); });
    OnClick(btnPozwany, [this] { btnPozwanyClick(); });
    OnClick(btnTerminy, [this] { btnTerminyClick(); });
    OnClick(btnHistoria, [this] { btnHistoriaClick(); });
    OnClick(btnKoszt, [this] { btnKosztClick(); });
    OnClick(btnWynagrodzenie, [this] { btnWynagrodzenieClick(); });
    OnClick(btnOrzeczenia, [this] { btnOrzeczeniaClick(); });
    OnClick(btnNotatki, [this] { btnNotatkiClick(); });
}

void CaseWindow::OnClick(QPushButton *button, const std::function<void()> &command)
{
    connect(button, &QPushButton::clicked, this, [command] { ui::guarded(command); });
}

// Inserts before OK. With [stretch, OK, Anuluj], indexOf gives 1 and the new button lands there. A
// second call goes between the first and OK, so added buttons keep their order ahead of OK and
// Anuluj.
QPushButton *CaseWindow::AddBarButton(const QString &caption)
{
    QPushButton *b = barButton(caption, this);
    bar_->insertWidget(bar_->indexOf(okButton_), b);
    return b;
}

QPushButton *CaseWindow::ChangeButton(QWidget *parent) const
{
    auto *b = new QPushButton(changeCaption_, parent);
    b->setAutoDefault(false);
    return b;
}

// The last item of detailsLayout_ must be the stretch from BuildControls. The box is added with
// stretch 1 in its place, so it fills the height below the signatures.
QPushButton *CaseWindow::AddDetailsListBox(const QString &caption, QWidget *content, const char *boxName,
                                           const char *buttonName)
{
    auto *box = new QGroupBox(caption, this);
    auto *l = new QVBoxLayout(box);
    l->setContentsMargins(6, 2, 6, 6);
    l->setSpacing(3);
    content->setParent(box);
    l->addWidget(content, 1);
    QPushButton *button = ChangeButton(box);
    auto *row = new QHBoxLayout;
    row->addStretch(1);
    row->addWidget(button);
    l->addLayout(row);
    // The box takes the room the stretch kept below the signatures.
    delete detailsLayout_->takeAt(detailsLayout_->count() - 1);
    detailsLayout_->addWidget(box, 1);
    SetObjectNames({{box, boxName}, {button, buttonName}});
    return button;
}

// Only Terminy, Historia, Koszt and Wynagrodzenie have boxes here. Index 0 places the content
// above the button row, with stretch 1.
void CaseWindow::SetListContent(List list, QWidget *content)
{
    QGroupBox *box = listBoxes_[int(list)];
    content->setParent(box);
    qobject_cast<QVBoxLayout *>(box->layout())->insertWidget(0, content, 1);
}

// Tab runs through the party buttons, the fields, the box buttons, the caller's extra buttons,
// then OK and Anuluj. The read-only party edits and the previews stay out of the chain. Focus
// starts on the plaintiff's button.
void CaseWindow::SetNamesAndOrder(const QString &windowName, const QList<QWidget *> &extraButtons,
                                  const char *rulingsPaneName)
{
    // Keyboard order: the parties, the case fields, the boxes, then the
    // buttons of the bottom bar.
    QList<QWidget *> order = {btnPowod,    btnPozwany,       eZO,           cbRodzaj,   eWartosc,
                              eAdres,      eRejon,           cbMiejscowosc, cbKomornik, dtDataKomornika,
                              eSygnatura1, eSygnatura2,      eSygnatura3,   btnTerminy, btnHistoria,
                              btnKoszt,    btnWynagrodzenie, btnOrzeczenia, btnNotatki};
    order << extraButtons << okButton_ << cancelButton_;
    for (qsizetype i = 1; i < order.size(); ++i)
        setTabOrder(order[i - 1], order[i]);
    btnPowod->setFocus();

    setObjectName(windowName);
    SetObjectNames({{Splitter, "Splitter"},
                    {gbPowod, "gbPowod"},
                    {gbPozwany, "gbPozwany"},
                    {ePowod, "ePowod"},
                    {btnPowod, "btnPowod"},
                    {ePozwany, "ePozwany"},
                    {btnPozwany, "btnPozwany"},
                    {eZO, "eZO"},
                    {cbRodzaj, "cbRodzaj"},
                    {eWartosc, "eWartosc"},
                    {eAdres, "eAdres"},
                    {eRejon, "eRejon"},
                    {cbMiejscowosc, "cbMiejscowosc"},
                    {cbKomornik, "cbKomornik"},
                    {dtDataKomornika, "dtDataKomornika"},
                    {eSygnatura1, "eSygnatura1"},
                    {eSygnatura2, "eSygnatura2"},
                    {eSygnatura3, "eSygnatura3"},
                    {btnTerminy, "btnTerminy"},
                    {btnKoszt, "btnKoszt"},
                    {btnWynagrodzenie, "btnWynagrodzenie"},
                    {reOrzeczenia, rulingsPaneName},
                    {btnOrzeczenia, "btnOrzeczenia"},
                    {reNotatki, "reNotatki"},
                    {btnNotatki, "btnNotatki"},
                    {btnHistoria, "btnHistoria"},
                    {okButton_, "okButton"},
                    {cancelButton_, "cancelButton"}});
}

// The query is closed and moved to the given transaction before the list is filled from it.
void CaseWindow::FillSuggestions(QComboBox *box, sql::Query *query, sql::Transaction *transaction,
                                 const QString &statement, const QString &column, bool withEmpty)
{
    TDM::CloseQuery(query);
    query->setTransaction(transaction);
    FillValueList(box, query, statement, column, withEmpty);
}

// Centres on the screen's free area the first time only. centred_ keeps a later show from moving a
// window the user has placed. frameGeometry includes the title bar, so the whole frame is centred.
void CaseWindow::showEvent(QShowEvent *event)
{
    QDialog::showEvent(event);
    if (centred_)
        return;
    centred_ = true;
    if (QScreen *s = screen()) {
        QRect r = frameGeometry();
        r.moveCenter(s->availableGeometry().center());
        move(r.topLeft());
    }
}

// Only a bare Escape is swallowed. Anything else, including Escape with a modifier, reaches
// QDialog::keyPressEvent, which rejects the dialog on Escape.
void CaseWindow::keyPressEvent(QKeyEvent *event)
{
    // Escape does not close the window: a slip of the finger would throw a
    // whole case away. "Anuluj" and the close box cancel.
    if (event->key() == Qt::Key_Escape && event->modifiers() == Qt::NoModifier) {
        event->accept();
        return;
    }
    QDialog::keyPressEvent(event);
}

// Keys without text, such as arrows, and control characters such as Backspace pass unfiltered.
// Text of more than one character is refused. A comma that FilterAmountKey maps to Point is
// replaced by a "." key press sent to the field, and the original is consumed. A refused key beeps
// and is consumed. Double clicks on the read-only party edits run the same handlers as their
// buttons.
bool CaseWindow::eventFilter(QObject *watched, QEvent *event)
{
    if (watched == eWartosc && event->type() == QEvent::KeyPress) {
        // Only digits, the point and the comma (which becomes a point) are
        // typed into the claim value; Backspace, Enter and the other control
        // keys pass unchanged.
        auto *key = static_cast<QKeyEvent *>(event);
        const QString typed = key->text();
        if (typed.isEmpty() || !typed[0].isPrint())
            return false;
        const AmountKey filtered = typed.size() == 1 ? FilterAmountKey(typed[0], false) : AmountKey::Refuse;
        if (filtered == AmountKey::Accept)
            return false;
        if (filtered == AmountKey::Point) {
            QKeyEvent point(QEvent::KeyPress, Qt::Key_Period, key->modifiers(), QStringLiteral("."));
            QCoreApplication::sendEvent(eWartosc, &point);
            return true;
        }
        ui::beep();
        return true;
    }
    if (event->type() == QEvent::MouseButtonDblClick) {
        if (watched == ePowod) {
            ui::guarded([this] { btnPowodClick(); });
            return true;
        }
        if (watched == ePozwany) {
            ui::guarded([this] { btnPozwanyClick(); });
            return true;
        }
    }
    return QDialog::eventFilter(watched, event);
}

void CaseWindow::cbKomornikClick()
{
    dtDataKomornika->setEnabled(cbKomornik->isChecked());
}

// The parties map to their buttons because their edits take no keyboard focus. None, or any field
// not listed, gives nullptr, and nothing is focused.
QWidget *CaseWindow::FieldControl(cases::CaseField field) const
{
    switch (field) {
    case cases::CaseField::Powod: return btnPowod;
    case cases::CaseField::Pozwany: return btnPozwany;
    case cases::CaseField::ZO: return eZO;
    case cases::CaseField::Rodzaj: return cbRodzaj;
    case cases::CaseField::Wartosc: return eWartosc;
    case cases::CaseField::Rejon: return eRejon;
    case cases::CaseField::None: break;
    }
    return nullptr;
}

// The check's ZO number is kept whenever it is given. The normalised claim value is written back
// even when a later step fails. On failure the message uses the check's caption and icon, and
// focus goes to the offending field's control.
bool CaseWindow::RunCaseCheck(const cases::CaseFields &fields, const cases::CaseNumberTaken &taken, int firstStep,
                              int lastStep)
{
    const cases::CaseCheck check = cases::CheckCaseFields(fields, taken, firstStep, lastStep);
    if (!check.ZOLp.isEmpty())
        zolpText_ = check.ZOLp;
    // "WPS" holds two decimals once its checks passed, whatever comes after.
    if (!check.Wartosc.isEmpty())
        eWartosc->setText(check.Wartosc);
    if (check.Passed)
        return true;
    ui::showMessage({check.Message, check.Caption,
                     check.Icon == cases::RefusalIcon::Error ? ui::Icon::Error : ui::Icon::Warning, ui::Ok, this});
    if (QWidget *focus = FieldControl(check.Field))
        focus->setFocus();
    return false;
}

// Each text comes with its field's caption for the message and the control to focus. The parties
// point at their buttons, and all three signatures share one caption.
std::vector<CaseWindow::TextSource> CaseWindow::CaseFieldTexts() const
{
    return {
        {ePowod->text(), QStringLiteral("Powód"), btnPowod},
        {ePozwany->text(), QStringLiteral("Pozwany"), btnPozwany},
        {eZO->text(), QStringLiteral("ZO"), eZO},
        {cbRodzaj->currentText(), QStringLiteral("Rodzaj sprawy"), cbRodzaj},
        {eWartosc->text(), QStringLiteral("WPS"), eWartosc},
        {eAdres->text(), QStringLiteral("Adres lokalu"), eAdres},
        {eRejon->text(), QStringLiteral("Rejon"), eRejon},
        {cbMiejscowosc->currentText(), QStringLiteral("Miejscowość"), cbMiejscowosc},
        {eSygnatura1->text(), QStringLiteral("Sygnatury"), eSygnatura1},
        {eSygnatura2->text(), QStringLiteral("Sygnatury"), eSygnatura2},
        {eSygnatura3->text(), QStringLiteral("Sygnatury"), eSygnatura3},
    };
}

// Stops at the first refused text, so the user sees at most one warning.
bool CaseWindow::RefuseUnencodable(const std::vector<TextSource> &sources)
{
    for (const TextSource &s : sources)
        if (RefuseUnencodableText(s.text, s.field, s.focus, this))
            return true;
    return false;
}

// An empty message means the text can be stored. A null focus only skips moving the focus.
bool RefuseUnencodableText(const QString &text, const QString &field, QWidget *focus, QWidget *parent)
{
    const QString message = cases::UnencodableTextMessage(field, text, cases::TextUse::Stored);
    if (message.isEmpty())
        return false;
    ui::warning(message, parent);
    if (focus)
        focus->setFocus();
    return true;
}
