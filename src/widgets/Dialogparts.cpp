/*
 * Builds the pieces the small dialogs share: a hidden-text password line capped at 255 characters,
 * and an OK/Anuluj row added under a dialog's layout whose OK runs an action the caller supplies.
 */
#include "Dialogparts.h"

#include <QBoxLayout>
#include <QDialog>
#include <QDialogButtonBox>
#include <QLineEdit>
#include <QPushButton>

QLineEdit *MakePasswordEdit(QWidget *owner, const QString &name)
{
    auto *edit = new QLineEdit(owner);
    edit->setObjectName(name);
    edit->setEchoMode(QLineEdit::Password);
    edit->setMaxLength(255);
    return edit;
}

OkCancelButtons AddOkCancelButtons(QDialog *dialog, QBoxLayout *layout, std::function<void()> onOk)
{
    auto *buttons = new QDialogButtonBox(dialog);
    // ActionRole keeps OK from emitting the box's accepted signal, so only onOk decides whether
    // the dialog closes.
    QPushButton *ok = buttons->addButton(QStringLiteral("OK"), QDialogButtonBox::ActionRole);
    ok->setObjectName(QStringLiteral("okButton"));
    ok->setDefault(true);
    QPushButton *cancel = buttons->addButton(QStringLiteral("Anuluj"), QDialogButtonBox::RejectRole);
    cancel->setObjectName(QStringLiteral("cancelButton"));
    layout->addWidget(buttons);
    QObject::connect(ok, &QPushButton::clicked, dialog, [onOk = std::move(onOk)] { onOk(); });
    QObject::connect(buttons, &QDialogButtonBox::rejected, dialog, &QDialog::reject);
    return {ok, cancel};
}
