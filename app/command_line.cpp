#include "app/command_line.h"

namespace zem::app {

CCustomCommandLineInfo::~CCustomCommandLineInfo() = default;

void CCustomCommandLineInfo::ParseCommandLine(const std::vector<std::string>& arguments) {
    for (std::size_t i = 0; i < arguments.size(); ++i) {
        std::string param = arguments[i];
        const bool isFlag = !param.empty() && (param[0] == '-' || param[0] == '/');
        if (isFlag) param.erase(0, 1);
        ParseParam(param, isFlag, i + 1 == arguments.size());
    }
}

void CCustomCommandLineInfo::ParseParam(const std::string& param, bool, bool) {
    if (param == "e") m_eFlag = 1;
    if (param == "b") m_bFlag = 1;
    if (param == "q") m_qFlag = 1;
}

}  // namespace zem::app
