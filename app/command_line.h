// The program's switches: "b" (one update, then the window closes), "q" (the same with no
// box: every message goes to the status text and the run log) and "e" (the new copy
// finishes the exchange of executables, then updates).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zem::app {

class CCustomCommandLineInfo {
  public:
    CCustomCommandLineInfo() = default;
    virtual ~CCustomCommandLineInfo();

    // Window thread. Calls ParseParam for each argument after the program name, in order,
    // without a leading '-' or '/', as the framework's parser does.
    void ParseCommandLine(const std::vector<std::string>& arguments);

    // One argument. Only the text counts: it must be exactly "b", "q" or "e" (case-sensitive);
    // everything else, file names included, is ignored.
    virtual void ParseParam(const std::string& param, bool isFlag, bool isLast);

    std::int32_t m_eFlag = 0;
    std::int32_t m_bFlag = 0;
    std::int32_t m_qFlag = 0;  // as "b", unattended: no box, every message in the status
};

}  // namespace zem::app
