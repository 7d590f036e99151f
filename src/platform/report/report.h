#pragma once

// A small banded report engine. A report walks a main list (and, under each
// of its rows, any number of sub-lists), lays out its bands in millimetres,
// breaks pages and records every page in a page store as a list of drawing
// items in millimetres. The layout is complete before anything is painted:
// the same pages are then painted on screen at any zoom, on a printer or
// into a PDF file.
//
//   Report r;                          // A4 portrait, margins 15/10/10/10
//   r.list = &rows;                    // the main list (a report::List)
//   r.title.height = 33.9;             // printed once, on page 1
//   r.title.addLabel(8.5, 3.2, "...", report::font("Times New Roman", 14, true));
//   r.detail.height = 14;              // once per row of the main list
//   r.detail.addField(28.3, 1.3, &rows, "POWOD", font);
//   SubDetail *s = r.addSubDetail(&other);  // after each detail band
//   r.pageFooter.addSystem(...PageNumber...);
//   PageStore store;  r.generate(store);
//   writePdf(store, "out.pdf");
//
// A page records only what shows: the part of a text that a later opaque
// shape of its band hides, or that lies beyond the paper, is cut off (so a
// PDF's text holds what the page shows), and painting is clipped to the
// paper. The store keeps a working set of pages in memory and the rest of a
// long report in a temporary file of this process.

#include <QColor>
#include <QFont>
#include <QFontMetricsF>
#include <QObject>
#include <QString>
#include <QStringList>

#include <functional>
#include <list>
#include <memory>
#include <vector>

class QPainter;
class QPagedPaintDevice;
class QTextDocument;

namespace report {

// Millimetres in one typographic point.
constexpr double kMmPerPoint = 25.4 / 72.0;

// A report font. "Times New Roman" and "Arial" are drawn with their metric
// twins Liberation Serif and Liberation Sans, so positions stay as laid out.
QFont font(const QString &family, double points, bool bold = false, bool italic = false);
// The width of a text in the font, in millimetres.
double textWidth(const QFont &font, const QString &text);

// ---------------------------------------------------------------- lists

// A list of rows the report walks. Bound elements read the current row.
class List {
public:
    virtual ~List() = default;
    virtual int count() const = 0;
    // The current row, -1 when there is none (an empty list).
    virtual int current() const = 0;
    virtual void moveTo(int row) = 0;
    // Index of a field, -1 when there is none (letter case ignored).
    virtual int column(const QString &field) const = 0;
    // Values of the current row; empty (NULL) when there is no current row.
    virtual QString text(int column) const = 0;
    virtual QByteArray bytes(int column) const { return text(column).toUtf8(); }
};

// A list held in memory: field names and rows of texts.
class Table : public List {
public:
    Table(QStringList fields, QList<QStringList> rows = {});
    int count() const override { return int(rows_.size()); }
    int current() const override { return current_; }
    void moveTo(int row) override;
    int column(const QString &field) const override;
    QString text(int column) const override;
    void append(const QStringList &row);

private:
    QStringList fields_;
    QList<QStringList> rows_;
    int current_ = -1;
};

// ---------------------------------------------------------------- elements

enum class Align { Left, Center, Right };

// What a system field shows.
enum class System {
    DateTime,   // the current date and time, "2006-11-27 14:05:33"
    RowCount,   // the number of rows of the main list
    PageNumber, // the number of the page being printed
};

class Band;
class Layouter;

// Something placed on a band; positions in millimetres from the band's top
// left corner. A hidden element is not printed and takes no room.
class Element {
public:
    virtual ~Element() = default;
    QString name;
    double left = 0;
    double top = 0;
    double width = 0;
    double height = 0;
    bool visible = true;

protected:
    friend class Layouter;
    // The height below the element's top it needs in the band's current row
    // (elements that grow return more than `height`).
    virtual double neededHeight(Layouter &) { return height; }
    // Records the element in the page, the band's top left corner at
    // (x, y) on the page; only the part between the band slice's `from`
    // and `to` (millimetres from the band's top) is drawn by elements that
    // can be split over pages.
    virtual void place(Layouter &out, double x, double y, double from, double to) = 0;
};

// A text: a fixed label, a field of a list or a system field. The text is
// aligned in the box [left, left + width]. On one line it is never wrapped
// and a left-aligned text may run beyond its box. With `wrap` it is broken
// between words (a word wider than the box between letters) onto as many
// lines as it needs, each aligned in the box, one line height of the font
// below the other; the band grows by the lines added.
class Text : public Element {
public:
    QString text;         // the label's text, or what precedes a system field's value
    List *list = nullptr; // set: the text is this field of the list's current row
    QString field;
    bool isSystem = false;
    System system = System::PageNumber;
    QFont font;
    QColor color = Qt::black;
    Align align = Align::Left;
    bool wrap = false;

