#include "report.h"

#include "pagefile.h"
#include "platform/rtf/rtf.h"
#include "platform/ui/clock.h"
#include "platform/text/formats.h"

#include <QAbstractTextDocumentLayout>
#include <QCoreApplication>
#include <QDir>
#include <QElapsedTimer>
#include <QFontMetricsF>
#include <QImage>
#include <QPageSize>
#include <QPainter>
#include <QPagedPaintDevice>
#include <QPdfWriter>
#include <QScopeGuard>
#include <QTextBlock>
#include <QTextDocument>
#include <QTextLayout>

#include <algorithm>
#include <cmath>
#include <cstring>
#include <limits>
#include <type_traits>

namespace report {

namespace {

// Text is measured and rich text laid out on a device of 100 dots per
// millimetre, so the layout does not depend on any screen or printer.
constexpr double kUnitsPerMm = 100.0;
constexpr double kFar = 1e9;
constexpr double kEpsilon = 1e-6;

const QImage &referenceDevice()
{
    static const QImage device = [] {
        QImage image(1, 1, QImage::Format_RGB32);
        image.setDotsPerMeterX(int(kUnitsPerMm * 1000));
        image.setDotsPerMeterY(int(kUnitsPerMm * 1000));
        return image;
    }();
    return device;
}

QString familyOf(const QString &family)
{
    if (family.compare(QLatin1String("Times New Roman"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Serif");
    if (family.compare(QLatin1String("Arial"), Qt::CaseInsensitive) == 0)
        return QStringLiteral("Liberation Sans");
    return family;
}

// A page as bytes: number, bands, drawing items and the text pool, in this
// process's own representation (the file never outlives the process), then
// compressed: the items of a page repeat the same boxes row after row.
static_assert(std::is_trivially_copyable_v<Item>);

template <class T>
void put(QByteArray &out, const T &value)
{
    out.append(reinterpret_cast<const char *>(&value), sizeof value);
}

void putText(QByteArray &out, const QString &text)
{
    put(out, qint32(text.size()));
    out.append(reinterpret_cast<const char *>(text.constData()), text.size() * qsizetype(sizeof(QChar)));
}

class Reader {
public:
    explicit Reader(const QByteArray &bytes) : bytes_(bytes) { }
    template <class T>
    bool get(T &value)
    {
        if (at_ + qsizetype(sizeof value) > bytes_.size())
            return false;
        std::memcpy(&value, bytes_.constData() + at_, sizeof value);
        at_ += sizeof value;
        return true;
    }
    bool getText(QString &text)
    {
        qint32 n = 0;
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
        items.resize(size_t(n));
        if (n > 0)
            std::memcpy(items.data(), bytes_.constData() + at_, size_t(n) * sizeof(Item));
        at_ += qsizetype(n) * qsizetype(sizeof(Item));
        return true;
    }

private:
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
    if (stored.isEmpty())
        return nullptr;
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

} // namespace

QFont font(const QString &family, double points, bool bold, bool italic)
{
    QFont f(familyOf(family));
    f.setPointSizeF(points);
    f.setBold(bold);
    f.setItalic(italic);
    // Outlines scaled exactly: the same advances at every size and zoom.
    f.setHintingPreference(QFont::PreferNoHinting);
    f.setKerning(false);
    return f;
}

double textWidth(const QFont &f, const QString &text)
{
    return QFontMetricsF(f, &referenceDevice()).horizontalAdvance(text) / kUnitsPerMm;
}

// ---------------------------------------------------------------- Table

Table::Table(QStringList fields, QList<QStringList> rows) : fields_(std::move(fields)), rows_(std::move(rows))
{
    current_ = rows_.isEmpty() ? -1 : 0;
}

void Table::moveTo(int row)
{
    if (row >= 0 && row < count())
        current_ = row;
}

int Table::column(const QString &field) const
{
    for (int i = 0; i < fields_.size(); ++i)
        if (fields_[i].compare(field, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

QString Table::text(int column) const
{
    if (current_ < 0 || current_ >= rows_.size() || column < 0 || column >= rows_[current_].size())
        return {};
    return rows_[current_][column];
}

void Table::append(const QStringList &row)
{
    rows_.append(row);
    if (current_ < 0)
        current_ = 0;
}

// ---------------------------------------------------------------- the layouter

// Places bands on pages while a report is generated.
class Layouter {
public:
    Layouter(Report &report, PageStore &store) : report_(report), store_(store)
    {
        const QDateTime now = ui::now();
        dateTime = text::dateText(now.date()) + QLatin1Char(' ') + text::timeText(now.time());
        rowCount = report.list ? report.list->count() : 1;
        reset(report.titleBand);
        reset(report.columnHeader);
        reset(report.detail);
        reset(report.pageFooter);
        for (auto &s : report.subDetails) {
            reset(s->header);
            reset(s->detail);
        }
    }

    QString dateTime;
    int rowCount = 0;
    int pageNumber = 0;

    PageStore &store() { return store_; }

    // Starts a page; every page after the first starts with the column
    // headings.
    void newPage()
    {
        page_ = std::make_unique<Page>();
        page_->number = ++pageNumber;
        y_ = report_.marginTop;
        empty_ = true;
        if (pageNumber > 1 && !inHeader_) {
            header();
            empty_ = true;
        }
    }

    // The column headings at the current position.
    void header()
    {
        Band &h = report_.columnHeader;
        if (!printable(h))
            return;
        inHeader_ = true;
        const double before = y_;
        const int page = pageNumber;
        band(h, -1);
        if (pageNumber == page)
            headerHeight_ = y_ - before;
        inHeader_ = false;
    }

    // Ends the page with its footer and hands it to the store; a page of a
    // cancelled generation is dropped.
    void finishPage()
    {
        if (report_.cancelled()) {
            page_.reset();
            return;
        }
        Band &footer = report_.pageFooter;
        if (footer.enabled) {
            const double top = report_.paperHeight - report_.marginBottom - footer.height;
            if (footer.beforePrint)
                footer.beforePrint(footer);
            placeSlice(footer, top, -kFar, kFar, footer.height, true, true, -1);
            if (footer.afterPrint)
                footer.afterPrint(footer);
        }
        store_.addPage(std::move(page_));
    }

    // Prints one band at the current position, breaking the page before it
    // when it does not fit, and over several pages when it is taller than
    // a page.
    void band(Band &band, int row)
    {
        if (!printable(band) || !page_)
            return;
        if (band.beforePrint)
            band.beforePrint(band);
        // The band grows by as much as its most growing element.
        double growth = 0;
        for (auto &e : band.elements)
            if (e->visible)
                growth = std::max(growth, e->neededHeight(*this) - e->height);
        const double height = band.height + growth;
        // A band that does not fit goes to the next page, unless it would not
        // fit on a whole page either: then it starts here (once its own
        // height fits) and continues over the following pages, rather than
        // leaving the rest of this page blank.
        const bool tallerThanAPage = height > bottom() - report_.marginTop - headerHeight_ + kEpsilon;
        const bool breakFirst = !tallerThanAPage || y_ + band.height > bottom() + kEpsilon;
        if (y_ + height > bottom() + kEpsilon && !empty_ && breakFirst) {
            finishPage();
            newPage();
        }
        growth_ = growth;
        double from = 0;
        bool first = true;
        for (;;) {
            const double room = bottom() - y_;
            double to = from + room;
            const bool last = from + room >= height - kEpsilon;
            if (last) {
                to = height;
            } else {
                // Break between two lines of any growing text.
                double cut = to;
                for (auto &e : band.elements)
                    if (auto *rich = dynamic_cast<RichText *>(e.get()); rich && rich->visible)
                        cut = std::min(cut, lineBreak(*rich, to));
                if (cut > from + kEpsilon)
                    to = cut;
            }
            placeSlice(band, y_, first ? -kFar : from, last ? kFar : to, to - from, first, last, row);
            y_ += to - from;
            empty_ = false;
            if (last)
                break;
            from = to;
            first = false;
            finishPage();
            newPage();
        }
        if (band.afterPrint)
            band.afterPrint(band);
    }

    void text(double x, double y, double w, double h, int font, QRgb colour, const QString &s)
    {
        Item item;
        item.kind = Item::Text;
        item.font = quint8(font);
        item.color = colour;
        item.x = float(x);
        item.y = float(y);
        item.w = float(w);
        item.h = float(h);
        item.text = qint32(page_->texts.size());
        item.length = qint32(s.size());
        page_->texts += s;
        page_->items.push_back(item);
    }

    void rect(double x, double y, double w, double h, QRgb outline, QRgb fill, double pen)
    {
        Item item;
        item.kind = Item::Rect;
        item.color = outline;
        item.fill = fill;
        item.x = float(x);
        item.y = float(y);
        item.w = float(w);
        item.h = float(h);
        item.pen = float(pen);
        page_->items.push_back(item);
    }

    void rich(double x, double y, double w, double h, double offset, std::shared_ptr<QTextDocument> doc)
    {
        Item item;
        item.kind = Item::Rich;
        item.x = float(x);
        item.y = float(y);
        item.w = float(w);
        item.h = float(h);
        item.offset = float(offset);
        auto &docs = page_->documents;
        if (docs.empty() || docs.back() != doc)
            docs.push_back(std::move(doc));
        item.text = qint32(docs.size() - 1);
        page_->items.push_back(item);
    }

    int fontIndex(const QFont &f) { return store_.fontIndex(f); }
    // How much the band being placed has grown beyond its height.
    double growth() const { return growth_; }

private:
    // A band that is switched off, or was never given content, is not printed.
    static bool printable(const Band &band) { return band.enabled && (band.height > 0 || !band.elements.empty()); }

    double bottom() const
    {
        const Band &footer = report_.pageFooter;
        return report_.paperHeight - report_.marginBottom - (footer.enabled ? footer.height : 0);
    }

    static void reset(Band &band)
    {
        for (auto &e : band.elements) {
            if (auto *t = dynamic_cast<Text *>(e.get())) {
                t->column_ = -2;
                t->fontIndex_ = -1;
                t->wrapped_.clear();
                t->lines_.clear();
            } else if (auto *r = dynamic_cast<RichText *>(e.get())) {
                r->column_ = -2;
                r->row_ = -2;
                r->doc_.reset();
            }
        }
    }

    void placeSlice(Band &band, double top, double from, double to, double height, bool first, bool last, int row)
    {
        const double x = report_.marginLeft;
        const double origin = top - std::max(from, 0.0);
        const size_t start = page_->items.size();
        for (auto &e : band.elements)
            if (e->visible)
                e->place(*this, x, origin, from, to);
        clipTexts(start);
        const double w = report_.bandWidth();
        const QRgb black = QColor(Qt::black).rgba();
        const double pen = band.frameWidth;
        if (band.frameTop && first)
            rect(x, top, w, 0, black, 0, pen);
        if (band.frameBottom && last)
            rect(x, top + height, w, 0, black, 0, pen);
        if (band.frameLeft)
            rect(x, top, 0, height, black, 0, pen);
        if (band.frameRight)
            rect(x + w, top, 0, height, black, 0, pen);
        page_->bands.push_back({band.name, top, height, row});
    }

    // The highest break at or above `to` (band coordinates) that does not
    // cut a line of the element's document.
    double lineBreak(RichText &rich, double to)
    {
        auto doc = rich.document(*this);
        if (!doc || to <= rich.top)
            return to;
        const double limit = (to - rich.top) * kUnitsPerMm;
        QAbstractTextDocumentLayout *layout = doc->documentLayout();
        for (QTextBlock b = doc->begin(); b.isValid(); b = b.next()) {
            const double blockTop = layout->blockBoundingRect(b).top();
            QTextLayout *tl = b.layout();
            for (int i = 0; i < tl->lineCount(); ++i) {
                const QTextLine line = tl->lineAt(i);
                const double lineTop = blockTop + line.y();
                if (lineTop + line.height() > limit + kEpsilon)
                    return rich.top + lineTop / kUnitsPerMm;
            }
        }
        return to;
    }

    // Cuts the texts placed from item `start` on to what shows of them: the
    // part under an opaque shape drawn after the text (in the same band
    // slice) and covering its whole line, and the part beyond the paper's
    // right edge, are left out, so that the page's text (in a PDF, its text
    // layer) is the text one sees. Only characters that show whole stay: a
    // character the edge would cut is left out with the rest (a sliver of
    // it would say nothing, and in a PDF's text it would run into the next
    // cell's first word). A text of which no character shows whole is
    // dropped. A shape that hides the start of a text but not all of it
    // leaves the text as it is.
    void clipTexts(size_t start)
    {
        std::vector<Item> &items = page_->items;
        const double paperRight = report_.paperWidth;
        bool dropped = false;
        for (size_t i = start; i < items.size(); ++i) {
            Item &t = items[i];
            if (t.kind != Item::Text || t.length == 0)
                continue;
            const double right = double(t.x) + t.w;
            double cut = std::min(right, paperRight);
            bool hidden = t.x >= paperRight;
            for (size_t j = i + 1; j < items.size() && !hidden; ++j) {
                const Item &r = items[j];
                if (r.kind != Item::Rect || qAlpha(r.fill) != 255 || r.w <= 0 || r.h <= 0)
                    continue;
                if (r.y > t.y + kCoverTolerance || r.y + r.h < t.y + t.h - kCoverTolerance)
                    continue; // the line's height is not covered
                if (r.x + r.w <= t.x || r.x >= cut)
                    continue; // beside what still shows
                if (r.x <= t.x + kCoverTolerance) {
                    hidden = r.x + r.w >= right - kCoverTolerance;
                    continue;
                }
                cut = r.x;
            }
            if (!hidden && cut < right - kCoverTolerance)
                hidden = !keepShowing(t, cut);
            if (hidden) {
                t.length = -1;
                dropped = true;
            }
        }
        if (dropped)
            items.erase(std::remove_if(items.begin() + qsizetype(start), items.end(),
                                       [](const Item &i) { return i.kind == Item::Text && i.length < 0; }),
                        items.end());
    }

    // Shortens a text to the characters that end at `cut` or before it;
    // false when not even the first one does.
    bool keepShowing(Item &t, double cut)
    {
        const QString s = page_->texts.mid(t.text, t.length);
        const double room = cut - t.x + kCoverTolerance;
        // The characters 0..lo-1 end left of the cut.
        qsizetype lo = 0, hi = s.size();
        while (lo < hi) {
            const qsizetype mid = (lo + hi + 1) / 2;
            if (store_.width(t.font, s.left(mid)) <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        if (lo == 0)
            return false;
        t.length = qint32(lo);
        t.w = float(store_.width(t.font, s.left(lo)));
        return true;
    }

    // Millimetres by which a shape may miss a text's line and still cover it.
    static constexpr double kCoverTolerance = 1e-3;

    Report &report_;
    PageStore &store_;
    std::unique_ptr<Page> page_;
    double y_ = 0;
    bool empty_ = true;
    double growth_ = 0;
    bool inHeader_ = false;
    double headerHeight_ = 0;
};

// ---------------------------------------------------------------- elements

QString Text::content(Layouter &out) const
{
    if (list) {
        if (column_ == -2)
            column_ = list->column(field);
        return column_ >= 0 ? list->text(column_) : QString();
    }
    if (!isSystem)
        return text;
    switch (system) {
    case System::DateTime: return text + out.dateTime;
    case System::RowCount: return text + QString::number(out.rowCount);
    case System::PageNumber: return text + QString::number(out.pageNumber);
    }
    return text;
}

int Text::fontIndex(Layouter &out)
{
    if (fontIndex_ < 0)
        fontIndex_ = out.fontIndex(font);
    return fontIndex_;
}

QStringList Text::lines(Layouter &out)
{
    const QString s = content(out);
    if (!wrap || width <= 0)
        return s.isEmpty() ? QStringList() : QStringList{s};
    if (s == wrapped_ && (!lines_.isEmpty() || s.isEmpty()))
        return lines_;
    wrapped_ = s;
    lines_.clear();
    const PageStore &store = out.store();
    const int f = fontIndex(out);
    auto fits = [&](const QString &t) { return store.width(f, t) <= width + kEpsilon; };
    QString line;
    for (QString word : s.split(QLatin1Char(' '), Qt::SkipEmptyParts)) {
        const QString longer = line.isEmpty() ? word : line + QLatin1Char(' ') + word;
        if (fits(longer)) {
            line = longer;
            continue;
        }
        if (!line.isEmpty())
            lines_ << line;
        // A word wider than the box is broken between letters: as many as
        // fit (at least one) on each line.
        while (!fits(word)) {
            qsizetype lo = 1, hi = word.size() - 1;
            while (lo < hi) {
                const qsizetype mid = (lo + hi + 1) / 2;
                if (fits(word.left(mid)))
                    lo = mid;
                else
                    hi = mid - 1;
            }
            lines_ << word.left(lo);
            word.remove(0, lo);
        }
        line = word;
    }
    if (!line.isEmpty())
        lines_ << line;
    return lines_;
}

double Text::neededHeight(Layouter &out)
{
    if (!wrap)
        return height;
    const qsizetype n = lines(out).size();
    return height + double(std::max<qsizetype>(n - 1, 0)) * out.store().lineHeight(fontIndex(out));
}

void Text::place(Layouter &out, double x, double y, double from, double to)
{
    if (top < from || top >= to)
        return;
    const int f = fontIndex(out);
    const PageStore &store = out.store();
    const double lineHeight = store.lineHeight(f);
    auto placeLine = [&](const QString &s, double at) {
        const double w = store.width(f, s);
        double start = left;
        if (align == Align::Right)
            start = left + width - w;
        else if (align == Align::Center)
            start = left + (width - w) / 2;
        out.text(x + start, at, w, lineHeight, f, color.rgba(), s);
    };
    if (!wrap) {
        const QString s = content(out);
        if (!s.isEmpty())
            placeLine(s, y + top);
        return;
    }
    const QStringList shown = lines(out);
    for (qsizetype i = 0; i < shown.size(); ++i)
        placeLine(shown[i], y + top + double(i) * lineHeight);
}

void Shape::place(Layouter &out, double x, double y, double from, double to)
{
    if (top < from || top >= to)
        return;
    out.rect(x + left, y + top, width, height + (stretch ? out.growth() : 0), outline.rgba(), fill.rgba(), penWidth);
}

RichText::~RichText() = default;

std::shared_ptr<QTextDocument> RichText::document(Layouter &)
{
    if (list && column_ == -2)
        column_ = list->column(field);
    const int row = list ? list->current() : -1;
    if (doc_ && row == row_)
        return doc_;
    row_ = row;
    auto doc = std::make_shared<QTextDocument>();
    doc->documentLayout()->setPaintDevice(const_cast<QImage *>(&referenceDevice()));
    doc->setDocumentMargin(0);
    doc->setDefaultFont(font);
    doc->setTextWidth(width * kUnitsPerMm);
    const QByteArray bytes = list ? (column_ >= 0 && row >= 0 ? list->bytes(column_) : QByteArray()) : rtf;
    rtf::read(bytes, *doc);
    docHeight_ = doc->isEmpty() ? 0 : doc->documentLayout()->documentSize().height() / kUnitsPerMm;
    doc_ = std::move(doc);
    return doc_;
}

double RichText::neededHeight(Layouter &out)
{
    document(out);
    return grow ? std::max(height, docHeight_) : height;
}

void RichText::place(Layouter &out, double x, double y, double from, double to)
{
    auto doc = document(out);
    const double full = grow ? std::max(height, docHeight_) : height;
    const double a = std::max(from - top, 0.0);
    const double b = std::min(to - top, full);
    if (b <= a + kEpsilon || doc->isEmpty())
        return;
    out.rich(x + left, y + top + a, width, b - a, a, doc);
}

// ---------------------------------------------------------------- bands

namespace {
// A new element of the band at the given box.
template <class T>
T *addTo(Band &band, double left, double top, double width, double height)
{
    auto e = std::make_unique<T>();
    e->left = left;
    e->top = top;
    e->width = width;
    e->height = height;
    return band.add(std::move(e));
}
} // namespace

Text *Band::addLabel(double left, double top, const QString &text, const QFont &font, Align align, double width)
{
    Text *t = addTo<Text>(*this, left, top, width, 0);
    t->text = text;
    t->font = font;
    t->align = align;
    return t;
}

Text *Band::addField(double left, double top, List *list, const QString &field, const QFont &font, Align align,
                     double width)
{
    Text *t = addLabel(left, top, QString(), font, align, width);
    t->name = field;
    t->list = list;
    t->field = field;
    return t;
}

Text *Band::addSystem(double left, double top, System system, const QFont &font, Align align, double width)
{
    Text *t = addLabel(left, top, QString(), font, align, width);
    t->isSystem = true;
    t->system = system;
    return t;
}

Shape *Band::addRect(double left, double top, double width, double h, const QColor &outline, const QColor &fill)
{
    Shape *s = addTo<Shape>(*this, left, top, width, h);
    s->outline = outline;
    s->fill = fill;
    return s;
}

Shape *Band::addLine(double left, double top, double width, double h, const QColor &colour)
{
    return addRect(left, top, width, h, colour, Qt::transparent);
}

RichText *Band::addRichText(double left, double top, double width, double h, List *list, const QString &field,
                            bool grow)
{
    RichText *r = addTo<RichText>(*this, left, top, width, h);
    r->name = field;
    r->list = list;
    r->field = field;
    r->grow = grow;
    return r;
}

Element *Band::find(const QString &elementName) const
{
    for (auto &e : elements)
        if (e->name.compare(elementName, Qt::CaseInsensitive) == 0)
            return e.get();
    return nullptr;
}

// ---------------------------------------------------------------- pages

QStringList Page::allTexts() const
{
    QStringList out;
    for (const Item &i : items)
        if (i.kind == Item::Text)
            out << textOf(i);
    return out;
}

qint64 Page::bytes() const
{
    return qint64(sizeof(Page) + bands.capacity() * sizeof(PlacedBand) + items.capacity() * sizeof(Item) +
                  documents.capacity() * sizeof(documents[0])) +
        qint64(texts.capacity()) * 2 + 64;
}

PageStore::PageStore(QObject *parent) : QObject(parent), folder_(QDir::tempPath())
{
}

PageStore::~PageStore() = default;

void PageStore::clear()
{
    slots_.clear();
    uses_.clear();
    residentBytes_ = 0;
    file_.reset();
    complete_ = false;
}

void PageStore::setWorkingSet(qint64 bytes)
{
    workingSet_ = bytes;
    trim(0);
}

QString PageStore::fileName() const
{
    return file_ ? file_->fileName() : QString();
}

std::shared_ptr<const Page> PageStore::page(int index) const
{
    if (index < 0 || index >= count())
        return std::make_shared<const Page>();
    Slot &slot = slots_[size_t(index)];
    if (slot.page) {
        uses_.splice(uses_.end(), uses_, slot.use);
        return slot.page;
    }
    std::shared_ptr<const Page> read = file_ ? decode(file_->read({slot.offset, slot.size})) : nullptr;
    if (!read) {
        // The file could not be read back: the page shows nothing rather
        // than another page's content.
        auto blank = std::make_shared<Page>();
        blank->number = index + 1;
        return blank;
    }
    keep(index, read);
    trim(1);
    return read;
}

int PageStore::fontIndex(const QFont &f)
{
    for (size_t i = 0; i < fonts_.size(); ++i)
        if (fonts_[i].font == f)
            return int(i);
    FontEntry e;
    e.font = f;
    e.metrics = std::make_unique<QFontMetricsF>(f, &referenceDevice());
    e.ascent = e.metrics->ascent() / kUnitsPerMm;
    e.height = e.metrics->height() / kUnitsPerMm;
    fonts_.push_back(std::move(e));
    return int(fonts_.size() - 1);
}

double PageStore::width(int index, const QString &text) const
{
    // The report fonts are drawn without kerning and, for the characters of
    // the register's code page, without ligatures: a text's advance is the
    // sum of its characters' advances, each measured once. A character that
    // shaping may change (a control, a mark, anything beyond that range) has
    // its text measured whole.
    constexpr char16_t kMeasuredAlone = 0x2200;
    const FontEntry &e = fonts_[size_t(index)];
    if (e.advances.empty())
        e.advances.assign(kMeasuredAlone, std::numeric_limits<float>::quiet_NaN());
    double sum = 0;
    for (const QChar c : text) {
        const char16_t u = c.unicode();
        if (u >= kMeasuredAlone)
            return e.metrics->horizontalAdvance(text) / kUnitsPerMm;
        float &advance = e.advances[u];
        if (std::isnan(advance)) {
            switch (c.category()) {
            case QChar::Mark_NonSpacing:
            case QChar::Mark_SpacingCombining:
            case QChar::Mark_Enclosing:
            case QChar::Other_Control:
            case QChar::Other_Format:
            case QChar::Other_Surrogate:
            case QChar::Other_NotAssigned: advance = -1; break;
            default: advance = float(e.metrics->horizontalAdvance(c));
            }
        }
        if (advance < 0)
            return e.metrics->horizontalAdvance(text) / kUnitsPerMm;
        sum += advance;
    }
    return sum / kUnitsPerMm;
}

void PageStore::addPage(std::unique_ptr<Page> page)
{
    page->texts.squeeze();
    page->items.shrink_to_fit();
    page->bands.shrink_to_fit();
    slots_.emplace_back();
    Slot &slot = slots_.back();
    slot.pinned = !page->documents.empty();
    keep(count() - 1, std::shared_ptr<const Page>(std::move(page)));
    trim(1);
    emit pageAdded(count());
}

// Keeps a page in memory as the most recently used.
void PageStore::keep(int index, std::shared_ptr<const Page> page) const
{
    Slot &slot = slots_[size_t(index)];
    slot.bytes = page->bytes();
    slot.page = std::move(page);
    slot.use = uses_.insert(uses_.end(), index);
    residentBytes_ += slot.bytes;
}

// Moves the least recently used pages out of memory until the working set
// holds the rest, sparing the `spare` most recently used and the pinned
// ones. A page goes to the file once; a page the file does not take stays.
void PageStore::trim(int spare) const
{
    if (residentBytes_ <= workingSet_)
        return;
    auto it = uses_.begin();
    qsizetype left = qsizetype(uses_.size()) - spare;
    while (residentBytes_ > workingSet_ && left-- > 0 && it != uses_.end()) {
        Slot &slot = slots_[size_t(*it)];
        if (slot.pinned) {
            ++it;
            continue;
        }
        if (slot.offset < 0) {
            if (!file_)
                file_ = std::make_unique<PageFile>(folder_);
            const PageFile::Place place = file_->write(encode(*slot.page));
            if (place.offset < 0) {
                slot.pinned = true;
                ++it;
                continue;
            }
            slot.offset = place.offset;
            slot.size = place.size;
        }
        residentBytes_ -= slot.bytes;
        slot.page.reset();
        it = uses_.erase(it);
    }
}

void PageStore::finish()
{
    complete_ = true;
    emit finished();
}

void PageStore::paint(QPainter &painter, int index, QPointF origin, double scale, double dpi) const
{
    if (index < 0 || index >= count())
        return;
    const std::shared_ptr<const Page> held = page(index);
    const Page &page = *held;
    painter.save();
    painter.setClipRect(QRectF(origin, QSizeF(paperWidth * scale, paperHeight * scale)), Qt::IntersectClip);
    painter.setRenderHint(QPainter::Antialiasing, true);
    painter.setRenderHint(QPainter::TextAntialiasing, true);
    // A font of P points is P * 25.4 / 72 millimetres, scale pixels each;
    // the device turns points into pixels at its own resolution.
    const double fontFactor = scale * 25.4 / dpi;
    std::vector<QFont> fonts;
    fonts.reserve(fonts_.size());
    for (const FontEntry &e : fonts_) {
        QFont f = e.font;
        f.setPointSizeF(e.font.pointSizeF() * fontFactor);
        fonts.push_back(f);
    }
    int currentFont = -1;
    auto px = [&](double x, double y) { return QPointF(origin.x() + x * scale, origin.y() + y * scale); };
    for (const Item &item : page.items) {
        switch (item.kind) {
        case Item::Rect: {
            const QRectF r(px(item.x, item.y), QSizeF(item.w * scale, item.h * scale));
            if (qAlpha(item.fill) != 0 && item.w > 0 && item.h > 0)
                painter.fillRect(r, QColor::fromRgba(item.fill));
            if (qAlpha(item.color) != 0) {
                QPen pen(QColor::fromRgba(item.color));
                pen.setWidthF(std::max(item.pen * scale, 1.0 * painter.device()->devicePixelRatioF()));
                pen.setCapStyle(Qt::SquareCap);
                pen.setJoinStyle(Qt::MiterJoin);
                painter.setPen(pen);
                painter.setBrush(Qt::NoBrush);
                if (item.w <= 0 || item.h <= 0)
                    painter.drawLine(r.topLeft(), r.bottomRight());
                else
                    painter.drawRect(r);
            }
            break;
        }
        case Item::Text: {
            if (item.font != currentFont) {
                currentFont = item.font;
                painter.setFont(fonts[item.font]);
            }
            painter.setPen(QColor::fromRgba(item.color));
            painter.drawText(px(item.x, item.y + fonts_[item.font].ascent), page.textOf(item));
            break;
        }
        case Item::Rich: {
            QTextDocument *doc = page.documents[size_t(item.text)].get();
            painter.save();
            const QPointF at = px(item.x, item.y);
            painter.setClipRect(QRectF(at, QSizeF(item.w * scale, item.h * scale)), Qt::IntersectClip);
            painter.translate(at);
            const double s = scale / kUnitsPerMm;
            painter.scale(s, s);
            painter.translate(0, -item.offset * kUnitsPerMm);
            QAbstractTextDocumentLayout::PaintContext ctx;
            ctx.palette.setColor(QPalette::Text, Qt::black);
            // Lines that only touch the slice's edges (the lines beside a
            // page break) are left to the neighbouring slice: the layout
            // draws every line that meets its clip, edges included, and a
            // line drawn outside the painter's clip still lands in a PDF's
            // text.
            constexpr double kEdge = 0.5; // 1/200 mm
            ctx.clip = QRectF(0, item.offset * kUnitsPerMm + kEdge, item.w * kUnitsPerMm,
                              std::max(item.h * kUnitsPerMm - 2 * kEdge, 0.0));
            doc->documentLayout()->draw(&painter, ctx);
            painter.restore();
            currentFont = -1;
            break;
        }
        }
    }
    painter.restore();
}

bool writePdf(const PageStore &store, const QString &path)
{
    QPdfWriter writer(path);
    writer.setPageSize(QPageSize(QSizeF(store.paperWidth, store.paperHeight), QPageSize::Millimeter));
    writer.setPageMargins(QMarginsF(0, 0, 0, 0), QPageLayout::Millimeter);
    writer.setResolution(1200);
    writer.setTitle(store.title);
    QPainter painter;
    if (!painter.begin(&writer))
        return false;
    const double dpi = writer.resolution();
    for (int i = 0; i < store.count(); ++i) {
        if (i > 0)
            writer.newPage();
        store.paint(painter, i, QPointF(0, 0), dpi / 25.4, dpi);
    }
    return painter.end();
}

void printPages(const PageStore &store, QPagedPaintDevice &device, int from, int to, int copies,
                const std::function<bool(int, int)> &progress)
{
    from = std::max(from, 1);
    to = std::min(to, store.count());
    if (from > to)
        return;
    QPainter painter;
    if (!painter.begin(&device))
        return;
    const double dpi = device.logicalDpiY();
    const int total = (to - from + 1) * std::max(copies, 1);
    int done = 0;
    bool firstPage = true;
    for (int c = 0; c < std::max(copies, 1); ++c) {
        for (int p = from; p <= to; ++p) {
            if (progress && !progress(done, total))
                return;
            if (!firstPage)
                device.newPage();
            firstPage = false;
            store.paint(painter, p - 1, QPointF(0, 0), dpi / 25.4, dpi);
            ++done;
        }
    }
    if (progress)
        progress(done, total);
    painter.end();
}

// ---------------------------------------------------------------- the report

Report::Report(QObject *parent) : QObject(parent)
{
    titleBand.name = QStringLiteral("title");
    columnHeader.name = QStringLiteral("columnHeader");
    detail.name = QStringLiteral("detail");
    pageFooter.name = QStringLiteral("pageFooter");
}

Report::~Report() = default;

SubDetail *Report::addSubDetail(List *l)
{
    subDetails.push_back(std::make_unique<SubDetail>());
    subDetails.back()->list = l;
    return subDetails.back().get();
}

bool Report::generate(PageStore &store, bool yield)
{
    generating_ = true;
    cancelled_ = false;
    store.clear();
    store.paperWidth = paperWidth;
    store.paperHeight = paperHeight;
    store.title = title;
    if (beforeGenerate)
        beforeGenerate();

    Layouter out(*this, store);
    QElapsedTimer sinceYield;
    sinceYield.start();
    auto connection = connect(&store, &PageStore::pageAdded, this, [&](int pages) {
        emit pageAvailable(pages);
        // The first page at once, then the user interface now and then.
        if (yield && (pages == 1 || sinceYield.elapsed() > 40)) {
            QCoreApplication::processEvents();
            sinceYield.restart();
        }
    });
    // A list that fails while its rows are read (the database server lost)
    // ends the generation unfinished: the pages are never finished.
    const auto ended = qScopeGuard([this, &connection] {
        disconnect(connection);
        generating_ = false;
    });

    auto printSubDetails = [&] {
        for (auto &s : subDetails) {
            out.band(s->header, -1);
            if (!s->list) {
                out.band(s->detail, -1);
                continue;
            }
            const int n = s->list->count();
            if (n == 0) {
                if (s->printIfEmpty)
                    out.band(s->detail, -1);
                continue;
            }
            for (int r = 0; r < n && !cancelled_; ++r) {
                s->list->moveTo(r);
                out.band(s->detail, -1);
            }
        }
    };

    out.newPage();
    out.band(titleBand, -1);
    out.header();
    int lastPercent = -1;
    if (list) {
        const int n = list->count();
        for (int r = 0; r < n && !cancelled_; ++r) {
            list->moveTo(r);
            out.band(detail, r);
            printSubDetails();
            const int percent = int((qint64(r) + 1) * 100 / n);
            if (percent != lastPercent) {
                lastPercent = percent;
                emit progress(percent);
            }
        }
        if (n > 0)
            list->moveTo(0);
    } else {
        out.band(detail, 0);
        printSubDetails();
    }
    if (!cancelled_) {
        if (lastPercent != 100)
            emit progress(100);
        out.finishPage();
        store.finish();
    }
    return !cancelled_;
}

void Report::preview(PageStore &store)
{
    emit previewRequested();
    generate(store, true);
}

} // namespace report
