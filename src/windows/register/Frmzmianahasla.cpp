/*
 * A password-change dialog for the connected user. The constructor lays out three masked fields
 * with OK and Cancel. okButtonClick checks, in order, that the present password is given, that
 * store::NewPasswordRefusal accepts the new pair, and that the new password differs from the
 * present one, and only then asks the store to change it. Each refusal shows a warning and selects
 * the offending field, keeping everything typed; success clears the fields, informs and accepts.
 */
#include "Frmzmianahasla.h"

#include "widgets/Dialogparts.h"
#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "platform/ui/messages.h"
#include "store/Officeaccess.h"
#include "store/Officepeople.h"

#include <QDialogButtonBox>
#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TZmianaHasla::TZmianaHasla(const QString &databaseName, const QString &user, QWidget *owner)
    : QDialog(owner), databaseName_(databaseName), user_(user)
{
    setObjectName(QStringLiteral("ZmianaHasla"));
    setWindowTitle(QStringLiteral("Zmiana hasła"));
    auto *layout = new QVBoxLayout(this);
    // Only the label shows the name lowercased; user_ keeps it as passed and is what goes to the
    // store.
    auto *who = new QLabel(QStringLiteral("Użytkownik: %1").arg(user.toLower()), this);
    who->setObjectName(QStringLiteral("userLabel"));
    layout->addWidget(who);
    auto *form = new QFormLayout;
    oldEdit_ = MakePasswordEdit(this, QStringLiteral("oldEdit"));
    newEdit_ = MakePasswordEdit(this, QStringLiteral("newEdit"));
    repeatEdit_ = MakePasswordEdit(this, QStringLiteral("repeatEdit"));
    form->addRow(QStringLiteral("&Dotychczasowe hasło:"), oldEdit_);
    form->addRow(QStringLiteral("&Nowe hasło:"), newEdit_);
    form->addRow(QStringLiteral("&Powtórz nowe hasło:"), repeatEdit_);
    layout->addLayout(form);
    // OK is wired to okButtonClick, which calls accept() itself only once the change has gone
    // through.
    const OkCancelButtons buttons = AddOkCancelButtons(this, layout, [this] { okButtonClick(); });
    okButton_ = buttons.ok;
    cancelButton_ = buttons.cancel;
    setMinimumWidth(380);
    oldEdit_->setFocus();
}

void TZmianaHasla::okButtonClick()
{
    // refuse returns void, so each `return refuse(...)` warns, selects the field and leaves the
    // handler in one step.
    auto refuse = [this](const QString &text, QLineEdit *focus) {
        ui::warning(text, this);
        focus->setFocus();
        focus->selectAll();
    };
    if (oldEdit_->text().isEmpty())
        return refuse(QStringLiteral("Należy podać dotychczasowe hasło."), oldEdit_);
    if (const QString refusal = store::NewPasswordRefusal(newEdit_->text(), repeatEdit_->text()); !refusal.isEmpty())
        return refuse(refusal, newEdit_->text().size() < MinimumLength ? newEdit_ : repeatEdit_);
    if (newEdit_->text() == oldEdit_->text())
        return refuse(QStringLiteral("Nowe hasło nie różni się od dotychczasowego."), newEdit_);
    try {
        // The busy cursor lives only inside the try block, so it is gone before any message box
        // appears.
        ui::BusyCursor busy;
        store::ChangeOwnPassword(databaseName_, user_, oldEdit_->text(), newEdit_->text());
    } catch (const sql::Error &e) {
        // A refused login means the present password did not match; any other SQL error gets the
        // generic message, with the server's text passed along in the message.
        if (e.kind() == sql::ErrorKind::LoginRefused)
            return refuse(QStringLiteral("Dotychczasowe hasło jest nieprawidłowe."), oldEdit_);
        ui::showMessage({QStringLiteral("Nie udało się zmienić hasła."), QStringLiteral("Błąd"), ui::Icon::Error,
                         ui::Ok, this, e.message()});
        return;
    }
    for (QLineEdit *e : {oldEdit_, newEdit_, repeatEdit_})
        e->clear();
    ui::information(QStringLiteral("Hasło zostało zmienione."), this);
    accept();
}
