// UTF-16 text as a file holds it (Notepad's "Unicode"), turned into UTF-8. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace zem::text {

enum class ByteOrder { Little, Big };

// Every pair of bytes a UTF-16 unit in `order`; a lone surrogate and an odd last byte become
// U+FFFD, so the result is always valid UTF-8.
std::string Utf16BytesToUtf8(std::string_view bytes, ByteOrder order);

}  // namespace zem::text