    // The text this element prints now.
    QString content(Layouter &out) const;
    // The lines it prints now: the text, or with `wrap` its lines.
    QStringList lines(Layouter &out);

protected:
    double neededHeight(Layouter &out) override;
    void place(Layouter &out, double x, double y, double from, double to) override;

private:
    friend class Layouter;
    int fontIndex(Layouter &out);
    mutable int column_ = -2; // resolved field index (-2: not yet)
    int fontIndex_ = -1;
    QString wrapped_; // the text last broken into lines_
    QStringList lines_;
};

// A rectangle with an outline and a fill, or a line (a rectangle of no
// width or no height). A transparent colour draws nothing. With `stretch`
// it grows downward by as much as its band grows.
class Shape : public Element {
public:
    QColor outline = Qt::black;
    QColor fill = Qt::white;
    double penWidth = 0.25; // millimetres
    bool stretch = false;

protected:
    void place(Layouter &out, double x, double y, double from, double to) override;
};

// Formatted text (RTF, or plain text) from a field or given directly, in a
// box `width` wide. With `grow` the box grows downward to show the whole
// document and the band grows with it (over as many pages as it needs);
// without it, what does not fit in `height` is not printed.
class RichText : public Element {
public:
    List *list = nullptr; // set: the document is this field of the current row
    QString field;
    QByteArray rtf; // otherwise this document
    bool grow = true;
    QFont font; // for text without a font of its own

    ~RichText() override;

protected:
    double neededHeight(Layouter &out) override;
    void place(Layouter &out, double x, double y, double from, double to) override;

private:
    friend class Layouter;
    std::shared_ptr<QTextDocument> document(Layouter &out);
    std::shared_ptr<QTextDocument> doc_; // laid out for the current row
    int row_ = -2;
    int column_ = -2;
    double docHeight_ = 0;
};

// ---------------------------------------------------------------- bands

class Band {
public:
    QString name;
    double height = 0;
    bool enabled = true; // a disabled band is not printed at all
    // Frame lines along the band's edges.
    bool frameTop = false, frameBottom = false, frameLeft = false, frameRight = false;
    double frameWidth = 0.25;

    // Run just before and just after the band is printed (once per row).
    std::function<void(Band &)> beforePrint;
    std::function<void(Band &)> afterPrint;

    Text *addLabel(double left, double top, const QString &text, const QFont &font, Align align = Align::Left,
                   double width = 0);
    Text *addField(double left, double top, List *list, const QString &field, const QFont &font,
                   Align align = Align::Left, double width = 0);
    Text *addSystem(double left, double top, System system, const QFont &font, Align align = Align::Left,
                    double width = 0);
    Shape *addRect(double left, double top, double width, double height, const QColor &outline = Qt::black,
                   const QColor &fill = Qt::white);
    Shape *addLine(double left, double top, double width, double height, const QColor &colour = Qt::black);
    RichText *addRichText(double left, double top, double width, double height, List *list, const QString &field,
                          bool grow);
    template <class T>
    T *add(std::unique_ptr<T> element)
    {
        T *e = element.get();
        elements.push_back(std::move(element));
        return e;
    }
    // The element with this name, null when there is none.
    Element *find(const QString &name) const;

    // In drawing order: later elements are drawn over earlier ones.
    std::vector<std::unique_ptr<Element>> elements;
};

// A list printed under each row of the main list: its header band once,
// then its detail band once per row (or once, blank, when the list is empty
// and printIfEmpty is set). Without a list the detail band prints once.
class SubDetail {
public:
    List *list = nullptr;
    Band header;
    Band detail;
    bool printIfEmpty = true;
};

// ---------------------------------------------------------------- pages

// One drawing item of a page, in millimetres from the paper's top left.
struct Item {
    enum Kind : quint8 { Text, Rect, Rich };
    Kind kind = Text;
    quint8 font = 0; // Text: index in the store's font table
    QRgb color = 0;  // Text: text colour; Rect: outline
    QRgb fill = 0;   // Rect: fill
    float x = 0, y = 0, w = 0, h = 0;
    float pen = 0;     // Rect: outline width
    float offset = 0;  // Rich: where in the document the slice starts
    qint32 text = 0;   // Text: start in the page's text pool; Rich: document index
    qint32 length = 0; // Text: length of the text
};

// Where a band was placed on a page (millimetres from the paper's top).
struct PlacedBand {
    QString name;
    double top = 0;
    double height = 0;
    int row = -1; // the main list's row, -1 outside the detail bands
};

// One page: a resolution-independent picture of it.
class Page {
public:
    int number = 0;
    std::vector<PlacedBand> bands;
    std::vector<Item> items;
    QString texts; // every text of the page, one after another
    std::vector<std::shared_ptr<QTextDocument>> documents;

    QString textOf(const Item &item) const { return texts.mid(item.text, item.length); }
    // The texts of the page in drawing order.
    QStringList allTexts() const;
    // About the memory the page takes, in bytes (its documents not counted).
    qint64 bytes() const;
};

class PageFile;

// The generated pages of a report, and the fonts they use. The pages most
// recently added or read stay in memory up to the working set; the others
// are written to a temporary file (PageFile) and read back when asked for.
// A page that holds documents stays in memory. Clearing the store, or
// destroying it, removes the file.
class PageStore : public QObject {
    Q_OBJECT
public:
    explicit PageStore(QObject *parent = nullptr);
    ~PageStore() override;

