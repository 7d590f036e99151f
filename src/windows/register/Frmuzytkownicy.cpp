/*
 * Manages the people of the register through one administration connection. TPotwierdzenieHasla
 * asks for the administrator's password again and opens a store::Administration connection. Show
 * hands that connection to TUzytkownicy, which owns it and wraps it in the OfficePeople object
 * used for every list read and every change. The window fills a read-only table from
 * management_.List() and keeps people_ index-aligned with the table rows. Role, password and
 * active-state changes go through change(), which reports refusals and server errors and reloads
 * with the same person current, while TNowyUzytkownik adds a person and reports the login back for
 * selection.
 */
#include "Frmuzytkownicy.h"

#include "widgets/Dialogparts.h"
#include "platform/sql/sql.h"
#include "platform/ui/cursor.h"
#include "platform/ui/messages.h"
#include "widgets/Changehistorywindow.h"
#include "widgets/Modal.h"

#include <QComboBox>
#include <QDialogButtonBox>
#include <QFormLayout>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTableWidget>
#include <QVBoxLayout>

namespace {

// The three roles as the role boxes offer them, from the least rights.
void fillRoles(QComboBox *box)
{
    // Each item's data is the Rights value as an int: currentChanged finds a person's rights with
    // findData, and UstawRoleClick and the new-person window cast currentData back to
    // store::Rights.
    for (store::Rights r : {store::Rights::Read, store::Rights::Work, store::Rights::Admin}) {
        // A throwaway Person is built only to borrow the roleText it gives for these rights.
        store::Person p;
        p.rights = r;
        box->addItem(p.roleText() + QStringLiteral(" (") + store::RoleOfRights(r) + QLatin1Char(')'), int(r));
    }
}

QPushButton *button(QWidget *owner, const QString &caption, const char *name)
{
    auto *b = new QPushButton(caption, owner);
    b->setObjectName(QLatin1String(name));
    // Not auto-default, so none of these buttons becomes the dialog's default and Enter in a field
    // does not press one implicitly.
    b->setAutoDefault(false);
    return b;
}

// A refusal of input or of the server, said in the window's name.
void refuse(QWidget *owner, const QString &text, QWidget *focus)
{
    // After the warning the focus returns to the field at fault; a line edit has its whole text
    // selected so typing replaces it, and a null focus leaves the focus where it was.
    ui::warning(text, owner);
    if (focus) {
        focus->setFocus();
        if (auto *edit = qobject_cast<QLineEdit *>(focus))
            edit->selectAll();
    }
}

void serverRefused(QWidget *owner, const QString &text, const sql::Error &e)
{
    // Error icon and OK only; the server's own message goes along as the further text of the box,
    // beside the window's sentence.
    ui::showMessage({text, QStringLiteral("Błąd"), ui::Icon::Error, ui::Ok, owner, e.message()});
}

} // namespace

// The window of the people.

