/*
 * Runs one whole split through the scripted host and returns its box texts.
 */
#include "support/split_with_list.h"

#include "support/scripted_host.h"

namespace vrn::test {

std::vector<std::string> SplitWithList(const std::string& strSource, const std::string& strFolder,
                                       bool bHeader) {
    ScriptedJob split;
    split.options.m_bHeader = bHeader ? 1 : 0;
    split.options.m_bMakeBatch = bHeader ? 0 : 1;
    split.options.m_bChecksum = 1;
    split.host.m_saveChoice = SaveFileChoice{strFolder + "/Merge.bat", "Merge.bat"};
    split.engine.m_nOperation = 0;
    split.engine.m_nSize = 1;
    split.engine.m_strFile = strSource;
    split.engine.m_strFolder = strFolder;
    // Queued before OnStart, which asks during the call; a second box would find the queue empty
    // and fail the test.
    split.host.Answer(IDOK);
    split.engine.OnStart();
    return split.Texts();
}

}  // namespace vrn::test
