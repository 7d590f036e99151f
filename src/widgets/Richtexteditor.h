#pragma once

#include "cases/Entries.h"
#include "platform/ui/cursor.h"
#include "widgets/Modal.h"

#include <QByteArray>
#include <QDialog>
#include <QRect>

#include <memory>

class QGroupBox;
class QPushButton;
class QTextCharFormat;
class QTextEdit;

// The modal rich-text editor behind the rulings and notes of a case. The
// two editors differ only in their caption, which the group box repeats.
//
// The opener may load a document and set the bounds before showing the
// editor; after OK it saves the whole content as RTF and takes the bounds.
// OK never refuses.
class TRichTextEditor : public QDialog {
    Q_OBJECT
public:
    ~TRichTextEditor() override;

    // Empties the editor and loads it from a document (RTF; bytes that are
    // not RTF show as plain text; empty bytes leave the editor empty).
    void LoadFromRtf(const QByteArray &document);
    // The whole content as an RTF document; never empty, even for empty text.
    QByteArray SaveToRtf() const;

    // The window's left, top, width and height.
    QRect Bounds() const;
    void SetBounds(const QRect &bounds);

    // The formatting commands of the bottom bar, as the buttons run them.
    void boldButtonClick();      // "Pogrubienie"
    void underlineButtonClick(); // "Podkreślenie"
    void italicButtonClick();    // "Kursywa"
    void biggerButtonClick();    // "Powiększ"
    void smallerButtonClick();   // "Pomniejsz"
    void colourButtonClick();    // "Kolor"

    // The character sizes the editor accepts, in points.
    static constexpr double MinPointSize = 1;
    static constexpr double MaxPointSize = 1638;

protected:
    TRichTextEditor(const QString &caption, QWidget *parent);

private:
    enum class Style { Bold, Underline, Italic };
    void ToggleStyle(Style style);
    void ChangeSize(double delta);
    void ToggleColour();

    QGroupBox *textBox_ = nullptr;
    QTextEdit *textEdit_ = nullptr;
    QPushButton *boldButton_ = nullptr;
    QPushButton *underlineButton_ = nullptr;
    QPushButton *italicButton_ = nullptr;
    QPushButton *biggerButton_ = nullptr;
    QPushButton *smallerButton_ = nullptr;
    QPushButton *colourButton_ = nullptr;
    QPushButton *okButton_ = nullptr;
    QPushButton *cancelButton_ = nullptr;
};

// Opens a rulings or notes editor on a document: when `load` is set the
// editor is loaded from it and, when bounds are remembered, placed there.
// Only on OK the document is replaced by the editor's whole content (RTF)
// and the bounds are remembered; returns whether it closed with OK.
template <class Editor>
bool EditDocument(QWidget *owner, QByteArray &document, bool load, DialogBounds &bounds)
{
    const auto fill = [&](Editor &editor) {
        if (!load)
            return;
        editor.LoadFromRtf(document);
        if (bounds)
            editor.SetBounds(*bounds);
    };
    const auto takeBack = [&](Editor &editor, int result) {
        if (result != QDialog::Accepted)
            return;
        document = editor.SaveToRtf();
        bounds = editor.Bounds();
    };
    return RunModal<Editor>({.create = [owner] { return new Editor(owner); }, .prepare = fill, .closed = takeBack}) ==
        QDialog::Accepted;
}

// A read-only pane shows a document as the editor formatted it, from its start.
void ShowDocument(QTextEdit *pane, const QByteArray &document);
