// The multi-line edit's widget: Enter and the text limit behave as in a Windows dialog.
// Window thread only.
#pragma once

#include <QPlainTextEdit>

namespace zem::platform::qt {

class MultiLineEdit final : public QPlainTextEdit {
  public:
    // Without `wantReturn`, Enter goes to the dialog's default button (Ctrl+Enter breaks the line).
    MultiLineEdit(QWidget* parent, bool wantReturn);

    // The most characters the user may bring the text to; 0 for no limit. Text that the
    // program sets is not limited.
    void SetUserTextLimit(int limit) { limit_ = limit; }

  protected:
    void keyPressEvent(QKeyEvent* event) override;
    void insertFromMimeData(const QMimeData* source) override;

  private:
    int RoomForUserText() const;

    bool wantReturn_;
    int limit_ = 0;
};

}  // namespace zem::platform::qt
