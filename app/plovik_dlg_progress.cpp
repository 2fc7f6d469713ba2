// What the workers hand over: status text, counter and per-file progress. Strings are taken
// from the board only while the worker waits on the hand-off; some progress posts come
// without one, and then the worker may be writing the board while this runs.
#include "app/format_text.h"
#include "app/plovik_dlg.h"
#include "app/progress_board.h"
#include "res/control_ids.h"

namespace zem::app {

void CPlovikDlg::OnStatusUpdate() {
    ProgressBoard& board = GetProgressBoard();
    const bool handOff = board.statusHandOff.IsRaised();
    if (handOff) m_counterUnit = board.counterUnit;
    const std::int32_t pos = board.counterPos;
    const std::int32_t total = board.counterTotal;
    m_strCount = FormatText("%d/%d %s", pos, total, m_counterUnit.c_str());
    if (handOff) {
        m_statusSync.TakeFromBoard(board.statusText, m_strStatus);
        board.statusHandOff.Clear();
    }
    // The bar's range is 16 bits wide; the text shows the full count.
    m_progressCount.SetRange(1, static_cast<int>(static_cast<std::uint32_t>(total) & 0xFFFF));
    m_progressCount.SetPos(pos);
    UpdateData(false);
    m_editStatus.CaretToEnd();
}

void CPlovikDlg::OnFileProgressUpdate() {
    ProgressBoard& board = GetProgressBoard();
    const bool handOff = board.fileHandOff.IsRaised();
    if (handOff) m_fileName = board.fileName;
    const std::uint32_t size = board.fileSize;
    const std::uint32_t percent = board.filePercent;
    if (handOff) board.fileHandOff.Clear();
    if (size == 0) {
        m_strFileProgress = m_fileName;
        m_progressFile.SetPos(0);
        UpdateData(false);
        m_editStatus.CaretToEnd();
        return;
    }
    m_strFileProgress = FormatText("%s - %u%% (%u B)", m_fileName.c_str(), percent, size);
    SetItemText(res::IDC_FILE_TEXT, m_strFileProgress);
    m_progressFile.SetPos(static_cast<int>(percent));
}

}  // namespace zem::app