TUzytkownicy::TUzytkownicy(std::unique_ptr<store::Administration> administration, QWidget *owner)
    : QDialog(owner), connection_(std::move(administration)), management_(*connection_)
{
    setObjectName(QStringLiteral("Uzytkownicy"));
    setWindowTitle(QStringLiteral("Użytkownicy"));
    auto *layout = new QVBoxLayout(this);

    auto *listLabel = new QLabel(QStringLiteral("&Osoby:"), this);
    layout->addWidget(listLabel);
    // Five columns, one for each text Reload writes per row; the last one stretches, so only the
    // first four get fixed widths.
    peopleTable_ = new QTableWidget(0, 5, this);
    peopleTable_->setObjectName(QStringLiteral("peopleTable"));
    peopleTable_->setHorizontalHeaderLabels({QStringLiteral("Login"), QStringLiteral("Imię"),
                                             QStringLiteral("Nazwisko"), QStringLiteral("Rola"),
                                             QStringLiteral("Aktywny")});
    // Read-only, whole rows, one at a time: a row stands for the people_ entry at the same index,
    // which CurrentLogin and currentChanged rely on.
    peopleTable_->setEditTriggers(QAbstractItemView::NoEditTriggers);
    peopleTable_->setSelectionBehavior(QAbstractItemView::SelectRows);
    peopleTable_->setSelectionMode(QAbstractItemView::SingleSelection);
    // Tab leaves the table instead of stepping through cells, so the tab order set below reaches
    // the edit controls.
    peopleTable_->setTabKeyNavigation(false);
    peopleTable_->verticalHeader()->hide();
    peopleTable_->horizontalHeader()->setStretchLastSection(true);
    for (auto [column, width] : {std::pair{0, 150}, {1, 130}, {2, 160}, {3, 90}})
        peopleTable_->setColumnWidth(column, width);
    // The label's mnemonic puts the focus on the table.
    listLabel->setBuddy(peopleTable_);
    layout->addWidget(peopleTable_, 1);

    auto *form = new QFormLayout;
    auto *roleRow = new QHBoxLayout;
    roleBox_ = new QComboBox(this);
    roleBox_->setObjectName(QStringLiteral("roleBox"));
    fillRoles(roleBox_);
    roleButton_ = button(this, QStringLiteral("Ustaw &rolę"), "roleButton");
    roleRow->addWidget(roleBox_, 1);
    roleRow->addWidget(roleButton_);
    // A row whose field is a layout gets its label, with the key that
    // reaches the field, here.
    auto label = [this](const QString &text, QWidget *buddy) {
        auto *l = new QLabel(text, this);
        l->setBuddy(buddy);
        return l;
    };
    form->addRow(label(QStringLiteral("Rol&a:"), roleBox_), roleRow);
    passwordEdit_ = MakePasswordEdit(this, QStringLiteral("passwordEdit"));
    repeatEdit_ = MakePasswordEdit(this, QStringLiteral("repeatEdit"));
    passwordButton_ = button(this, QStringLiteral("Ustaw &hasło"), "passwordButton");
    auto *passwordRow = new QHBoxLayout;
    passwordRow->addWidget(passwordEdit_, 1);
    passwordRow->addWidget(label(QStringLiteral("&powtórz:"), repeatEdit_));
    passwordRow->addWidget(repeatEdit_, 1);
    passwordRow->addWidget(passwordButton_);
    form->addRow(label(QStringLiteral("&Nowe hasło:"), passwordEdit_), passwordRow);
    layout->addLayout(form);

    auto *buttons = new QHBoxLayout;
    addButton_ = button(this, QStringLiteral("&Dodaj..."), "addButton");
    activeButton_ = button(this, QStringLiteral("&Wyłącz"), "activeButton");
    historyButton_ = button(this, QStringLiteral("Historia &zmian..."), "historyButton");
    closeButton_ = button(this, QStringLiteral("Za&mknij"), "closeButton");
    // The close button is added after the stretch, apart from the others at the right edge.
    for (QPushButton *b : {addButton_, activeButton_, historyButton_})
        buttons->addWidget(b);
    buttons->addStretch();
    buttons->addWidget(closeButton_);
    layout->addLayout(buttons);

    connect(addButton_, &QPushButton::clicked, this, [this] { DodajClick(); });
    connect(roleButton_, &QPushButton::clicked, this, [this] { UstawRoleClick(); });
    connect(passwordButton_, &QPushButton::clicked, this, [this] { UstawHasloClick(); });
    connect(activeButton_, &QPushButton::clicked, this, [this] { AktywnyClick(); });
    connect(historyButton_, &QPushButton::clicked, this, [this] { HistoriaClick(); });
    // Closing accepts the dialog; Show does not look at the result.
    connect(closeButton_, &QPushButton::clicked, this, &QDialog::accept);
    // The selection signal drives the enabled states and the role box; Reload blocks it while
    // refilling and calls currentChanged itself once.
    connect(peopleTable_, &QTableWidget::itemSelectionChanged, this, [this] { currentChanged(); });

    // The tab order runs from the table through the role and password rows to the bottom buttons,
    // as the layout reads.
    setTabOrder(peopleTable_, roleBox_);
    setTabOrder(roleBox_, roleButton_);
    setTabOrder(roleButton_, passwordEdit_);
    setTabOrder(passwordEdit_, repeatEdit_);
    setTabOrder(repeatEdit_, passwordButton_);
    setTabOrder(passwordButton_, addButton_);
    setTabOrder(addButton_, activeButton_);
    setTabOrder(activeButton_, historyButton_);
    setTabOrder(historyButton_, closeButton_);
    resize(720, 440);
    // The list is read in the constructor, so it is full when Show runs the dialog; errors from
    // that read are not caught here and leave the constructor.
    Reload();
    peopleTable_->setFocus();
}

