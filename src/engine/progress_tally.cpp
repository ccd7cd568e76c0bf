#include "engine/progress_tally.h"

#include <limits>

#include "engine/engine_messages.h"

namespace vrn {

void ProgressTally::Restart() {
    *this = ProgressTally{};
}

int ProgressTally::Add(std::int64_t nBytes, double dScale) {
    // Two scales that are not numbers never compare equal: each such call starts afresh, at 0.
    if (!(dScale == m_dScale)) {
        Restart();
        m_dScale = dScale;
    }
    if (nBytes > 0) {
        const std::int64_t nRoom = std::numeric_limits<std::int64_t>::max() - m_nBytes;
        m_nBytes += nBytes < nRoom ? nBytes : nRoom;
    }
    const int nPos = ProgressPosition(m_nBytes, dScale);
    const int nStep = nPos - m_nPos;
    m_nPos = nPos;
    return nStep;
}

}  // namespace vrn
