#pragma once

#include <QByteArray>
#include <QString>

#include <functional>
#include <optional>

class QWidget;

// The open and save file dialogs. Tests queue the next answer instead.
namespace ui {

struct FileDialog {
    QString caption;
    QString directory; // a folder, or a file path: the dialog opens in its folder with it named
    QString filter;    // e.g. "Plik bazy danych (*.gdb)"
    QString defaultSuffix;
    QWidget *parent = nullptr;
    // The system dialogs accept their parameters in an older, smaller form
    // too (76 bytes instead of 88); a caller retries with it when a dialog
    // rejected the newer form (error code 1).
    bool olderStructure = false;
};

// The chosen path, or an empty optional when the dialog ended without one;
// fileDialogError() then tells whether the user cancelled (0) or which
// failure ended it.
std::optional<QString> openFileName(const FileDialog &dialog);
std::optional<QString> saveFileName(const FileDialog &dialog);

// The extended error code of the last dialog: 0 after a choice or a cancel.
unsigned fileDialogError();
// The name of a dialog error code ("CDERR_INITIALIZATION" for 2, ...); an
// empty text for 0, 1 and codes without a name.
QString fileDialogErrorName(unsigned code);

// Writes the whole of a file the user chose (fs::writeFile: beside it, then
// renamed into place). On failure shows "Nie udało się zapisać pliku" with
// the path and the reason, and returns false; nothing partial is left.
bool writeChosenFile(const QString &path, const QByteArray &bytes, QWidget *parent);
// The same for a file that a writer makes itself at the temporary path it
// is given (fs::writeFile); the writer throws fs::Error when it cannot.
bool writeChosenFile(const QString &path, const std::function<void(const QString &temporary)> &write, QWidget *parent);

// The next dialog returns this answer without showing anything
// (std::nullopt means "cancelled"). Answers are used in order.
void queueFileAnswer(std::optional<QString> answer);
// The next dialog ends without a file and with this error code.
void queueFileFailure(unsigned code);
void clearFileAnswers();
int pendingFileAnswers();
// The settings of the last dialog asked for (shown or answered from the queue).
const FileDialog &lastFileDialog();

} // namespace ui
