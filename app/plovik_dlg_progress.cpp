// What the workers hand over: status text, counter and per-file progress. Each handler lowers
// its posted flag before it reads the board, so that whatever a worker changes after the
// reading comes with a new post; posts that find one waiting are left out, and the handler
// shows the latest values.
#include "app/format_text.h"
#include "app/plovik_dlg.h"
#include "app/progress_board.h"
#include "res/control_ids.h"

namespace zem::app {

void CPlovikDlg::OnStatusUpdate() {
    ProgressBoard& board = GetProgressBoard();
    board.statusHandOff.Clear();
    const std::string unit = board.counterUnit.Get();
    const std::int32_t pos = board.counterPos;
    const std::int32_t total = board.counterTotal;
    m_strCount = FormatText("%d/%d %s", pos, total, unit.c_str());
    board.statusText.Read(
        [this](const StatusText& text) { m_statusSync.TakeFromBoard(text, m_strStatus); });
    // The bar's range is 16 bits wide; the text shows the full count.
    m_progressCount.SetRange(1, static_cast<int>(static_cast<std::uint32_t>(total) & 0xFFFF));
    m_progressCount.SetPos(pos);
    UpdateData(false);
    m_editStatus.CaretToEnd();
}

void CPlovikDlg::OnFileProgressUpdate() {
    ProgressBoard& board = GetProgressBoard();
    board.fileHandOff.Clear();
    const std::string name = board.fileName.Get();
    const std::uint32_t size = board.fileSize;
    const std::uint32_t percent = board.filePercent;
    if (size == 0) {
        m_strFileProgress = name;
        m_progressFile.SetPos(0);
        UpdateData(false);
        m_editStatus.CaretToEnd();
        return;
    }
    m_strFileProgress = FormatText("%s - %u%% (%u B)", name.c_str(), percent, size);
    SetItemText(res::IDC_FILE_TEXT, m_strFileProgress);
    m_progressFile.SetPos(static_cast<int>(percent));
}

}  // namespace zem::app
