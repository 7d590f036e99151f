#include "Richtexteditor.h"

#include "platform/rtf/rtf.h"

#include <QFont>
#include <QGroupBox>
#include <QHBoxLayout>
#include <QPalette>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCharFormat>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>
#include <QVBoxLayout>

#include <algorithm>
#include <vector>

namespace {

const QColor kMagenta(255, 0, 255);

// A stretch of the selection that carries one character format.
struct Piece {
    int from;
    int to;
    QTextCharFormat format;
};

// The selection cut into pieces of one format each, in document order.
std::vector<Piece> selectionPieces(const QTextCursor &cursor)
{
    std::vector<Piece> pieces;
    if (!cursor.hasSelection())
        return pieces;
    const int start = cursor.selectionStart();
    const int end = cursor.selectionEnd();
    const QTextDocument *doc = cursor.document();
    for (QTextBlock b = doc->findBlock(start); b.isValid() && b.position() < end; b = b.next()) {
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const QTextFragment f = it.fragment();
            const int from = std::max(f.position(), start);
            const int to = std::min(f.position() + f.length(), end);
            if (from < to)
                pieces.push_back({from, to, f.charFormat()});
        }
    }
    return pieces;
}

} // namespace

TRichTextEditor::TRichTextEditor(const QString &caption, QWidget *parent)
    : QDialog(parent,
              Qt::Dialog | Qt::WindowTitleHint | Qt::WindowSystemMenuHint | Qt::WindowMaximizeButtonHint |
                  Qt::WindowCloseButtonHint)
{
    setWindowTitle(caption);
    resize(687, 600);

    textBox_ = new QGroupBox(caption, this);
    textBox_->setObjectName(QStringLiteral("textBox"));
    textEdit_ = new QTextEdit(textBox_);
    textEdit_->setObjectName(QStringLiteral("textEdit"));
    const QFont editorFont(QStringLiteral("Arial"), 10);
    textEdit_->setFont(editorFont);
    textEdit_->document()->setDefaultFont(editorFont);
    textEdit_->setLineWrapMode(QTextEdit::NoWrap);
    textEdit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textEdit_->setVerticalScrollBarPolicy(Qt::ScrollBarAlwaysOn);
    textEdit_->setAcceptRichText(true);
    auto *groupLayout = new QVBoxLayout(textBox_);
    groupLayout->addWidget(textEdit_);

    auto button = [this](const QString &name, const QString &text) {
        auto *b = new QPushButton(text, this);
        b->setObjectName(name);
        return b;
    };
    boldButton_ = button(QStringLiteral("boldButton"), QStringLiteral("Pogrubienie"));
    underlineButton_ = button(QStringLiteral("underlineButton"), QStringLiteral("Podkreślenie"));
    italicButton_ = button(QStringLiteral("italicButton"), QStringLiteral("Kursywa"));
    biggerButton_ = button(QStringLiteral("biggerButton"), QStringLiteral("Powiększ"));
    smallerButton_ = button(QStringLiteral("smallerButton"), QStringLiteral("Pomniejsz"));
    colourButton_ = button(QStringLiteral("colourButton"), QStringLiteral("Kolor"));
    okButton_ = button(QStringLiteral("okButton"), QStringLiteral("OK"));
    cancelButton_ = button(QStringLiteral("cancelButton"), QStringLiteral("Anuluj"));

    // Each formatting button shows its caption the way the command formats text.
    QFont f = boldButton_->font();
    f.setBold(true);
    boldButton_->setFont(f);
    f = underlineButton_->font();
    f.setUnderline(true);
    underlineButton_->setFont(f);
    f = italicButton_->font();
    f.setItalic(true);
    italicButton_->setFont(f);
    f = biggerButton_->font();
    f.setPointSizeF((f.pointSizeF() > 0 ? f.pointSizeF() : 9) + 3);
    biggerButton_->setFont(f);
    QPalette pal = colourButton_->palette();
    pal.setColor(QPalette::ButtonText, kMagenta);
    pal.setColor(QPalette::WindowText, kMagenta);
    colourButton_->setPalette(pal);

    // The bar must fit the window's opening width: the buttons may shrink to
    // their captions.
    auto *bar = new QHBoxLayout;
    bar->setSpacing(4);
    for (QPushButton *b : {boldButton_, underlineButton_, italicButton_, biggerButton_, smallerButton_, colourButton_,
                           okButton_, cancelButton_}) {
        b->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
        b->setMinimumWidth(b->fontMetrics().horizontalAdvance(b->text()) + 16);
    }
    for (QPushButton *b : {boldButton_, underlineButton_, italicButton_, biggerButton_, smallerButton_, colourButton_})
        bar->addWidget(b);
    bar->addStretch(1);
    bar->addWidget(okButton_);
    bar->addWidget(cancelButton_);

    auto *layout = new QVBoxLayout(this);
    layout->addWidget(textBox_, 1);
    layout->addLayout(bar);

    connect(boldButton_, &QPushButton::clicked, this, &TRichTextEditor::boldButtonClick);
    connect(underlineButton_, &QPushButton::clicked, this, &TRichTextEditor::underlineButtonClick);
    connect(italicButton_, &QPushButton::clicked, this, &TRichTextEditor::italicButtonClick);
    connect(biggerButton_, &QPushButton::clicked, this, &TRichTextEditor::biggerButtonClick);
    connect(smallerButton_, &QPushButton::clicked, this, &TRichTextEditor::smallerButtonClick);
    connect(colourButton_, &QPushButton::clicked, this, &TRichTextEditor::colourButtonClick);
    connect(okButton_, &QPushButton::clicked, this, &QDialog::accept);
    connect(cancelButton_, &QPushButton::clicked, this, &QDialog::reject);

    textEdit_->setFocus();
}

