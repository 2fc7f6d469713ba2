#include "app/status_box_sync.h"

#include <string_view>

namespace zem::app {

bool StatusBoxSync::StillPrefix(const Copy& copy, const StatusText& source,
                                std::uint64_t targetGen) {
    return copy.known && copy.sourceGeneration == source.Generation() &&
           copy.targetGeneration == targetGen && copy.length <= source.size();
}

void StatusBoxSync::TakeFromBoard(const StatusText& board, StatusText& member) {
    if (StillPrefix(member_, board, member.Generation()) && member.size() == member_.length) {
        member += std::string_view(board.str()).substr(member_.length);
    } else {
        member = board.str();
    }
    member_ = Copy{true, board.Generation(), member.Generation(), board.size()};
}

void StatusBoxSync::Show(platform::Dialog& dialog, int boxId, const StatusText& member) {
    if (!dialog.IsItemModified(boxId) && StillPrefix(box_, member, 0)) {
        if (box_.length < member.size())
            dialog.AppendItemText(boxId, member.str().substr(box_.length));
    } else {
        dialog.SetItemText(boxId, member);
    }
    box_ = Copy{true, member.Generation(), 0, member.size()};
}

bool StatusBoxSync::BoxHolds(const platform::Dialog& dialog, int boxId,
                             const StatusText& member) const {
    return !dialog.IsItemModified(boxId) && StillPrefix(box_, member, 0) &&
           box_.length == member.size();
}

}  // namespace zem::app