TUzytkownicy::~TUzytkownicy()
{
    // The connection is closed by the window that owns it; a server error on close is swallowed so
    // that nothing escapes the destructor.
    try {
        connection_->close();
    } catch (const sql::Error &) {
        // The window goes; nothing is left to report to.
    }
}

void TUzytkownicy::Reload(const QString &current)
{
    // keep is the login to make current again: the current row's by default, otherwise the given
    // one in the server's form, as people_ holds logins.
    const QString keep = current.isEmpty() ? CurrentLogin() : store::ServerUserName(current);
    {
        // The busy cursor covers only the server read, in its own block, so it is gone before the
        // table is rebuilt.
        ui::BusyCursor busy;
        people_ = management_.List();
    }
    // Table signals stay blocked to the end of the method, so setItem and selectRow do not run
    // currentChanged for each row; it is called once at the end.
    const QSignalBlocker block(peopleTable_);
    peopleTable_->setRowCount(int(people_.size()));
    for (int row = 0; row < int(people_.size()); ++row) {
        const store::Person &p = people_[size_t(row)];
        // Logins are shown lower-cased while people_ keeps them as the server gave them; every
        // comparison uses people_, not the cell texts.
        const QStringList texts = {p.login.toLower(), p.firstName, p.lastName, p.roleText(),
                                   p.active ? QStringLiteral("tak") : QStringLiteral("nie")};
        for (int column = 0; column < texts.size(); ++column)
            peopleTable_->setItem(row, column, new QTableWidgetItem(texts[column]));
    }
    // When the kept login is no longer listed, or none was kept, the first row is selected; an
    // empty list selects nothing and currentChanged disables the per-person controls.
    if (!SelectLogin(keep) && !people_.empty())
        peopleTable_->selectRow(0);
    currentChanged();
}

bool TUzytkownicy::SelectLogin(const QString &login)
{
    // Both sides are compared in the server's form and must match exactly; an unlisted login
    // returns false and leaves the selection as it was.
    const QString name = store::ServerUserName(login);
    for (int row = 0; row < int(people_.size()); ++row)
        if (people_[size_t(row)].login == name) {
            peopleTable_->selectRow(row);
            // The current cell is set as well as the selection, because CurrentLogin and
            // currentChanged read currentRow, not the selection.
            peopleTable_->setCurrentCell(row, 0);
            return true;
        }
    return false;
}

QString TUzytkownicy::CurrentLogin() const
{
    const int row = peopleTable_->currentRow();
    // The bounds check covers a current row of -1, which the table reports when there is none.
    return row >= 0 && row < int(people_.size()) ? people_[size_t(row)].login : QString();
}

