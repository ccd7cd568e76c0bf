#pragma once

namespace vrn {

// What a step of an engine leads to: on to the next step, the same step again (a new medium, a
// repaired piece, Cancel and then No to the stop question), or the end of the job.
enum class Step {
    Go,
    Repeat,
    Stop,
};

}  // namespace vrn
