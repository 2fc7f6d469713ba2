#include "platform/ui/qt/multi_line_edit.h"

#include <QKeyEvent>
#include <QMimeData>
#include <QTextCursor>

#include <climits>

namespace zem::platform::qt {

MultiLineEdit::MultiLineEdit(QWidget* parent, bool wantReturn)
    : QPlainTextEdit(parent), wantReturn_(wantReturn) {}

int MultiLineEdit::RoomForUserText() const {
    if (limit_ <= 0) return INT_MAX;
    const QTextCursor cursor = textCursor();
    const int length = document()->characterCount() - 1;  // without the closing separator
    const int selected = cursor.selectionEnd() - cursor.selectionStart();
    return limit_ - (length - selected);
}

void MultiLineEdit::keyPressEvent(QKeyEvent* event) {
    const bool enter = event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter;
    if (enter && !wantReturn_ && !(event->modifiers() & Qt::ControlModifier)) {
        event->ignore();  // the dialog takes it
        return;
    }
    const bool adds = enter || (!event->text().isEmpty() && event->text().at(0).isPrint());
    if (adds && !isReadOnly() && RoomForUserText() < 1) return;
    QPlainTextEdit::keyPressEvent(event);
}

void MultiLineEdit::insertFromMimeData(const QMimeData* source) {
    if (!source->hasText() || isReadOnly()) return;
    const int room = RoomForUserText();
    if (room <= 0) return;
    textCursor().insertText(source->text().left(room));
}

}  // namespace zem::platform::qt
