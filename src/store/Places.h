#pragma once

#include <QProcessEnvironment>
#include <QString>
#include <QStringList>

// Where the program keeps its files: the register, and the settings file of
// office mode.
//
// A program run from its build folder, or from any folder it was copied to,
// keeps its register in Baza/WokandorDB.gdb beside the executable. The
// installed program (the executable in <prefix>/bin with the schema in
// <prefix>/share/wokandor/, as the package lays them out) keeps it in the
// user's data folder instead, $XDG_DATA_HOME/Wokandor/Baza (by default
// ~/.local/share/Wokandor/Baza), for every user including the superuser, who
// could write beside the executable but must not.
namespace store {

// The register's file, and the schema it is created from at the first start
// when there is no such file (the installed program's only; empty otherwise:
// a missing register is then an error).
struct RegisterPlace {
    QString path;
    QString schema;
};

// The schema script of an installation whose executables lie in
// `programFolder`; empty when the program is not installed.
QString InstalledSchema(const QString &programFolder);

// The program's own folder in the user's data folder and in the user's
// configuration folder: $XDG_DATA_HOME/Wokandor and $XDG_CONFIG_HOME/Wokandor,
// or ~/.local/share/Wokandor and ~/.config/Wokandor where those are unset,
// empty or not absolute paths. The folders need not exist.
QString UserDataFolder(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
QString UserConfigFolder(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// The register of the program whose executable lies in `programFolder`.
RegisterPlace ProgramRegister(const QString &programFolder,
                              const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// The file `path` as it is (a test's own database), or the program's
// register (of the running executable) when `path` is empty.
RegisterPlace ChosenRegister(const QString &path);

// The handbook's first page: doc/handbook/index.html beside the executable of
// a build, <prefix>/share/doc/wokandor/handbook/index.html for the installed
// program. The file need not exist.
QString HandbookPage(const QString &programFolder);

// The places Wokandor.ini is looked for, in order: beside the executable,
// then in the user's configuration folder.
QStringList SettingsFiles(const QString &programFolder,
                          const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
// The first of them that exists; empty when there is none.
QString FindSettingsFile(const QString &programFolder,
                         const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());
// The settings file the running program uses: the first that exists beside
// its executable or in the user's configuration folder; empty when there is
// none (the register on this machine, without a server).
QString ProgramSettingsFile(const QProcessEnvironment &env = QProcessEnvironment::systemEnvironment());

// Creates an empty register at `path` from the schema script `schema`: the
// folders that are missing first (with access for the user alone), then the
// file. Never replaces an existing file. Throws sql::Error when the schema
// cannot be read or the file cannot be made (nothing is left behind then).
// The one way the program and the database tool make a register.
void CreateEmptyRegister(const QString &path, const QString &schema);

} // namespace store
