#pragma once

#include "store/Officepeople.h"

#include <QDialog>
#include <QString>

class QLineEdit;
class QPushButton;

// "Zmień hasło": a person on an office's server changes their own password:
// the present one once, the new one twice (at least 8 characters). The
// server checks the present one and sets the new one; the window says what
// went wrong and keeps what was typed, or closes after "Hasło zostało
// zmienione.".
class TZmianaHasla : public QDialog {
    Q_OBJECT
public:
    // The database and user of the desk's connection.
    TZmianaHasla(const QString &databaseName, const QString &user, QWidget *owner = nullptr);

    static constexpr int MinimumLength = store::kPasswordMinLength;

    void okButtonClick();

private:
    QString databaseName_;
    QString user_;
    QLineEdit *oldEdit_;
    QLineEdit *newEdit_;
    QLineEdit *repeatEdit_;
    QPushButton *okButton_;
    QPushButton *cancelButton_;
};
