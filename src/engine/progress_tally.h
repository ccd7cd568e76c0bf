#pragma once

#include <cstdint>

namespace vrn {

// The bytes a job has copied so far and the bar position they give. The bar follows the rounded
// share of all of them, so it moves however small each chunk is against the whole file, and the
// rounding of one chunk never adds up with that of the next.
class ProgressTally {
  public:
    // A new job: nothing copied, the bar at 0.
    void Restart();
    // Counts nBytes more at dScale bytes per percent and answers the step that takes the bar from
    // the position answered last to the one for all bytes so far. A scale other than the one
    // counted so far belongs to another job, which starts from 0.
    int Add(std::int64_t nBytes, double dScale);

  private:
    std::int64_t m_nBytes = 0;
    double m_dScale = 0.0;
    int m_nPos = 0;
};

}  // namespace vrn
