// The top-level QDialog behind one modal run. It hands the window system's requests to its
// owner: Escape and the close box become the Cancel command, posted calls are delivered.
// Posted calls can come thousands of times a second; the window is painted for them at most
// once per repaint interval, and at once before anything opens over it. Window thread only.
#pragma once

#include <QDialog>
#include <QElapsedTimer>
#include <QTimer>

#include <functional>

namespace zem::platform::qt {

class ChannelTarget;

class DialogWindow final : public QDialog {
  public:
    DialogWindow(QWidget* owner, ChannelTarget& target, std::function<void()> onCancel);

    // Paints what changed while painting waited: before a message box or a dialog opens.
    void PaintNow();

  protected:
    bool event(QEvent* event) override;
    void closeEvent(QCloseEvent* event) override;

  public:
    void reject() override;  // Escape

  private:
    void PaceRepaints();

    ChannelTarget& target_;
    std::function<void()> onCancel_;
    QElapsedTimer sincePaint_;
    QTimer resumePainting_;
    bool paintingHeld_ = false;
};

// PaintNow for every open dialog window.
void PaintOpenWindowsNow();

}  // namespace zem::platform::qt
