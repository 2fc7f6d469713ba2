#include "update/list/answer_copy.h"

#include <cstring>
#include <new>

namespace zem::update {

std::optional<AnswerCopy> AnswerCopy::Of(std::string_view reply) {
    AnswerCopy copy;
    copy.bytes_.reset(new (std::nothrow) char[reply.size() + 1]);
    if (!copy.bytes_) return std::nullopt;
    std::memcpy(copy.bytes_.get(), reply.data(), reply.size());
    copy.size_ = reply.size();
    return copy;
}

}  // namespace zem::update
