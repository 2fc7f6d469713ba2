// When two card names are one file on the card: Windows tells the names in a folder apart
// without letter case and opens a name without its trailing dots and spaces, so "Data\A.txt",
// "data\a.txt." and "DATA\a.txt " all name one file. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace zem::update {

// The name as a Windows folder sees it: each segment without its trailing dots and spaces and
// in one letter case, empty and "." segments left out, joined by backslashes. Two names with
// the same key are one file on a card. UTF-8 in and out; bytes that are not UTF-8 stay as they
// are.
std::string CardNameKey(std::string_view name);

}  // namespace zem::update
