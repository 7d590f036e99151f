#include "Frmsprawywyszukaj.h"

#include "cases/Desk.h"
#include "register/Caselist.h"

#include "platform/sql/sql.h"

#include <QCloseEvent>
#include <QFormLayout>
#include <QInputMethodEvent>
#include <QHBoxLayout>
#include <QKeyEvent>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TSprawyWyszukaj *SprawyWyszukaj = nullptr;

TSprawyWyszukaj::TSprawyWyszukaj(QWidget *owner, CaseList *list) : QDialog(owner), list_(list)
{
    setObjectName(QStringLiteral("SprawyWyszukaj"));
    setWindowTitle(QStringLiteral("Wyszukaj sprawę"));
    // Only the close box in the title bar.
    setWindowFlags(Qt::Dialog | Qt::CustomizeWindowHint | Qt::WindowTitleHint | Qt::WindowCloseButtonHint);
    setAttribute(Qt::WA_DeleteOnClose);
    setModal(false);

    QFont boxes = font();
    boxes.setPixelSize(13);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(0, 0, 0, 0);
    layout->setSpacing(0);

    auto *fields = new QWidget(this);
    auto *form = new QFormLayout(fields);
    form->setContentsMargins(8, 8, 8, 6);
    form->setVerticalSpacing(4);
    form->setFieldGrowthPolicy(QFormLayout::AllNonFixedFieldsGrow);
    auto box = [&](const char *name, int maxLength) {
        auto *e = new QLineEdit(fields);
        e->setObjectName(QString::fromLatin1(name));
        e->setMaxLength(maxLength);
        e->setFont(boxes);
        e->installEventFilter(this);
        return e;
    };
    eZO = box("eZO", 8);
    eSygnatura = box("eSygnatura", 20);
    eAdres = box("eAdres", 40);
    // The case number keeps its width; signature and address follow the window's.
    eZO->setFixedWidth(QFontMetrics(boxes).horizontalAdvance(QStringLiteral("0000/00")) + 24);
    auto label = [&](const QString &caption, QLineEdit *buddy) {
        auto *l = new QLabel(caption, fields);
        l->setObjectName(QStringLiteral("lb") + buddy->objectName().mid(1));
        l->setFont(boxes);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(QStringLiteral("ZO:"), eZO), eZO);
    form->addRow(label(QStringLiteral("Sygnatura:"), eSygnatura), eSygnatura);
    form->addRow(label(QStringLiteral("Adres:"), eAdres), eAdres);
    layout->addWidget(fields, 1);

    auto *panel = new QFrame(this);
    panel->setObjectName(QStringLiteral("buttonsPanel"));
    panel->setFrameStyle(QFrame::Panel | QFrame::Raised);
    auto *buttons = new QHBoxLayout(panel);
    buttons->setContentsMargins(6, 4, 6, 4);
    okButton_ = new QPushButton(QStringLiteral("OK"), panel);
    okButton_->setObjectName(QStringLiteral("okButton"));
    okButton_->setDefault(true);
    okButton_->setAutoDefault(false);
    okButton_->installEventFilter(this);
    buttons->addStretch(1);
    buttons->addWidget(okButton_);
    buttons->addStretch(1);
    layout->addWidget(panel);
    connect(okButton_, &QPushButton::clicked, this, [this] { okButtonClick(); });

    setTabOrder(eZO, eSygnatura);
    setTabOrder(eSygnatura, eAdres);
    setTabOrder(eAdres, okButton_);

    resize(306, 139);
    setMinimumWidth(306);
    setMaximumHeight(270);
}

TSprawyWyszukaj::~TSprawyWyszukaj() = default;

bool TSprawyWyszukaj::eventFilter(QObject *watched, QEvent *event)
{
    // Every control of the window reports its keys here first. A key
    // release reaches the filter once (the dialog itself has no filter for
    // the release to propagate into); the box has handled the key's press
    // already, so its text is up to date.
    if (event->type() == QEvent::KeyPress) {
        const auto *key = static_cast<QKeyEvent *>(event);
        lastPressedKey_ = key->key() != 0 ? key->key() : (key->text().isEmpty() ? 0 : int(Qt::Key_unknown));
        return FormKeyPress(static_cast<QKeyEvent *>(event));
    }
    if (event->type() == QEvent::KeyRelease)
        FormKeyUp(static_cast<QKeyEvent *>(event));
    // Text composed by an input method arrives without key strokes.
    if (event->type() == QEvent::InputMethod && !static_cast<QInputMethodEvent *>(event)->commitString().isEmpty())
        QMetaObject::invokeMethod(
            this, [this] { FindCase(); }, Qt::QueuedConnection);
    return QDialog::eventFilter(watched, event);
}

void TSprawyWyszukaj::keyPressEvent(QKeyEvent *event)
{
    if (!FormKeyPress(event))
        QDialog::keyPressEvent(event);
}

void TSprawyWyszukaj::FormKeyUp(QKeyEvent *event)
{
    // A release that comes without its key code (the system may report a
    // Polish letter's key so) is the release of the key last pressed.
    if (event->key() != 0 || lastPressedKey_ != 0)
        FindCase();
}

bool TSprawyWyszukaj::FormKeyPress(QKeyEvent *event)
{
    if (event->key() != Qt::Key_Escape || event->modifiers() != Qt::NoModifier)
        return false;
    event->accept();
    close();
    return true;
}

void TSprawyWyszukaj::FindCase()
{
    sql::Query *q = cases::CaseListQuery();
    if (!q)
        return;
    std::vector<sql::Prefix> criteria;
    if (!eZO->text().isEmpty())
        criteria.push_back({QStringLiteral("ZO"), eZO->text()});
    if (!eAdres->text().isEmpty())
        criteria.push_back({QStringLiteral("Adres"), eAdres->text()});
    const bool signature = !eSygnatura->text().isEmpty();
    if (signature)
        criteria.push_back({QStringLiteral("Sygnatura1"), eSygnatura->text()});
    if (criteria.empty() || !q->isOpen())
        return;
    // The signature is the last criterion: the second and third passes look
    // for it in Sygnatura2 and Sygnatura3, the other criteria unchanged.
    std::vector<std::vector<sql::Prefix>> passes{criteria};
    if (signature) {
        for (const char *field : {"Sygnatura2", "Sygnatura3"}) {
            criteria.back().field = QString::fromLatin1(field);
            passes.push_back(criteria);
        }
    }
    const int row = q->findPrefix(passes);
    if (row >= 0)
        q->moveTo(row);
    else
        q->first();
}

void TSprawyWyszukaj::okButtonClick()
{
    close();
}

void TSprawyWyszukaj::closeEvent(QCloseEvent *event)
{
    QDialog::closeEvent(event);
    if (event->isAccepted())
        FormClose();
}

void TSprawyWyszukaj::FormClose()
{
    if (list_)
        list_->RequestRegister();
    // The window is destroyed (WA_DeleteOnClose); a search command from now
    // on creates a new one.
    FormDestroy();
}

void TSprawyWyszukaj::FormDestroy()
{
    reference_.Release();
}
