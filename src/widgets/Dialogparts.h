#pragma once

#include <QString>

#include <functional>

class QBoxLayout;
class QDialog;
class QLineEdit;
class QPushButton;
class QWidget;

// Parts the small dialogs of logging in and of people share.

// A line whose text is hidden as it is typed (a password), up to 255
// characters, with the object name `name`.
QLineEdit *MakePasswordEdit(QWidget *owner, const QString &name);

// "OK" (the default button, Enter; it runs `onOk`) and "Anuluj" (it closes
// the dialog) below what `layout` holds, named okButton and cancelButton.
struct OkCancelButtons {
    QPushButton *ok;
    QPushButton *cancel;
};
OkCancelButtons AddOkCancelButtons(QDialog *dialog, QBoxLayout *layout, std::function<void()> onOk);