TRichTextEditor::~TRichTextEditor() = default;

void TRichTextEditor::LoadFromRtf(const QByteArray &document)
{
    textEdit_->clear();
    rtf::read(document, *textEdit_->document());
    textEdit_->moveCursor(QTextCursor::Start);
}

QByteArray TRichTextEditor::SaveToRtf() const
{
    return rtf::write(*textEdit_->document());
}

QRect TRichTextEditor::Bounds() const
{
    return geometry();
}

void TRichTextEditor::SetBounds(const QRect &bounds)
{
    setGeometry(bounds);
}

void TRichTextEditor::boldButtonClick()
{
    ToggleStyle(Style::Bold);
}
void TRichTextEditor::underlineButtonClick()
{
    ToggleStyle(Style::Underline);
}
void TRichTextEditor::italicButtonClick()
{
    ToggleStyle(Style::Italic);
}
void TRichTextEditor::biggerButtonClick()
{
    ChangeSize(+1);
}
void TRichTextEditor::smallerButtonClick()
{
    ChangeSize(-1);
}
void TRichTextEditor::colourButtonClick()
{
    ToggleColour();
}

// The selection's style set holds a style when every character of the
// selection carries it (with no selection: the format of the insertion
// point). A style is removed only when the set holds it and no strike-out;
// otherwise it is added. Only the toggled style changes.
void TRichTextEditor::ToggleStyle(Style style)
{
    const QTextCursor cursor = textEdit_->textCursor();
    const QFont base = textEdit_->document()->defaultFont();
    std::vector<Piece> pieces = selectionPieces(cursor);
    if (pieces.empty())
        pieces.push_back({0, 0, textEdit_->currentCharFormat()});

    bool has = true;
    bool strike = true;
    for (const Piece &p : pieces) {
        const QFont font = p.format.font().resolve(base);
        const bool s = style == Style::Bold ? font.bold()
            : style == Style::Underline     ? font.underline()
                                            : font.italic();
        has = has && s;
        strike = strike && font.strikeOut();
    }
    const bool on = !(has && !strike);

    QTextCharFormat change;
    switch (style) {
    case Style::Bold: change.setFontWeight(on ? QFont::Bold : QFont::Normal); break;
    case Style::Underline: change.setFontUnderline(on); break;
    case Style::Italic: change.setFontItalic(on); break;
    }
    textEdit_->mergeCurrentCharFormat(change);
    textEdit_->setFocus();
}

// The selection's size is the size of its first character; the whole
// selection gets that size plus or minus one point.
void TRichTextEditor::ChangeSize(double delta)
{
    const std::vector<Piece> pieces = selectionPieces(textEdit_->textCursor());
    const QTextCharFormat format = pieces.empty() ? textEdit_->currentCharFormat() : pieces.front().format;
    double size = format.font().resolve(textEdit_->document()->defaultFont()).pointSizeF();
    if (size <= 0)
        size = 10;
    QTextCharFormat change;
    change.setFontPointSize(std::clamp(size + delta, MinPointSize, MaxPointSize));
    textEdit_->mergeCurrentCharFormat(change);
}

// Text without a colour of its own shows in the normal text colour; so does
// text whose colour is that colour. A selection that is all normal turns
// magenta; any other selection returns to the normal colour (it loses its
// own colour).
void TRichTextEditor::ToggleColour()
{
    const QRgb normal = textEdit_->palette().color(QPalette::Text).rgb();
    auto isNormal = [normal](const QTextCharFormat &f) {
        const QBrush b = f.foreground();
        return b.style() == Qt::NoBrush || b.color().rgb() == normal;
    };

    QTextCursor cursor = textEdit_->textCursor();
    const std::vector<Piece> pieces = selectionPieces(cursor);
    const bool allNormal = pieces.empty()
        ? isNormal(textEdit_->currentCharFormat())
        : std::all_of(pieces.begin(), pieces.end(), [&](const Piece &p) { return isNormal(p.format); });
    if (allNormal) {
        QTextCharFormat change;
        change.setForeground(kMagenta);
        textEdit_->mergeCurrentCharFormat(change);
        return;
    }
    if (pieces.empty()) {
        QTextCharFormat f = textEdit_->currentCharFormat();
        f.clearForeground();
        textEdit_->setCurrentCharFormat(f);
        return;
    }
    cursor.beginEditBlock();
    for (const Piece &p : pieces) {
        QTextCursor c(textEdit_->document());
        c.setPosition(p.from);
        c.setPosition(p.to, QTextCursor::KeepAnchor);
        QTextCharFormat f = p.format;
        f.clearForeground();
        c.setCharFormat(f);
    }
    cursor.endEditBlock();
}

void ShowDocument(QTextEdit *pane, const QByteArray &document)
{
    // Read into a document of its own and then shown: read straight into the
    // pane, every piece would lay the pane out again (ten times slower for a
    // document of a few hundred kilobytes).
    auto *shown = new QTextDocument(pane);
    shown->setUndoRedoEnabled(false);
    shown->setDefaultFont(pane->font());
    rtf::read(document, *shown);
    // The pane frees its own first document itself; one shown here before
    // is freed here.
    QTextDocument *previous = pane->document();
    const bool ours = previous->parent() == pane;
    pane->setDocument(shown);
    if (ours)
        delete previous;
    pane->moveCursor(QTextCursor::Start);
}
