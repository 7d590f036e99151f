#include "widgets/Statuspanel.h"

#include "support/seams.h"

#include <QHBoxLayout>
#include <QTest>

#include <gtest/gtest.h>

namespace {

QFont barFont(int pixels)
{
    QFont font(QStringLiteral("Tahoma"));
    font.setPixelSize(pixels);
    font.setBold(true);
    return font;
}

int advance(const StatusPanel &panel, const QString &text)
{
    return QFontMetrics(panel.font()).horizontalAdvance(text);
}

// A row of panels in a window of a given width.
struct Row {
    QWidget window;
    QHBoxLayout *layout = new QHBoxLayout(&window);
    explicit Row(int width)
    {
        layout->setContentsMargins(0, 0, 0, 0);
        window.resize(width, 20);
    }
    StatusPanel *add(int stretch = 0)
    {
        auto *p = new StatusPanel(barFont(13), &window);
        layout->addWidget(p, stretch);
        return p;
    }
    void show()
    {
        window.show();
        testsupport::pump();
    }
};

// A panel kept whole is as wide as the widest text it shows in turn, in the
// font in use, whichever it shows now, and stays so when the font changes.
TEST(StatusPanel, KeptWholeFitsEachOfItsTextsInTheFontInUse)
{
    const QString shortText = QStringLiteral("Krótki");
    const QString longText = QStringLiteral("Wyświetlanie: wszystkie sprawy i znacznie więcej");
    Row row(100);
    StatusPanel *panel = row.add();
    StatusPanel *elastic = row.add(1);
    panel->keepWhole(20, {shortText, longText});
    panel->setNote(shortText);
    elastic->setNote(QStringLiteral("Reszta"));
    row.show();
    for (int pixels : {13, 20, 9}) {
        SCOPED_TRACE(pixels);
        panel->setFont(barFont(pixels));
        testsupport::pump();
        EXPECT_GE(panel->contentsRect().width(), advance(*panel, longText));
        EXPECT_EQ(panel->shownText(), shortText);
        panel->setNote(longText);
        testsupport::pump();
        EXPECT_EQ(panel->shownText(), longText);
        panel->setNote(shortText);
    }
    // A text it was not told of widens it too.
    const QString other = longText + QStringLiteral(" jeszcze dłuższy");
    panel->setNote(other);
    testsupport::pump();
    EXPECT_EQ(panel->shownText(), other);
    EXPECT_GE(panel->contentsRect().width(), advance(*panel, other));
    // Never narrower than its least width.
    panel->keepWhole(400, {});
    testsupport::pump();
    EXPECT_GE(panel->width(), 400);
}

// An elastic panel short of room draws what fits ended by "…"; the whole text
// is its accessible name and opens its tool tip, the details after it; with
// room enough it draws the whole text. Empty, it hides when told to.
TEST(StatusPanel, ElasticPanelCutsItsTextAndKeepsItWhole)
{
    const QString text = QStringLiteral("Dziś: 22 rozprawy, w poniedziałek: 1000");
    Row row(120);
    StatusPanel *panel = row.add(1);
    panel->hideWhenEmpty(true);
    panel->setNote(text, QStringLiteral("Wokanda (Ctrl+T)"));
    row.show();
    ASSERT_TRUE(panel->isVisible());
    EXPECT_LT(panel->contentsRect().width(), advance(*panel, text));
    const QString shown = panel->shownText();
    EXPECT_TRUE(shown.endsWith(QChar(0x2026))) << shown.toStdString();
    EXPECT_LE(advance(*panel, shown), panel->contentsRect().width());
    EXPECT_EQ(panel->accessibleName(), text);
    EXPECT_EQ(panel->toolTip(), text + QStringLiteral("\nWokanda (Ctrl+T)"));

    row.window.resize(advance(*panel, text) + 40, 20);
    testsupport::pump();
    EXPECT_EQ(panel->shownText(), text);

    panel->setNote(QString());
    EXPECT_TRUE(panel->isHidden());
    EXPECT_EQ(panel->accessibleName(), QString());
    panel->setNote(text);
    EXPECT_FALSE(panel->isHidden());
}

// A warning is red; when it ends the panel takes its row's colour again. A
// click runs the panel's action, once.
TEST(StatusPanel, WarningColourAndClick)
{
    Row row(300);
    StatusPanel *panel = row.add(1);
    panel->setNote(QStringLiteral("Nie zapisano kopii bezpieczeństwa bazy"));
    row.show();
    const QColor plain = row.window.palette().color(QPalette::WindowText);
    EXPECT_EQ(panel->palette().color(QPalette::WindowText), plain);
    panel->setWarning(true);
    EXPECT_EQ(panel->palette().color(QPalette::WindowText), QColor(0xc0, 0x00, 0x00));
    panel->setWarning(false);
    EXPECT_EQ(panel->palette().color(QPalette::WindowText), plain);

    int clicks = 0;
    panel->setClickAction([&clicks] { ++clicks; });
    QTest::mouseClick(panel, Qt::LeftButton, {}, panel->rect().center());
    EXPECT_EQ(clicks, 1);
    QTest::mouseClick(panel, Qt::RightButton, {}, panel->rect().center());
    EXPECT_EQ(clicks, 1);
}

} // namespace
