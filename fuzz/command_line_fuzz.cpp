// The command line comes from whoever starts the program: any argument list must parse without
// a crash into start values that the main dialog can show.
#include <algorithm>
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "app/command_line.h"

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* pData, std::size_t nSize) {
    // Arguments are separated by NUL bytes, as they lie in the process's argument block.
    std::vector<std::string> args(1);
    for (std::size_t i = 0; i < nSize; ++i) {
        if (pData[i] == 0) {
            args.emplace_back();
        } else {
            args.back().push_back(static_cast<char>(pData[i]));
        }
    }
    // Decided by the text alone, so that a run does not depend on the machine's files.
    const vrn::PathExists exists = [](const std::string& strPath) { return strPath == "/"; };
    vrn::CSplitterCommandLineInfo info;
    vrn::ParseCommandLine(args, info, exists);
    vrn::FindTerminalRequest(args);

    if (info.m_nOperation < 0 || info.m_nOperation > 1 || info.m_nSize < 0 || info.m_nSize > 5) {
        std::abort();
    }
    if (!info.m_strFolder.empty() && info.m_strFile.empty()) {
        std::abort();
    }
    for (const std::string* pField : {&info.m_strFile, &info.m_strFolder}) {
        if (!pField->empty() && std::find(args.begin(), args.end(), *pField) == args.end()) {
            std::abort();
        }
        if (!pField->empty() && vrn::IsSwitchArgument(*pField, exists)) {
            std::abort();
        }
    }
    return 0;
}