void TUzytkownicy::currentChanged()
{
    const int row = peopleTable_->currentRow();
    const bool any = row >= 0 && row < int(people_.size());
    // All seven per-person controls follow whether a valid row is current; the add and close
    // buttons are not touched here.
    for (QWidget *w : std::initializer_list<QWidget *>{roleBox_, roleButton_, passwordEdit_, repeatEdit_,
                                                       passwordButton_, activeButton_, historyButton_})
        w->setEnabled(any);
    if (!any)
        return;
    const store::Person &p = people_[size_t(row)];
    // The box shows the person's rights only when they are one of the three offered; any other
    // value leaves the box's previous choice.
    const int role = roleBox_->findData(int(p.rights));
    if (role >= 0)
        roleBox_->setCurrentIndex(role);
    // One button toggles between "Wyłącz" and "Włącz" with the person's state, and AktywnyClick
    // sends the opposite of that state.
    activeButton_->setText(p.active ? QStringLiteral("&Wyłącz") : QStringLiteral("&Włącz"));
    activeButton_->setToolTip(p.active ? QStringLiteral("Konto przestaje działać; praca osoby w programie kończy się.")
                                       : QStringLiteral("Osoba znów może się zalogować."));
}

bool TUzytkownicy::change(const std::function<void()> &what, QWidget *focus)
{
    // The current login is taken before the change so that the reload returns to the same person,
    // even if the change altered the list.
    const QString current = CurrentLogin();
    try {
        // The busy cursor lives only inside the try, so it is restored before any message box
        // shows.
        ui::BusyCursor busy;
        what();
    } catch (const store::PeopleRefusal &r) {
        refuse(this, r.text(), focus);
        return false;
    } catch (const sql::Error &e) {
        // A server error is shown, and then the list is read anew so that it shows what the server
        // now holds.
        serverRefused(this, QStringLiteral("Serwer nie wykonał zmiany."), e);
        Reload(current);
        return false;
    }
    Reload(current);
    return true;
}

void TUzytkownicy::DodajClick()
{
    // The new person's window works over the same management object; only on OK is the list
    // reloaded, with the added login made current.
    TNowyUzytkownik window(management_, this);
    if (ExecModal(window) == QDialog::Accepted)
        Reload(window.AddedLogin());
}

void TUzytkownicy::UstawRoleClick()
{
    const QString login = CurrentLogin();
    // The rights come from the box's item data; a refusal puts the focus back on the role box, and
    // the confirmation names the login lower-cased as the table shows it.
    const auto rights = store::Rights(roleBox_->currentData().toInt());
    if (change([&] { management_.SetRights(login, rights); }, roleBox_))
        ui::information(QStringLiteral("Rola osoby %1: %2.").arg(login.toLower(), store::RoleOfRights(rights)), this);
}

void TUzytkownicy::UstawHasloClick()
{
    const QString login = CurrentLogin();
    const QString password = passwordEdit_->text();
    const QString repeat = repeatEdit_->text();
    // The field to blame is picked before the call: a password shorter than kPasswordMinLength
    // points at the first field, otherwise at the repeat field, where a mismatch would be.
    QWidget *focus = password.size() < store::kPasswordMinLength ? passwordEdit_ : repeatEdit_;
    if (!change([&] { management_.SetPassword(login, password, repeat); }, focus))
        return;
    // The password fields are cleared only after success; after a failure both keep their text for
    // correction.
    passwordEdit_->clear();
    repeatEdit_->clear();
    ui::information(QStringLiteral("Hasło osoby %1 zostało zmienione.").arg(login.toLower()), this);
}

void TUzytkownicy::AktywnyClick()
{
    const int row = peopleTable_->currentRow();
    if (row < 0 || row >= int(people_.size()))
        return;
    // p is a copy, so it stays valid however people_ is refilled while change runs.
    const store::Person p = people_[size_t(row)];
    // Only turning an account off asks for confirmation, with No as the default answer; turning
    // one on goes straight to the server.
    if (p.active &&
        ui::showMessage({QStringLiteral("Wyłączyć konto %1? Osoba nie zaloguje się, a jej bieżąca praca w programie "
                                        "zostanie przerwana.")
                             .arg(p.login.toLower()),
                         QStringLiteral("Potwierdzenie"), ui::Icon::Question, ui::Yes | ui::No, this, QString(),
                         QString(), ui::No}) != ui::Yes)
        return;
    // Sends the opposite of the state shown; a refusal puts the focus on the toggle button.
    change([&] { management_.SetActive(p.login, !p.active); }, activeButton_);
}

