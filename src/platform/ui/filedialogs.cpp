/*
 * Asks for a file name to open or save, either through a real QFileDialog or from a queue of
 * prepared answers that tests fill. Both entry points go through run. run records the settings for
 * lastFileDialog and resets the error code before answering, so fileDialogError describes only the
 * latest dialog. writeChosenFile wraps fs::writeFile and turns its fs::Error into a message box.
 */
#include "filedialogs.h"

#include "messages.h"
#include "platform/fs/files.h"

#include <QDir>
#include <QFileDialog>

#include <deque>

namespace ui {

namespace {

// A queued answer: a file name or none, together with the code fileDialogError reports after it.
// The code is 0 for a choice or a cancel.
struct Answer {
    std::optional<QString> fileName;
    unsigned error = 0;
};

std::deque<Answer> &answers()
{
    static std::deque<Answer> a;
    return a;
}

unsigned lastError = 0;

FileDialog &last()
{
    static FileDialog d;
    return d;
}

std::optional<QString> run(const FileDialog &d, QFileDialog::AcceptMode mode)
{
    last() = d;
    lastError = 0;
    if (!answers().empty()) {
        // Answers are used first in, first out, and each dialog consumes one.
        Answer a = answers().front();
        answers().pop_front();
        lastError = a.error;
        return a.fileName;
    }
    // Qt's dialogs end only with a file or a cancel.
    QFileDialog dlg(d.parent, d.caption, d.directory, d.filter);
    dlg.setAcceptMode(mode);
    // Opening accepts only an existing file. Saving accepts any name, including a new one.
    dlg.setFileMode(mode == QFileDialog::AcceptOpen ? QFileDialog::ExistingFile : QFileDialog::AnyFile);
    if (!d.defaultSuffix.isEmpty())
        dlg.setDefaultSuffix(d.defaultSuffix);
    // Closing without accepting, or accepting with nothing selected, counts as a cancel with error
    // 0.
    if (dlg.exec() != QDialog::Accepted || dlg.selectedFiles().isEmpty())
        return std::nullopt;
    return dlg.selectedFiles().first();
}

} // namespace

std::optional<QString> openFileName(const FileDialog &d)
{
    return run(d, QFileDialog::AcceptOpen);
}

std::optional<QString> saveFileName(const FileDialog &d)
{
    return run(d, QFileDialog::AcceptSave);
}

unsigned fileDialogError()
{
    return lastError;
}

QString fileDialogErrorName(unsigned code)
{
    switch (code) {
    case 2: return QStringLiteral("CDERR_INITIALIZATION");
    case 3: return QStringLiteral("CDERR_NOTEMPLATE");
    case 4: return QStringLiteral("CDERR_NOHINSTANCE");
    case 5: return QStringLiteral("CDERR_LOADSTRFAILURE");
    case 6: return QStringLiteral("CDERR_FINDRESFAILURE");
    case 7: return QStringLiteral("CDERR_LOADRESFAILURE");
    case 8: return QStringLiteral("CDERR_LOCKRESFAILURE");
    case 9: return QStringLiteral("CDERR_MEMALLOCFAILURE");
    case 10: return QStringLiteral("CDERR_MEMLOCKFAILURE");
    case 11: return QStringLiteral("CDERR_NOHOOK");
    case 12: return QStringLiteral("CDERR_REGISTERMSGFAIL");
    case 12289: return QStringLiteral("FNERR_SUBCLASSFAILURE");
    case 12290: return QStringLiteral("FNERR_INVALIDFILENAME");
    case 12291: return QStringLiteral("FNERR_BUFFERTOOSMALL");
    case 65535: return QStringLiteral("CDERR_DIALOGFAILURE");
    // Codes outside the table, 0 and 1 among them, give an empty text.
    default: return {};
    }
}

void queueFileAnswer(std::optional<QString> answer)
{
    answers().push_back({std::move(answer), 0});
}

void queueFileFailure(unsigned code)
{
    answers().push_back({std::nullopt, code});
}

void clearFileAnswers()
{
    answers().clear();
}

int pendingFileAnswers()
{
    return int(answers().size());
}

const FileDialog &lastFileDialog()
{
    return last();
}

namespace {

// Runs a write of fs::writeFile; its failure is shown with the path and the
// reason.
bool placeChosenFile(const QString &path, QWidget *parent, const std::function<void()> &place)
{
    // Only fs::Error is caught; any other exception passes on to the caller.
    try {
        place();
        return true;
    } catch (const fs::Error &e) {
        // The path, with native separators, goes in the informative text, and the failure's
        // message goes behind the details button.
        showMessage({QStringLiteral("Nie udało się zapisać pliku"), QStringLiteral("Błąd"), Icon::Error, Ok, parent,
                     QDir::toNativeSeparators(path), e.message()});
        return false;
    }
}

} // namespace

bool writeChosenFile(const QString &path, const QByteArray &bytes, QWidget *parent)
{
    // The lambda captures by reference and runs before placeChosenFile returns.
    return placeChosenFile(path, parent, [&] { fs::writeFile(path, bytes); });
}

bool writeChosenFile(const QString &path, const std::function<void(const QString &temporary)> &write, QWidget *parent)
{
    return placeChosenFile(path, parent, [&] { fs::writeFile(path, write); });
}

} // namespace ui
