#include "app/progress_board.h"

namespace zem::app {

ProgressBoard& GetProgressBoard() {
    // Never destroyed: a detached worker may still use it while the process ends.
    static ProgressBoard* board = new ProgressBoard;
    return *board;
}

}  // namespace zem::app
