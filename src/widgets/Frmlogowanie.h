#pragma once

#include <QDialog>
#include <QString>

class QLabel;
class QLineEdit;
class QPushButton;

// The login window of a desk in an office: "Użytkownik" and "Hasło" (hidden),
// OK / Anuluj, over the server's name. The password is taken out once
// (TakePassword), and the field is emptied at that moment. Also asks the
// password of the person already logged in when a command needs it again
// (KeepUser: the name shown and not to be changed).
class TLogowanie : public QDialog {
    Q_OBJECT
public:
    TLogowanie(const QString &serverText, const QString &user, QWidget *parent = nullptr);

    QString User() const;
    QString TakePassword();
    // The name stays as given; `purpose` says over it why the password is asked.
    void KeepUser(const QString &purpose);

private:
    void updateOk();

    QLabel *where_;
    QLineEdit *userEdit_;
    QLineEdit *passwordEdit_;
    QPushButton *okButton_;
    QPushButton *cancelButton_;
};
