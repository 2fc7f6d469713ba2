#include "platform/ui/qt/edit_controls.h"

#include <QKeyEvent>
#include <QLineEdit>
#include <QMimeData>
#include <QPlainTextEdit>
#include <QScrollBar>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextEdit>

#include <algorithm>

#include "platform/ui/qt/multi_line_edit.h"
#include "platform/ui/qt/qt_text.h"

namespace zem::platform::qt {
namespace {

void ApplyCommonStyle(QWidget* widget, const ControlTemplate& tmpl) {
    if (!(tmpl.style & kStyleTabStop)) widget->setFocusPolicy(Qt::ClickFocus);
}

// A document keeps a layout and a block record of several hundred bytes for each paragraph,
// and the status box holds some 90,000 lines after a large update. A plain edit therefore
// keeps its lines in paragraphs of up to this many, broken inside by line separators, which
// show and read back as line breaks.
constexpr int kLinesPerParagraph = 32;

// `text` with its line breaks turned into line separators, except each one that ends a
// paragraph; `linesBefore` is the number of separators in the paragraph it continues.
QString GroupLines(QString text, int linesBefore) {
    int separators = linesBefore;
    for (QChar& c : text) {
        if (c != u'\n') continue;
        if (++separators < kLinesPerParagraph) {
            c = QChar::LineSeparator;
        } else {
            separators = 0;
        }
    }
    return text;
}

class LineEditControl final : public Control {
  public:
    LineEditControl(const ControlTemplate& tmpl, QWidget* parent) : edit_(new QLineEdit(parent)) {
        ApplyCommonStyle(edit_, tmpl);
        edit_->setFrame(tmpl.style & kStyleBorder);
        edit_->setReadOnly(tmpl.style & kStyleReadOnly);
        if (tmpl.style & kStylePassword) edit_->setEchoMode(QLineEdit::Password);
        if (tmpl.style & kStyleCenter) edit_->setAlignment(Qt::AlignHCenter | Qt::AlignVCenter);
        SetText(tmpl.caption);
    }
    QWidget* Widget() const override { return edit_; }
    void SetText(const std::string& text) override { edit_->setText(ToQString(text)); }
    std::string Text() const override { return ToUtf8(edit_->text()); }
    void AppendText(const std::string& text) override {
        const bool modified = edit_->isModified();
        edit_->end(false);
        edit_->insert(ToQString(text));
        edit_->setModified(modified);
    }
    bool IsModified() const override { return edit_->isModified(); }
    // Limits count UTF-16 units, as on Windows; 0 restores the default.
    void SetTextLimit(int limit) override { edit_->setMaxLength(limit > 0 ? limit : 32767); }
    void CaretToEnd() override { edit_->end(false); }

  private:
    QLineEdit* edit_;
};

// Shared by the plain and the rich multi-line edit.
template <typename Edit>
class TextDocumentControl : public Control {
  public:
    explicit TextDocumentControl(Edit* edit) : edit_(edit) {}
    QWidget* Widget() const override { return edit_; }
    std::string Text() const override { return FromQtLines(edit_->toPlainText()); }
    // At the end of the document, without touching the rest: the cost is that of `text`.
    void AppendText(const std::string& text) override {
        QTextDocument* document = edit_->document();
        const bool modified = document->isModified();
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(ToQtLines(text, loneCr_));
        document->setModified(modified);
    }
    bool IsModified() const override { return edit_->document()->isModified(); }
    void CaretToEnd() override {
        QTextCursor cursor = edit_->textCursor();
        cursor.movePosition(QTextCursor::End);
        edit_->setTextCursor(cursor);
        edit_->ensureCursorVisible();
    }

  protected:
    void ApplyFrameAndScrolling(const ControlTemplate& tmpl, Qt::ScrollBarPolicy withVScroll) {
        ApplyCommonStyle(edit_, tmpl);
        if (!(tmpl.style & kStyleBorder)) edit_->setFrameShape(QFrame::NoFrame);
        edit_->setVerticalScrollBarPolicy((tmpl.style & kStyleVScroll) ? withVScroll
                                                                       : Qt::ScrollBarAlwaysOff);
        edit_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
        // Tab moves on to the next control, as in every dialog.
        edit_->setTabChangesFocus(true);
    }

    Edit* edit_;
    LoneCarriageReturn loneCr_ = LoneCarriageReturn::Dropped;
};

class PlainEditControl final : public TextDocumentControl<MultiLineEdit> {
  public:
    PlainEditControl(const ControlTemplate& tmpl, QWidget* parent)
        : TextDocumentControl(new MultiLineEdit(parent, tmpl.style & kStyleWantReturn)) {
        // A Windows edit shows the whole window scroll bar whether or not there is more to see.
        ApplyFrameAndScrolling(tmpl, Qt::ScrollBarAlwaysOn);
        edit_->setReadOnly(tmpl.style & kStyleReadOnly);
        edit_->setLineWrapMode((tmpl.style & kStyleAutoHScroll) ? QPlainTextEdit::NoWrap
                                                                : QPlainTextEdit::WidgetWidth);
        SetText(tmpl.caption);
    }
    void SetText(const std::string& text) override {
        edit_->setPlainText(GroupLines(ToQtLines(text, loneCr_), 0));
        edit_->document()->setModified(false);
    }
    // Appends without an undo record: the program's text is not the user's to undo, and a
    // record for each of many thousand lines is memory the box would keep.
    void AppendText(const std::string& text) override {
        QTextDocument* document = edit_->document();
        const bool modified = document->isModified();
        const bool undo = document->isUndoRedoEnabled();
        document->setUndoRedoEnabled(false);
        const int linesBefore =
            static_cast<int>(document->lastBlock().text().count(QChar::LineSeparator));
        QTextCursor cursor(document);
        cursor.movePosition(QTextCursor::End);
        cursor.insertText(GroupLines(ToQtLines(text, loneCr_), linesBefore));
        document->setUndoRedoEnabled(undo);
        document->setModified(modified);
    }
    void SetTextLimit(int limit) override { edit_->SetUserTextLimit(limit); }
};

class RichEditControl final : public TextDocumentControl<QTextEdit> {
  public:
    RichEditControl(const ControlTemplate& tmpl, QWidget* parent)
        : TextDocumentControl(new QTextEdit(parent)), centred_(tmpl.style & kStyleCenter) {
        loneCr_ = LoneCarriageReturn::LineBreak;
        ApplyFrameAndScrolling(tmpl, Qt::ScrollBarAsNeeded);
        edit_->setReadOnly(true);
        edit_->setAcceptRichText(false);
        SetText(tmpl.caption);
    }
    void SetText(const std::string& text) override {
        edit_->setPlainText(ToQtLines(text, loneCr_));
        if (centred_) {
            QTextCursor all(edit_->document());
            all.select(QTextCursor::Document);
            QTextBlockFormat format;
            format.setAlignment(Qt::AlignHCenter);
            all.mergeBlockFormat(format);
        }
        edit_->document()->setModified(false);
    }

  private:
    bool centred_;
};

}  // namespace

std::unique_ptr<Control> CreateEditControl(const ControlTemplate& tmpl, QWidget* parent) {
    if (tmpl.style & kStyleMultiline) return std::make_unique<PlainEditControl>(tmpl, parent);
    return std::make_unique<LineEditControl>(tmpl, parent);
}

std::unique_ptr<Control> CreateRichEditControl(const ControlTemplate& tmpl, QWidget* parent) {
    return std::make_unique<RichEditControl>(tmpl, parent);
}

}  // namespace zem::platform::qt
