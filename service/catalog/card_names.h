// Which card names a catalog may hold, judged as the program judges a list's names on the
// card (Windows' rules): a name the program would refuse, or two names that one card folder
// cannot hold apart, make a catalog that no card can take whole, so the load refuses it. The
// service is a program of its own and keeps its own copy of those rules; the service's tests
// hold it to the program's. Any thread.
#pragma once

#include <string>
#include <string_view>

namespace zem::service {

// Why the program refuses `name` as a card path; empty when it takes it. The name is UTF-8
// with backslashes between its segments.
std::string CardNameFault(std::string_view name);

// The name as a Windows folder sees it: each segment without its trailing dots and spaces and
// in one letter case, empty and "." segments left out. Two names with the same key are one
// file on a card.
std::string CardNameKey(std::string_view name);

}  // namespace zem::service