void TUzytkownicy::HistoriaClick()
{
    // The register's change history is opened for the current person's login as people_ holds it.
    ChangeHistoryWindow::ShowRegister(this, CurrentLogin());
}

void TUzytkownicy::Show(QWidget *owner, const QString &databaseName, const QString &user)
{
    // The confirmation dialog opens the connection itself and keeps asking after a wrong password;
    // cancelling ends here with nothing opened.
    TPotwierdzenieHasla confirm(databaseName, user, owner);
    if (ExecModal(confirm) != QDialog::Accepted)
        return;
    std::unique_ptr<TUzytkownicy> window;
    {
        ui::BusyCursor busy;
        // TakeConnection moves the connection out of the confirmation dialog, so the new window is
        // its only owner; building the window reads the people under a busy cursor.
        window = std::make_unique<TUzytkownicy>(confirm.TakeConnection(), owner);
    }
    // The window is destroyed when the modal run returns, and its destructor closes the
    // connection.
    ExecModal(*window);
}

// A new person.

TNowyUzytkownik::TNowyUzytkownik(store::OfficePeople &people, QWidget *owner) : QDialog(owner), people_(people)
{
    setObjectName(QStringLiteral("NowyUzytkownik"));
    setWindowTitle(QStringLiteral("Nowy użytkownik"));
    auto *layout = new QVBoxLayout(this);
    auto *form = new QFormLayout;
    // Each line edit is capped at the store's length limit, so longer input cannot be typed.
    auto edit = [this](const char *name, int length) {
        auto *e = new QLineEdit(this);
        e->setObjectName(QLatin1String(name));
        e->setMaxLength(length);
        return e;
    };
    loginEdit_ = edit("loginEdit", store::kLoginMaxLength);
    loginEdit_->setToolTip(
        QStringLiteral("Litery bez znaków polskich, cyfry, „_” i „.”, najwyżej %1 znaki.").arg(store::kLoginMaxLength));
    firstNameEdit_ = edit("firstNameEdit", store::kNameMaxLength);
    lastNameEdit_ = edit("lastNameEdit", store::kNameMaxLength);
    passwordEdit_ = MakePasswordEdit(this, QStringLiteral("passwordEdit"));
    repeatEdit_ = MakePasswordEdit(this, QStringLiteral("repeatEdit"));
    roleBox_ = new QComboBox(this);
    roleBox_->setObjectName(QStringLiteral("roleBox"));
    fillRoles(roleBox_);
    // Work is preselected; fillRoles always adds it, so findData finds it.
    roleBox_->setCurrentIndex(roleBox_->findData(int(store::Rights::Work)));
    form->addRow(QStringLiteral("&Login:"), loginEdit_);
    form->addRow(QStringLiteral("&Imię:"), firstNameEdit_);
    form->addRow(QStringLiteral("&Nazwisko:"), lastNameEdit_);
    form->addRow(QStringLiteral("&Hasło:"), passwordEdit_);
    form->addRow(QStringLiteral("&Powtórz hasło:"), repeatEdit_);
    form->addRow(QStringLiteral("&Rola:"), roleBox_);
    layout->addLayout(form);
    // OK runs okButtonClick, which accepts only after the person has been added.
    const OkCancelButtons buttons = AddOkCancelButtons(this, layout, [this] { okButtonClick(); });
    okButton_ = buttons.ok;
    cancelButton_ = buttons.cancel;
    setMinimumWidth(400);
    loginEdit_->setFocus();
}

