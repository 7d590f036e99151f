/*
 * Builds the login dialog: a label naming the server, a name line of at most 31 characters, a
 * hidden password line and OK/Anuluj. OK stays disabled while the trimmed name is empty and
 * accepts the dialog when clicked; the caller then reads User and takes the password, which
 * empties the field.
 */
#include "Frmlogowanie.h"

#include "widgets/Dialogparts.h"

#include <QFormLayout>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QVBoxLayout>

TLogowanie::TLogowanie(const QString &serverText, const QString &user, QWidget *parent) : QDialog(parent)
{
    setObjectName(QStringLiteral("Logowanie"));
    setWindowTitle(QStringLiteral("Logowanie"));
    setModal(true);

    auto *layout = new QVBoxLayout(this);
    auto *where = new QLabel(QStringLiteral("Rejestr spraw na serwerze %1").arg(serverText), this);
    where->setObjectName(QStringLiteral("serverLabel"));
    where_ = where;
    layout->addWidget(where);

    auto *form = new QFormLayout;
    userEdit_ = new QLineEdit(user, this);
    userEdit_->setObjectName(QStringLiteral("userEdit"));
    userEdit_->setMaxLength(31);
    passwordEdit_ = MakePasswordEdit(this, QStringLiteral("passwordEdit"));
    form->addRow(QStringLiteral("&Użytkownik:"), userEdit_);
    form->addRow(QStringLiteral("&Hasło:"), passwordEdit_);
    layout->addLayout(form);

    const OkCancelButtons buttons = AddOkCancelButtons(this, layout, [this] { accept(); });
    okButton_ = buttons.ok;
    cancelButton_ = buttons.cancel;
    connect(userEdit_, &QLineEdit::textChanged, this, [this] { updateOk(); });
    // Called once here so OK starts disabled for an empty or blank name, then again on each change
    // of the name.
    updateOk();

    setMinimumWidth(360);
    // A name offered: the password is what is left to type.
    if (user.isEmpty())
        userEdit_->setFocus();
    else
        passwordEdit_->setFocus();
}

QString TLogowanie::User() const
{
    return userEdit_->text().trimmed();
}

QString TLogowanie::TakePassword()
{
    const QString password = passwordEdit_->text();
    passwordEdit_->clear();
    return password;
}

void TLogowanie::KeepUser(const QString &purpose)
{
    userEdit_->setReadOnly(true);
    // Each call puts another line on top, so purpose lines stack above the server text.
    where_->setText(purpose + QLatin1Char('\n') + where_->text());
    passwordEdit_->setFocus();
}

void TLogowanie::updateOk()
{
    okButton_->setEnabled(!User().isEmpty());
}