    double paperWidth = 210; // millimetres
    double paperHeight = 297;
    QString title;

    int count() const { return int(slots_.size()); }
    // A page (0-based); it stays valid while the pointer is held, also when
    // the store moves it out of memory or is cleared.
    std::shared_ptr<const Page> page(int index) const;
    bool complete() const { return complete_; }
    void clear();

    // The memory the pages kept in memory may take (bytes, as Page::bytes
    // counts them). 32 MiB unless set: a report of a few hundred pages
    // stays in memory whole.
    void setWorkingSet(qint64 bytes);
    qint64 workingSet() const { return workingSet_; }
    qint64 residentBytes() const { return residentBytes_; }
    // The folder of the temporary file (the system's folder of temporary
    // files unless set); the temporary file's path, empty while no page has
    // gone to it.
    void setFileFolder(const QString &folder) { folder_ = folder; }
    QString fileName() const;

    // The font table the items refer to.
    int fontIndex(const QFont &font);
    const QFont &fontAt(int index) const { return fonts_[size_t(index)].font; }
    double ascent(int index) const { return fonts_[size_t(index)].ascent; }
    double lineHeight(int index) const { return fonts_[size_t(index)].height; }
    double width(int index, const QString &text) const;

    // Paints a page with the paper's top left corner at `origin` (device
    // pixels), `scale` device pixels per millimetre, on a device of the
    // given logical resolution (dots per inch). Nothing is painted outside
    // the paper.
    void paint(QPainter &painter, int index, QPointF origin, double scale, double dpi) const;

signals:
    void pageAdded(int count);
    void finished();

private:
    friend class Layouter;
    friend class Report;
    struct FontEntry {
        QFont font;
        double ascent = 0;
        double height = 0;
        std::unique_ptr<QFontMetricsF> metrics;
        // The advance of each character measured so far (NaN: not yet; -1:
        // a character that is measured only within its text).
        mutable std::vector<float> advances;
    };
    struct Slot {
        std::shared_ptr<const Page> page; // null while the page is only in the file
        qint64 offset = -1;               // where it lies in the file, -1: not written
        qint32 size = 0;
        qint64 bytes = 0;
        bool pinned = false;          // holds documents: stays in memory
        std::list<int>::iterator use; // its place in uses_ while in memory
    };
    void addPage(std::unique_ptr<Page> page);
    void finish();
    void keep(int index, std::shared_ptr<const Page> page) const;
    void trim(int spare) const;
    mutable std::vector<Slot> slots_;
    mutable std::list<int> uses_; // pages in memory, the least recently used first
    mutable qint64 residentBytes_ = 0;
    qint64 workingSet_ = qint64(32) << 20;
    QString folder_;
    mutable std::unique_ptr<PageFile> file_;
    std::vector<FontEntry> fonts_;
    bool complete_ = false;
};

// Writes every page to a PDF file with the fonts embedded; false when the
// file cannot be written.
bool writePdf(const PageStore &store, const QString &path);
// Paints pages from..to (1-based, inclusive) on a printer or another paged
// device set to the store's paper, `copies` times when the device does not
// make the copies itself.
void printPages(const PageStore &store, QPagedPaintDevice &device, int from, int to, int copies = 1,
                const std::function<bool(int done, int total)> &progress = {});

// ---------------------------------------------------------------- the report

class Report : public QObject {
    Q_OBJECT
public:
    explicit Report(QObject *parent = nullptr);
    ~Report() override;

    QString title; // the name of the print job
    double paperWidth = 210, paperHeight = 297;
    double marginTop = 15, marginBottom = 10, marginLeft = 10, marginRight = 10;
    QFont defaultFont = font(QStringLiteral("Arial"), 10);

    List *list = nullptr; // the main list; without it the detail band prints once
    Band titleBand;       // once, at the top of the first page
    // Column headings: under the title band on the first page and at the
    // top of every later page.
    Band columnHeader;
    Band detail;                                        // once per row of the main list
    Band pageFooter;                                    // at the bottom of every page
    std::vector<std::unique_ptr<SubDetail>> subDetails; // after each detail band, in order
    SubDetail *addSubDetail(List *list);

    // Run before every generation (the preview and each print).
    std::function<void()> beforeGenerate;

    double bandWidth() const { return paperWidth - marginLeft - marginRight; }

    // Lays out every page into the store (emptied first). With `yield` the
    // user interface is kept running between pages (the first page is shown
    // at once); cancel() then stops the generation. Returns false when it
    // was cancelled.
    bool generate(PageStore &store, bool yield = false);
    void cancel() { cancelled_ = true; }
    bool cancelled() const { return cancelled_; }
    bool generating() const { return generating_; }

    // Raises previewRequested (the preview window opens on the store), then
    // generates the pages into the store while the user interface runs.
    void preview(PageStore &store);

signals:
    void previewRequested();
    void pageAvailable(int pages);
    void progress(int percent);

private:
    bool cancelled_ = false;
    bool generating_ = false;
};

} // namespace report
