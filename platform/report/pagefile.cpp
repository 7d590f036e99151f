/*
 * Keeps a report's pages out of memory in one temporary file, created in the given folder on the
 * first write and named with the prefix, this process's id and random letters. Each write encodes
 * a page, compresses it, appends it at end_ and returns its offset and byte count as a Place. read
 * seeks to a Place and decodes the page back. After the first failed open or write, failed_ stays
 * set and every later write returns a default Place. removeStalePageFiles deletes page files left
 * by processes that no longer run.
 */
#include "pagefile.h"

#include "report.h"

#include <QCoreApplication>
#include <QDir>
#include <QFileInfo>
#include <QRegularExpression>
#include <QTemporaryFile>

#include <cerrno>
#include <cstring>
#include <limits>
#include <type_traits>

#include <signal.h>
#include <unistd.h>

namespace report {

namespace {

// removeStalePageFiles matches this prefix followed by a process id, so both must change together.
const QString kPrefix = QStringLiteral("wokandor-pages-");

// A page as bytes: number, bands, drawing items and the text pool, in this
// process's own representation (the file never outlives the process), then
// compressed: the items of a page repeat the same boxes row after row.
static_assert(std::is_trivially_copyable_v<Item>);

template <class T>
void put(QByteArray &out, const T &value)
{
    // Copies the value's raw bytes in this machine's layout and byte order, so only this process
    // can read them back.
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void putText(QByteArray &out, const QString &text)
{
    put(out, qint32(text.size()));
    // The length in UTF-16 units comes first, then two bytes per unit, which getText reads back.
    out.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
}

class Reader {
public:
    explicit Reader(const QByteArray &bytes) : bytes_(bytes) {}
    template <class T>
    bool get(T &value)
    {
        // Every read checks the bytes left first, so truncated or corrupt data makes decode return
        // null instead of reading past the end.
        if (at_ + qsizetype(sizeof value) > bytes_.size())
            return false;
        std::memcpy(&value, bytes_.constData() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool getText(QString &text)
    {
        qint32 n = 0;
        // A negative count is refused; n * 2 matches the two bytes per QChar that putText wrote.
        if (!get(n) || n < 0 || at_ + qsizetype(n) * 2 > bytes_.size())
            return false;
        text = QString(reinterpret_cast<const QChar *>(bytes_.constData() + at_), n);
        at_ += qsizetype(n) * 2;
        return true;
    }
    bool getItems(std::vector<Item> &items)
    {
        qint32 n = 0;
        if (!get(n) || n < 0 || at_ + qsizetype(n) * qsizetype(sizeof(Item)) > bytes_.size())
            return false;
        // The vector is sized before the memcpy so that the copy fills existing elements.
        items.resize(size_t(n));
        if (n > 0)
            std::memcpy(items.data(), bytes_.constData() + at_, size_t(n) * sizeof(Item));
        at_ += qsizetype(n) * qsizetype(sizeof(Item));
        return true;
    }

private:
    // Only a reference is held: the array must outlive the Reader, as decode's local `bytes` does.
    const QByteArray &bytes_;
    qsizetype at_ = 0;
};

QByteArray encode(const Page &page)
{
    QByteArray out;
    out.reserve(qsizetype(64 + page.bands.size() * 40 + page.items.size() * sizeof(Item)) + page.texts.size() * 2);
    put(out, qint32(page.number));
    put(out, qint32(page.bands.size()));
    for (const PlacedBand &b : page.bands) {
        putText(out, b.name);
        put(out, b.top);
        put(out, b.height);
        put(out, qint32(b.row));
    }
    put(out, qint32(page.items.size()));
    if (!page.items.empty())
        out.append(reinterpret_cast<const char *>(page.items.data()), qsizetype(page.items.size() * sizeof(Item)));
    putText(out, page.texts);
    return qCompress(out, 1);
}

std::unique_ptr<Page> decode(const QByteArray &stored)
{
    // Data that does not uncompress yields an empty array, so the first get fails and decode
    // returns null.
    const QByteArray bytes = qUncompress(stored);
    Reader in(bytes);
    auto page = std::make_unique<Page>();
    qint32 number = 0, bands = 0;
    if (!in.get(number) || !in.get(bands) || bands < 0)
        return nullptr;
    page->number = number;
    page->bands.resize(size_t(bands));
    for (PlacedBand &b : page->bands) {
        qint32 row = 0;
        if (!in.getText(b.name) || !in.get(b.top) || !in.get(b.height) || !in.get(row))
            return nullptr;
        b.row = row;
    }
    if (!in.getItems(page->items) || !in.getText(page->texts))
        return nullptr;
    return page;
}

// Whether a process with this id runs (also one of another user).
bool processRuns(qint64 pid)
{
    // Zero and negative ids are refused because kill treats them as process groups; ids too large
    // for pid_t cannot be passed at all.
    if (pid <= 0 || pid > std::numeric_limits<pid_t>::max())
        return false;
    // Signal 0 sends nothing and only checks that the process exists; EPERM means it exists under
    // another user.
    return ::kill(pid_t(pid), 0) == 0 || errno == EPERM;
}

} // namespace

PageFile::PageFile(const QString &folder) : folder_(folder) {}

PageFile::~PageFile() = default;

PageFile::Place PageFile::write(const Page &page)
{
    if (failed_)
        return {};
    if (!file_) {
        file_ = std::make_unique<QTemporaryFile>(
            QDir(folder_).filePath(kPrefix + QString::number(QCoreApplication::applicationPid()) +
                                   QStringLiteral("-XXXXXX")));
        if (!file_->open()) {
            failed_ = true;
            file_.reset();
            return {};
        }
    }
    const QByteArray bytes = encode(page);
    // Seeking to end_ is needed because read moves the shared file position.
    if (!file_->seek(end_) || file_->write(bytes) != bytes.size()) {
        // A full disk: this page and the later ones stay in memory.
        failed_ = true;
        return {};
    }
    Place place{end_, qint32(bytes.size())};
    end_ += bytes.size();
    return place;
}

std::unique_ptr<Page> PageFile::read(Place place) const
{
    if (!file_ || place.offset < 0 || !file_->seek(place.offset))
        return nullptr;
    const QByteArray bytes = file_->read(place.size);
    if (bytes.size() != place.size)
        return nullptr;
    return decode(bytes);
}

QString PageFile::fileName() const
{
    return file_ ? file_->fileName() : QString();
}

int removeStalePageFiles(const QString &folder)
{
    // Only names of exactly this shape are removed; other files with the prefix are left alone.
    static const QRegularExpression name(QStringLiteral("^wokandor-pages-(\\d+)-[A-Za-z0-9]+$"));
    const qint64 self = QCoreApplication::applicationPid();
    int removed = 0;
    const QFileInfoList files =
        QDir(folder).entryInfoList({kPrefix + QLatin1Char('*')}, QDir::Files | QDir::Hidden | QDir::System);
    for (const QFileInfo &file : files) {
        const QRegularExpressionMatch m = name.match(file.fileName());
        if (!m.hasMatch() || file.isSymLink())
            continue;
        const qint64 pid = m.captured(1).toLongLong();
        // Files of this process and of any running process are kept.
        if (pid == self || processRuns(pid))
            continue;
        removed += QFile::remove(file.absoluteFilePath()) ? 1 : 0;
    }
    return removed;
}

} // namespace report