void TNowyUzytkownik::okButtonClick()
{
    // The role is read from the box's item data, as in UstawRoleClick.
    store::NewPerson p{loginEdit_->text(),    firstNameEdit_->text(), lastNameEdit_->text(),
                       passwordEdit_->text(), repeatEdit_->text(),    store::Rights(roleBox_->currentData().toInt())};
    try {
        ui::BusyCursor busy;
        people_.Add(p);
    } catch (const store::PeopleRefusal &r) {
        QLineEdit *focus = passwordEdit_;
        // Focus on refusal goes to the login when LoginRefusal finds fault with it or the message
        // starts with "Użytkownik"; otherwise to the repeat field when the password is long
        // enough; otherwise to the password field.
        if (!store::LoginRefusal(p.login).isEmpty() || r.text().startsWith(QLatin1String("Użytkownik")))
            focus = loginEdit_;
        else if (p.password.size() >= store::kPasswordMinLength)
            focus = repeatEdit_;
        refuse(this, r.text(), focus);
        return;
    } catch (const sql::Error &e) {
        serverRefused(this, QStringLiteral("Serwer nie dodał użytkownika."), e);
        return;
    }
    // The passwords are cleared before accept so they are not left in the widgets; added_ holds
    // the login in the server's form for Reload to select.
    passwordEdit_->clear();
    repeatEdit_->clear();
    added_ = store::ServerUserName(p.login);
    accept();
}

// The administrator's password once more.

TPotwierdzenieHasla::TPotwierdzenieHasla(const QString &databaseName, const QString &user, QWidget *owner)
    : QDialog(owner), databaseName_(databaseName), user_(user)
{
    setObjectName(QStringLiteral("PotwierdzenieHasla"));
    setWindowTitle(QStringLiteral("Użytkownicy"));
    auto *layout = new QVBoxLayout(this);
    // The note names the user trimmed and lower-cased, as the table shows logins.
    auto *note = new QLabel(
        QStringLiteral("Zarządzanie użytkownikami wymaga ponownego podania hasła (%1).").arg(user.trimmed().toLower()),
        this);
    note->setObjectName(QStringLiteral("noteLabel"));
    note->setWordWrap(true);
    layout->addWidget(note);
    auto *form = new QFormLayout;
    passwordEdit_ = MakePasswordEdit(this, QStringLiteral("passwordEdit"));
    form->addRow(QStringLiteral("&Hasło:"), passwordEdit_);
    layout->addLayout(form);
    const OkCancelButtons buttons = AddOkCancelButtons(this, layout, [this] { okButtonClick(); });
    okButton_ = buttons.ok;
    cancelButton_ = buttons.cancel;
    setMinimumWidth(360);
    passwordEdit_->setFocus();
}

void TPotwierdzenieHasla::okButtonClick()
{
    // A fresh connection object is made for each attempt and kept only when opening succeeds, so a
    // failed try leaves connection_ null.
    auto connection = std::make_unique<store::Administration>();
    try {
        ui::BusyCursor busy;
        store::OpenAdministration(*connection, databaseName_, user_, passwordEdit_->text());
    } catch (const store::PeopleRefusal &r) {
        refuse(this, r.text(), passwordEdit_);
        return;
    } catch (const sql::Error &e) {
        // A login the server refuses is reported as a wrong password with the field selected for
        // retyping; any other error is shown with the server's message, and either way the dialog
        // stays open.
        if (e.kind() == sql::ErrorKind::LoginRefused)
            refuse(this, QStringLiteral("Nieprawidłowe hasło."), passwordEdit_);
        else
            serverRefused(this, QStringLiteral("Nie udało się połączyć z bazą jako administrator."), e);
        return;
    }
    // The typed password is cleared before the connection is stored and the dialog accepted.
    passwordEdit_->clear();
    connection_ = std::move(connection);
    accept();
}
