/*
 * Builds the about dialog as a fixed-size column of centred labels: the program's name, its
 * purpose, its version, the database in use, the supplier's details and two links, with an OK
 * button below. The links are rich-text labels that never open themselves; each one hands its href
 * to LinkActivated, which passes it to the desktop. WebPage and Mail are static, so the link
 * targets can be built without a dialog.
 */
#include "Frminformacje.h"

#include "cases/Desk.h"
#include "widgets/Names.h"

#include <QDesktopServices>
#include <QHBoxLayout>
#include <QLabel>
#include <QPushButton>
#include <QVBoxLayout>

TInformacje *Informacje = nullptr;

namespace {
// The supplier's details: the first three fill the supplier label, and the last two build the
// targets of the two links.
const QString kSupplier = QStringLiteral("Velmo Software");
const QString kAddress = QStringLiteral("ul. Grunwaldzka 12, 80-236 Gdańsk");
const QString kPhone = QStringLiteral("tel. 58 123 45 67");
const QString kWeb = QStringLiteral("https://www.example.pl");
const QString kMail = QStringLiteral("biuro@example.pl");
}

QUrl TInformacje::WebPage()
{
    return QUrl(kWeb);
}

QUrl TInformacje::Mail()
{
    // The mailto scheme makes the desktop start a new message to the address instead of opening a
    // page.
    return QUrl(QStringLiteral("mailto:") + kMail);
}

TInformacje::TInformacje(QWidget *owner) : QDialog(owner)
{
    setWindowTitle(QStringLiteral("Informacje"));
    // Drops the title-bar help button that Qt can add to dialogs, leaving only the close button.
    setWindowFlag(Qt::WindowContextHelpButtonHint, false);

    auto *layout = new QVBoxLayout(this);
    layout->setContentsMargins(24, 20, 24, 16);
    layout->setSpacing(6);

    lbNazwa = new QLabel(QStringLiteral("Wokandor"), this);
    QFont big = lbNazwa->font();
    big.setPixelSize(28);
    big.setBold(true);
    lbNazwa->setFont(big);
    lbNazwa->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbNazwa);

    auto *purpose = new QLabel(QStringLiteral("Rejestr spraw sądowych kancelarii"), this);
    purpose->setAlignment(Qt::AlignCenter);
    layout->addWidget(purpose);

    lbWersja = new QLabel(QStringLiteral("Wersja ") + QStringLiteral(WOKANDOR_VERSION), this);
    lbWersja->setAlignment(Qt::AlignCenter);
    layout->addWidget(lbWersja);

    // Which register this copy of the program works on: on an office's
    // server it is not the file beside the program.
    lbBaza = new QLabel(cases::DatabaseText(), this);
    lbBaza->setAlignment(Qt::AlignCenter);
    lbBaza->setWordWrap(true);
    // Selectable, so the user can copy the database location, which can be long.
    lbBaza->setTextInteractionFlags(Qt::TextSelectableByMouse);
    layout->addWidget(lbBaza);

    layout->addSpacing(12);
    auto *supplier = new QLabel(
        QStringLiteral("Producent:\n") + kSupplier + QLatin1Char('\n') + kAddress + QLatin1Char('\n') + kPhone, this);
    supplier->setAlignment(Qt::AlignCenter);
    layout->addWidget(supplier);

    // Only the visible text is HTML-escaped, not the href. Because setOpenExternalLinks is false,
    // every activation goes through LinkActivated instead of Qt opening the link itself.
    auto link = [this](const QString &href, const QString &text) {
        auto *label = new QLabel(QStringLiteral("<a href=\"%1\">%2</a>").arg(href, text.toHtmlEscaped()), this);
        label->setTextFormat(Qt::RichText);
        // Keyboard access lets Tab reach each link and Enter activate it.
        label->setTextInteractionFlags(Qt::LinksAccessibleByMouse | Qt::LinksAccessibleByKeyboard);
        label->setOpenExternalLinks(false);
        label->setAlignment(Qt::AlignCenter);
        connect(label, &QLabel::linkActivated, this, &TInformacje::LinkActivated);
        return label;
    };
    // The web link shows its own fixed text, while the mail link shows the bare address.
    lbStrona = link(WebPage().toString(), QStringLiteral("www.example.pl"));
    lbEmail = link(Mail().toString(), kMail);
    layout->addWidget(lbStrona);
    layout->addWidget(lbEmail);

    layout->addSpacing(12);
    auto *buttons = new QHBoxLayout;
    btnOK = new QPushButton(QStringLiteral("OK"), this);
    btnOK->setDefault(true);
    connect(btnOK, &QPushButton::clicked, this, &QDialog::accept);
    buttons->addStretch();
    buttons->addWidget(btnOK);
    buttons->addStretch();
    layout->addLayout(buttons);

    // Fixed at the layout's natural size but at least 340 pixels wide, so short texts never give a
    // narrow window; the height comes from the hint alone, since a height of 0 never raises it.
    setFixedSize(sizeHint().expandedTo(QSize(340, 0)));

    setObjectName(QStringLiteral("Informacje"));
    SetObjectNames({{lbNazwa, "lbNazwa"},
                    {lbWersja, "lbWersja"},
                    {lbBaza, "lbBaza"},
                    {lbStrona, "lbStrona"},
                    {lbEmail, "lbEmail"},
                    {btnOK, "btnOK"}});
}

void TInformacje::LinkActivated(const QString &link)
{
    // The desktop's own browser or mail program.
    QDesktopServices::openUrl(QUrl(link));
}
