#pragma once

#include "store/Officepeople.h"

#include <QDialog>
#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QComboBox;
class QLabel;
class QLineEdit;
class QPushButton;
class QTableWidget;

// "Użytkownicy": the people of an office's register, for its
// administrators: login, first and last name, role and whether active; a
// person added, their role changed, a new password set, made inactive and
// active again; the register's record of changes by person. Works over
// connections of its own (the people's database in the engine's
// administrator role, the register in WOKANDOR_ADMIN), which the
// administrator opens by giving their password once more (Show): each is a
// login of its own, and the desk does not keep the password; nor does the
// window.
class TUzytkownicy : public QDialog {
    Q_OBJECT
public:
    // Over the open connections of the management
    // (store::OpenAdministration), which the window then owns.
    TUzytkownicy(std::unique_ptr<store::Administration> administration, QWidget *owner = nullptr);
    ~TUzytkownicy() override;

    // Asks for the password of `user`, opens the connection and shows the
    // window modally; a wrong password is said and asked again, "Anuluj"
    // gives up.
    static void Show(QWidget *owner, const QString &databaseName, const QString &user);

    // Reads the list anew; the person of this login current (if listed).
    void Reload(const QString &current = QString());
    // The login of the current row, empty without one.
    QString CurrentLogin() const;
    bool SelectLogin(const QString &login);
    const std::vector<store::Person> &People() const { return people_; }

    // The commands of the buttons.
    void DodajClick();      // the new person's window
    void UstawRoleClick();  // the role in the box given to the current person
    void UstawHasloClick(); // the password typed twice set for the current person
    void AktywnyClick();    // current person made inactive, or active again
    void HistoriaClick();   // the register's record of the current person

    store::OfficePeople &Management() { return management_; }

private:
    void currentChanged();
    // Runs a change; a refusal or the server's error is said, and the list
    // read anew either way.
    bool change(const std::function<void()> &what, QWidget *focus = nullptr);

    std::unique_ptr<store::Administration> connection_;
    store::OfficePeople management_;
    std::vector<store::Person> people_;

    QTableWidget *peopleTable_;
    QPushButton *addButton_;
    QComboBox *roleBox_;
    QPushButton *roleButton_;
    QLineEdit *passwordEdit_;
    QLineEdit *repeatEdit_;
    QPushButton *passwordButton_;
    QPushButton *activeButton_;
    QPushButton *historyButton_;
    QPushButton *closeButton_;
};

// "Nowy użytkownik": login, first and last name, the password twice and the
// role. OK adds the person; a refusal is said and the window keeps what was
// typed.
class TNowyUzytkownik : public QDialog {
    Q_OBJECT
public:
    TNowyUzytkownik(store::OfficePeople &people, QWidget *owner = nullptr);
    void okButtonClick();
    QString AddedLogin() const { return added_; }

private:
    store::OfficePeople &people_;
    QString added_;
    QLineEdit *loginEdit_;
    QLineEdit *firstNameEdit_;
    QLineEdit *lastNameEdit_;
    QLineEdit *passwordEdit_;
    QLineEdit *repeatEdit_;
    QComboBox *roleBox_;
    QPushButton *okButton_;
    QPushButton *cancelButton_;
};

// "Potwierdzenie hasła": the administrator's own password, asked before the
// people are managed.
class TPotwierdzenieHasla : public QDialog {
    Q_OBJECT
public:
    TPotwierdzenieHasla(const QString &databaseName, const QString &user, QWidget *owner = nullptr);
    void okButtonClick();
    // The connections made by OK (null before).
    std::unique_ptr<store::Administration> TakeConnection() { return std::move(connection_); }

private:
    QString databaseName_;
    QString user_;
    std::unique_ptr<store::Administration> connection_;
    QLineEdit *passwordEdit_;
    QPushButton *okButton_;
    QPushButton *cancelButton_;
};
