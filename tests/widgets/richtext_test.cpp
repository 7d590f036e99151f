/*
 * Tests the two rich-text editor windows, TOrzeczeniaDodaj and TNotatkiDodaj, through their
 * TRichTextEditor base. Covered are layout and captions, the formatting commands on a selection or
 * on the typing format, where focus goes after a button, modal OK and cancel, RTF load and save
 * round trips, and placement. Formats are compared as short strings built by describe() and
 * textFormats(), such as "10 b | 11 i fg=#ff00ff". Each expectation thus lists the runs of the
 * text in order, each with its size, styles and any colour of its own.
 */
#include "widgets/Frmnotatkidodaj.h"
#include "widgets/Frmorzeczeniadodaj.h"
#include "platform/rtf/rtf.h"

#include "support/controls.h"
#include "support/seams.h"

#include <QApplication>
#include <QGroupBox>
#include <QPushButton>
#include <QTest>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>
#include <QTextEdit>
#include <QTextFragment>

#include <functional>
#include <memory>
#include <string>
#include <vector>

namespace {

class RichTextEditorTest : public testsupport::Test { };

// One editor class: its name for traces, the caption it must show, a factory, and a reader of the
// global pointer that the test expects to point at a new instance and to be cleared when that
// instance goes.
struct Kind {
    const char *name;
    QString caption;
    std::function<TRichTextEditor *(QWidget *)> make;
    std::function<TRichTextEditor *()> global;
};

const std::vector<Kind> &kinds()
{
    static const std::vector<Kind> k = {
        {"TOrzeczeniaDodaj", QStringLiteral("Orzeczenia sądu"), [](QWidget *p) { return new TOrzeczeniaDodaj(p); },
         [] { return static_cast<TRichTextEditor *>(OrzeczeniaDodaj); }},
        {"TNotatkiDodaj", QStringLiteral("Notatki"), [](QWidget *p) { return new TNotatkiDodaj(p); },
         [] { return static_cast<TRichTextEditor *>(NotatkiDodaj); }},
    };
    return k;
}

TEST_F(RichTextEditorTest, BothEditorsHaveTheSameWindowUnderTheirOwnCaption)
{
    for (const Kind &kind : kinds()) {
        SCOPED_TRACE(kind.name);
        std::unique_ptr<TRichTextEditor> e(kind.make(nullptr));
        // Construction must set the global; the check after e.reset() shows that destruction
        // clears it.
        EXPECT_EQ(kind.global(), e.get());
        EXPECT_EQ(e->windowTitle(), kind.caption);
        EXPECT_EQ(control<QGroupBox>(*e, u"textBox")->title(), kind.caption);
        EXPECT_TRUE(control<QGroupBox>(*e, u"textBox")->isAncestorOf(control<QTextEdit>(*e, u"textEdit")));
        EXPECT_EQ(e->size(), QSize(687, 600));
        EXPECT_TRUE(e->windowFlags() & Qt::WindowMaximizeButtonHint);
        EXPECT_TRUE(e->windowFlags() & Qt::WindowCloseButtonHint);
        // Together with the next check, this shows the window stays resizable around its starting
        // size of 687 x 600.
        EXPECT_LT(e->minimumSize().width(), 687) << "the window can be made smaller";
        EXPECT_GT(e->maximumSize().width(), 687) << "and larger";

        const QFont font = control<QTextEdit>(*e, u"textEdit")->document()->defaultFont();
        EXPECT_EQ(font.family(), QStringLiteral("Arial"));
        EXPECT_EQ(font.pointSizeF(), 10.0);
        EXPECT_EQ(control<QTextEdit>(*e, u"textEdit")->lineWrapMode(), QTextEdit::NoWrap);
        EXPECT_EQ(control<QTextEdit>(*e, u"textEdit")->horizontalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_EQ(control<QTextEdit>(*e, u"textEdit")->verticalScrollBarPolicy(), Qt::ScrollBarAlwaysOn);
        EXPECT_TRUE(control<QTextEdit>(*e, u"textEdit")->toPlainText().isEmpty());

        const std::vector<std::pair<QPushButton *, QString>> buttons = {
            {control<QPushButton>(*e, u"boldButton"), QStringLiteral("Pogrubienie")},
            {control<QPushButton>(*e, u"underlineButton"), QStringLiteral("Podkreślenie")},
            {control<QPushButton>(*e, u"italicButton"), QStringLiteral("Kursywa")},
            {control<QPushButton>(*e, u"biggerButton"), QStringLiteral("Powiększ")},
            {control<QPushButton>(*e, u"smallerButton"), QStringLiteral("Pomniejsz")},
            {control<QPushButton>(*e, u"colourButton"), QStringLiteral("Kolor")},
            {control<QPushButton>(*e, u"okButton"), QStringLiteral("OK")},
            {control<QPushButton>(*e, u"cancelButton"), QStringLiteral("Anuluj")},
        };
        // Shown so that layout gives the buttons real positions before their x and y are compared.
        e->show();
        // Starts at -1, so a first button at x = 0 still passes.
        int lastX = -1;
        for (const auto &[button, text] : buttons) {
            EXPECT_EQ(button->text(), text);
            EXPECT_GT(button->x(), lastX) << text.toStdString() << " stands right of the button before it";
            EXPECT_GT(button->y(), control<QGroupBox>(*e, u"textBox")->geometry().bottom())
                << "the bar is below the editor";
            lastX = button->x();
        }
        EXPECT_TRUE(control<QPushButton>(*e, u"boldButton")->font().bold());
        EXPECT_TRUE(control<QPushButton>(*e, u"underlineButton")->font().underline());
        EXPECT_TRUE(control<QPushButton>(*e, u"italicButton")->font().italic());
        EXPECT_GT(control<QPushButton>(*e, u"biggerButton")->font().pointSizeF(),
                  control<QPushButton>(*e, u"smallerButton")->font().pointSizeF());
        EXPECT_EQ(control<QPushButton>(*e, u"colourButton")->palette().color(QPalette::ButtonText),
                  QColor(255, 0, 255));
        // These three must carry none of the styles the toggle buttons show on themselves.
        for (QPushButton *plain : {control<QPushButton>(*e, u"smallerButton"), control<QPushButton>(*e, u"okButton"),
                                   control<QPushButton>(*e, u"cancelButton")}) {
            EXPECT_FALSE(plain->font().bold() || plain->font().underline() || plain->font().italic());
        }
        e.reset();
        EXPECT_EQ(kind.global(), nullptr);
    }
}

// ---------------------------------------------------------------------------
// The formatting commands

// The formats of a stretch of text as the commands see them: size, the
// styles that are set, and the colour when the text has one of its own.
std::string describe(const QTextCharFormat &f, const QFont &base)
{
    // Properties the fragment doesn't set come from the document's default font, so an unstyled
    // run reads as "10".
    const QFont font = f.font().resolve(base);
    std::string s = QString::number(font.pointSizeF()).toStdString();
    if (font.bold())
        s += " b";
    if (font.italic())
        s += " i";
    if (font.underline())
        s += " u";
    if (font.strikeOut())
        s += " s";
    // Only an explicit foreground counts. Text with no brush of its own shows no fg, whatever the
    // palette draws.
    if (f.foreground().style() != Qt::NoBrush)
        s += " fg=" + f.foreground().color().name().toStdString();
    return s;
}

// The formats found in the whole text, each distinct one once, in order.
std::string textFormats(TRichTextEditor &e)
{
    std::vector<std::string> seen;
    const QTextDocument *doc = control<QTextEdit>(e, u"textEdit")->document();
    for (QTextBlock b = doc->begin(); b.isValid(); b = b.next())
        for (QTextBlock::iterator it = b.begin(); !it.atEnd(); ++it) {
            const std::string d = describe(it.fragment().charFormat(), doc->defaultFont());
            // Only changes between neighbouring fragments are recorded, so a format that comes
            // back later is listed again, as in "10 | 10 b | 10".
            if (seen.empty() || seen.back() != d)
                seen.push_back(d);
        }
    std::string s;
    for (const std::string &d : seen)
        s += (s.empty() ? "" : " | ") + d;
    return s;
}

// A colour that styled('n') sets and that the test replaces with the palette's text colour before
// inserting.
const QColor kNormalMarker(1, 2, 3);

// Each letter adds one property to a 10-point format by default: b, i, u and s are styles, r is
// red, m is magenta, and n is the marker; unknown letters are ignored.
QTextCharFormat styled(const char *flags, double size = 10)
{
    QTextCharFormat f;
    f.setFontPointSize(size);
    for (const char *c = flags; *c; ++c) {
        switch (*c) {
        case 'b': f.setFontWeight(QFont::Bold); break;
        case 'i': f.setFontItalic(true); break;
        case 'u': f.setFontUnderline(true); break;
        case 's': f.setFontStrikeOut(true); break;
        case 'r': f.setForeground(QColor(255, 0, 0)); break;
        case 'm': f.setForeground(QColor(255, 0, 255)); break;
        case 'n': f.setForeground(kNormalMarker); break; // the normal text colour, set by the test
        default: break;
        }
    }
    return f;
}

TEST_F(RichTextEditorTest, CommandsOnTheSelectionFollowTheToggleSizeAndColourRules)
{
    using Command = void (TRichTextEditor::*)();
    struct Case {
        const char *name;
        QTextCharFormat initial;
        Command command;
        std::vector<std::string> afterEachPress;
    };
    // Each case inserts one run with `initial`, selects everything, and presses the command once
    // for each entry, checking the whole text after every press. For example, bold on "bu" text
    // gives "10 u", and a second press gives "10 b u". On struck-out text, bold stays "10 b s"
    // after both presses. Sizes stop at 1 and 1638.
    const Case cases[] = {
        {"Pogrubienie twice on plain text", styled(""), &TRichTextEditor::boldButtonClick, {"10 b", "10"}},
        {"Pogrubienie on bold and underlined text removes only the bold",
         styled("bu"),
         &TRichTextEditor::boldButtonClick,
         {"10 u", "10 b u"}},
        {"Pogrubienie on bold, italic, underlined text", styled("biu"), &TRichTextEditor::boldButtonClick, {"10 i u"}},
        {"Pogrubienie on struck-out text only adds bold",
         styled("s"),
         &TRichTextEditor::boldButtonClick,
         {"10 b s", "10 b s"}},
        {"Pogrubienie on bold struck-out text keeps the bold",
         styled("bs"),
         &TRichTextEditor::boldButtonClick,
         {"10 b s"}},
        {"Podkreślenie twice on plain text", styled(""), &TRichTextEditor::underlineButtonClick, {"10 u", "10"}},
        {"Podkreślenie on italic underlined text removes only the underline",
         styled("iu"),
         &TRichTextEditor::underlineButtonClick,
         {"10 i"}},
        {"Podkreślenie on struck-out underlined text keeps it",
         styled("us"),
         &TRichTextEditor::underlineButtonClick,
         {"10 u s"}},
        {"Kursywa twice on plain text", styled(""), &TRichTextEditor::italicButtonClick, {"10 i", "10"}},
        {"Kursywa on bold italic text removes only the italic",
         styled("bi"),
         &TRichTextEditor::italicButtonClick,
         {"10 b"}},
        {"Kursywa on struck-out text only adds",
         styled("s"),
         &TRichTextEditor::italicButtonClick,
         {"10 i s", "10 i s"}},
        {"Powiększ adds a point each time", styled("b"), &TRichTextEditor::biggerButtonClick, {"11 b", "12 b"}},
        {"Powiększ on a half-point size", styled("", 10.5), &TRichTextEditor::biggerButtonClick, {"11.5"}},
        {"Pomniejsz takes a point each time", styled("u"), &TRichTextEditor::smallerButtonClick, {"9 u", "8 u"}},
        {"Pomniejsz stops at the editor's smallest size",
         styled("", 2),
         &TRichTextEditor::smallerButtonClick,
         {"1", "1"}},
        {"Powiększ stops at the editor's largest size",
         styled("", 1638),
         &TRichTextEditor::biggerButtonClick,
         {"1638"}},
        {"Kolor on normal text gives magenta, then normal again",
         styled(""),
         &TRichTextEditor::colourButtonClick,
         {"10 fg=#ff00ff", "10"}},
        {"Kolor on red text gives the normal colour",
         styled("r"),
         &TRichTextEditor::colourButtonClick,
         {"10", "10 fg=#ff00ff"}},
        {"Kolor on text coloured with the normal colour gives magenta",
         styled("n"),
         &TRichTextEditor::colourButtonClick,
         {"10 fg=#ff00ff"}},
        {"Kolor keeps the styles", styled("bis"), &TRichTextEditor::colourButtonClick, {"10 b i s fg=#ff00ff"}},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.name);
        TOrzeczeniaDodaj e;
        QTextCharFormat initial = c.initial;
        // The marker becomes an explicit foreground equal to the palette's text colour, which is
        // different from having no foreground at all.
        if (initial.foreground().style() != Qt::NoBrush && initial.foreground().color() == kNormalMarker)
            initial.setForeground(control<QTextEdit>(e, u"textEdit")->palette().color(QPalette::Text));
        QTextCursor cursor = control<QTextEdit>(e, u"textEdit")->textCursor();
        cursor.insertText(QStringLiteral("Sąd orzekł"), initial);
        cursor.select(QTextCursor::Document);
        control<QTextEdit>(e, u"textEdit")->setTextCursor(cursor);
        for (const std::string &expected : c.afterEachPress) {
            (e.*c.command)();
            EXPECT_EQ(textFormats(e), expected);
        }
        // Commands change only formats; the characters stay the same in every case.
        EXPECT_EQ(control<QTextEdit>(e, u"textEdit")->toPlainText(), QStringLiteral("Sąd orzekł"));
    }
}

TEST_F(RichTextEditorTest, CommandsWorkOnTheSelectionOnly)
{
    TOrzeczeniaDodaj e;
    QTextCursor cursor = control<QTextEdit>(e, u"textEdit")->textCursor();
    cursor.insertText(QStringLiteral("jeden dwa trzy"), styled(""));
    // Selects "dwa", positions 6 to 9 of "jeden dwa trzy", so only the middle of three runs may
    // change.
    cursor.setPosition(6);
    cursor.setPosition(9, QTextCursor::KeepAnchor);
    control<QTextEdit>(e, u"textEdit")->setTextCursor(cursor);
    e.boldButtonClick();
    e.biggerButtonClick();
    e.colourButtonClick();
    EXPECT_EQ(textFormats(e), "10 | 11 b fg=#ff00ff | 10");
}

TEST_F(RichTextEditorTest, StyleSetOfAMixedSelectionHoldsOnlyWhatAllOfItCarries)
{
    // Half of the selection is bold: the selection is not bold, so
    // "Pogrubienie" makes all of it bold; the underline of the first half stays.
    TOrzeczeniaDodaj e;
    QTextCursor cursor = control<QTextEdit>(e, u"textEdit")->textCursor();
    cursor.insertText(QStringLiteral("abc"), styled("bu"));
    cursor.insertText(QStringLiteral("def"), styled(""));
    cursor.select(QTextCursor::Document);
    control<QTextEdit>(e, u"textEdit")->setTextCursor(cursor);
    e.boldButtonClick();
    // Bold is added to all of it; the first run keeps its underline beside it.
    EXPECT_EQ(textFormats(e), "10 b u | 10 b");
    // Partly coloured text is not all normal: "Kolor" returns all of it to normal.
    cursor.setPosition(0);
    cursor.setPosition(2, QTextCursor::KeepAnchor);
    control<QTextEdit>(e, u"textEdit")->setTextCursor(cursor);
    e.colourButtonClick();
    cursor.select(QTextCursor::Document);
    control<QTextEdit>(e, u"textEdit")->setTextCursor(cursor);
    // After the second press, no run has a colour of its own, so the formats match the ones from
    // before the first press.
    e.colourButtonClick();
    EXPECT_EQ(textFormats(e), "10 b u | 10 b");
}

TEST_F(RichTextEditorTest, WithoutSelectionTheCommandsSetTheFormatOfTheTextTypedNext)
{
    TOrzeczeniaDodaj e;
    e.show();
    // Focus is given so that keyClicks reach the editor.
    control<QTextEdit>(e, u"textEdit")->setFocus();
    QTest::keyClicks(control<QTextEdit>(e, u"textEdit"), QStringLiteral("ab"));
    e.boldButtonClick();
    e.italicButtonClick();
    e.biggerButtonClick();
    e.colourButtonClick();
    // With nothing selected, the four commands act on the format for the next typed text: size
    // 10+1, bold, italic and magenta.
    EXPECT_EQ(describe(control<QTextEdit>(e, u"textEdit")->currentCharFormat(),
                       control<QTextEdit>(e, u"textEdit")->document()->defaultFont()),
              "11 b i fg=#ff00ff");
    QTest::keyClicks(control<QTextEdit>(e, u"textEdit"), QStringLiteral("cd"));
    // Colour and bold are toggled off in the typing format, leaving size 11 and italic for "ef".
    // "ab", typed before any command, stays plain 10.
    e.colourButtonClick();
    e.boldButtonClick();
    QTest::keyClicks(control<QTextEdit>(e, u"textEdit"), QStringLiteral("ef"));
    EXPECT_EQ(control<QTextEdit>(e, u"textEdit")->toPlainText(), QStringLiteral("abcdef"));
    EXPECT_EQ(textFormats(e), "10 | 11 b i fg=#ff00ff | 11 i");
}

TEST_F(RichTextEditorTest, StyleTogglesGiveTheFocusBackToTheEditorSizeAndColourKeepItOnTheButton)
{
    TOrzeczeniaDodaj e;
    e.show();
    // The window must be active for focus changes to show in QApplication::focusWidget().
    QApplication::setActiveWindow(&e);
    ASSERT_TRUE(QTest::qWaitForWindowActive(&e));
    struct Case {
        QPushButton *button;
        QWidget *focus;
    };
    const Case cases[] = {
        {control<QPushButton>(e, u"boldButton"), control<QTextEdit>(e, u"textEdit")},
        {control<QPushButton>(e, u"underlineButton"), control<QTextEdit>(e, u"textEdit")},
        {control<QPushButton>(e, u"italicButton"), control<QTextEdit>(e, u"textEdit")},
        {control<QPushButton>(e, u"biggerButton"), control<QPushButton>(e, u"biggerButton")},
        {control<QPushButton>(e, u"smallerButton"), control<QPushButton>(e, u"smallerButton")},
        {control<QPushButton>(e, u"colourButton"), control<QPushButton>(e, u"colourButton")},
    };
    for (const Case &c : cases) {
        SCOPED_TRACE(c.button->text().toStdString());
        // Focus goes back to the editor before each click, so the expected widget shows whether
        // the command moved focus to the editor or left it on the button.
        control<QTextEdit>(e, u"textEdit")->setFocus();
        QTest::mouseClick(c.button, Qt::LeftButton);
        // Lets the focus events caused by the click be delivered before focusWidget() is read.
        testsupport::pump();
        EXPECT_EQ(QApplication::focusWidget(), c.focus);
    }
}

// ---------------------------------------------------------------------------
// Opening, closing, documents and bounds

TEST_F(RichTextEditorTest, OkOnAnEmptyEditorHandsBackAnRtfDocumentOfEmptyText)
{
    TOrzeczeniaDodaj e;
    int result = -1;
    // exec() runs its own event loop; withModal clicks OK on the open window so that exec()
    // returns.
    testsupport::withModal([&] { result = e.exec(); },
                           [&](QWidget *) { control<QPushButton>(e, u"okButton")->click(); });
    EXPECT_EQ(result, QDialog::Accepted);
    // Even with no text, SaveToRtf gives bytes that rtf::isRtf accepts and that read back as empty
    // text.
    const QByteArray saved = e.SaveToRtf();
    EXPECT_TRUE(rtf::isRtf(saved));
    QTextDocument doc;
    rtf::read(saved, doc);
    EXPECT_TRUE(doc.toPlainText().isEmpty());
}

TEST_F(RichTextEditorTest, AnulujAndTheCloseBoxCancel)
{
    const std::vector<std::pair<const char *, std::function<void(TRichTextEditor &)>>> ways = {
        {"Anuluj", [](TRichTextEditor &e) { control<QPushButton>(e, u"cancelButton")->click(); }},
        {"close box", [](TRichTextEditor &e) { e.close(); }},
        {"Escape", [](TRichTextEditor &e) { QTest::keyClick(&e, Qt::Key_Escape); }},
    };
    for (const auto &[name, close] : ways) {
        SCOPED_TRACE(name);
        // Each way closes the window, so each one gets a new editor.
        TNotatkiDodaj e;
        int result = -1;
        testsupport::withModal([&] { result = e.exec(); }, [&](QWidget *) { close(e); });
        EXPECT_EQ(result, QDialog::Rejected);
    }
}

TEST_F(RichTextEditorTest, LoadedDocumentKeepsItsFormattingThroughEditingAndSaving)
{
    // The loaded text, runs and centred last paragraph expected below are what this stored
    // document must give.
    const QByteArray stored =
        "{\\rtf1\\ansi\\ansicpg1250\\deff0{\\fonttbl{\\f0\\fswiss\\fcharset238 Arial;}}{\\colortbl "
        ";\\red255\\green0\\blue255;}"
        "\\pard\\f0\\fs20 Wyrok \\b S\\'b9du\\b0  \\cf1\\ul z dnia\\cf0\\ulnone\\par\\qc\\fs28 Uzasadnienie\\par}";
    TOrzeczeniaDodaj first;
    // Text set before loading shows that LoadFromRtf replaces the content rather than adding to
    // it.
    control<QTextEdit>(first, u"textEdit")->setPlainText(QStringLiteral("to be replaced"));
    first.LoadFromRtf(stored);
    EXPECT_EQ(control<QTextEdit>(first, u"textEdit")->toPlainText(), QStringLiteral("Wyrok Sądu z dnia\nUzasadnienie"));
    EXPECT_EQ(textFormats(first), "10 | 10 b | 10 | 10 u fg=#ff00ff | 14");
    EXPECT_EQ(control<QTextEdit>(first, u"textEdit")->document()->lastBlock().blockFormat().alignment() &
                  Qt::AlignHorizontal_Mask,
              Qt::AlignHCenter);

    // Edit in one editor, reopen in a new one: the formatting survives.
    QTextCursor c = control<QTextEdit>(first, u"textEdit")->textCursor();
    c.setPosition(0);
    // Selects "Wyrok", the first five characters, which the italic command then marks.
    c.setPosition(5, QTextCursor::KeepAnchor);
    control<QTextEdit>(first, u"textEdit")->setTextCursor(c);
    first.italicButtonClick();
    const QByteArray saved = first.SaveToRtf();

    TOrzeczeniaDodaj second;
    second.LoadFromRtf(saved);
    EXPECT_EQ(control<QTextEdit>(second, u"textEdit")->toPlainText(),
              control<QTextEdit>(first, u"textEdit")->toPlainText());
    EXPECT_EQ(textFormats(second), "10 i | 10 | 10 b | 10 | 10 u fg=#ff00ff | 14");
    // Saving the reloaded document gives the same bytes, so a load followed by a save is stable.
    EXPECT_EQ(second.SaveToRtf(), saved);
}

TEST_F(RichTextEditorTest, LoadingEmptyOrPlainBytes)
{
    TNotatkiDodaj e;
    // UTF-8 bytes that aren't RTF load as plain text with the editor's default 10-point format.
    e.LoadFromRtf(QStringLiteral("Notatka\nbez formatu ąę").toUtf8());
    EXPECT_EQ(control<QTextEdit>(e, u"textEdit")->toPlainText(), QStringLiteral("Notatka\nbez formatu ąę"));
    EXPECT_EQ(textFormats(e), "10");

    // Empty bytes leave an empty editor, ready for new typing.
    e.LoadFromRtf(QByteArray());
    EXPECT_TRUE(control<QTextEdit>(e, u"textEdit")->toPlainText().isEmpty());
    e.show();
    QTest::keyClicks(control<QTextEdit>(e, u"textEdit"), QStringLiteral("nowa"));
    QTextDocument back;
    rtf::read(e.SaveToRtf(), back);
    EXPECT_EQ(back.toPlainText(), QStringLiteral("nowa"));
    // The first fragment of the first block shows that typed text is saved as Arial 10.
    const QTextCharFormat f = back.begin().begin().fragment().charFormat();
    EXPECT_EQ(f.fontFamilies().toStringList().value(0), QStringLiteral("Arial"));
    EXPECT_EQ(f.fontPointSize(), 10.0);
}

TEST_F(RichTextEditorTest, OpensCentredOnItsOpenerOrAtTheBoundsItWasGiven)
{
    // The offscreen screen is 800 x 600: an opener inside it leaves room to
    // centre the editor without the screen's edges moving it.
    QWidget opener;
    opener.setGeometry(50, 2, 700, 596);
    opener.show();
    {
        TOrzeczeniaDodaj e(&opener);
        e.show();
        testsupport::pump();
        // The two frame centres may differ by at most 4 pixels, counted as x plus y.
        const QPoint d = e.frameGeometry().center() - opener.frameGeometry().center();
        EXPECT_LE(d.manhattanLength(), 4) << "centred on the opener";
        EXPECT_EQ(e.Bounds().size(), QSize(687, 600));
    }
    {
        TOrzeczeniaDodaj e(&opener);
        const QRect bounds(30, 40, 700, 500);
        // Bounds set before show() take the place of centring on the opener.
        e.SetBounds(bounds);
        e.show();
        testsupport::pump();
        EXPECT_EQ(e.Bounds(), bounds);
        // Bounds reaching past the 800 x 600 screen are kept exactly as given.
        e.SetBounds(QRect(10, 20, 800, 650));
        EXPECT_EQ(e.Bounds(), QRect(10, 20, 800, 650));
    }
}

} // namespace
