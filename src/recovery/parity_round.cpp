/*
 * Adds up Reed-Solomon products over 16-bit words, collecting inputs in aligned buffers and
 * multiplying them batch by batch on several threads. For each round, Start clears the outputs,
 * then NextInput and Commit take turns for each input. A last Drain must come before Output is
 * read, because up to a whole batch may still be waiting. ShapeRounds finds a length and batch
 * that suit a memory budget.
 */
#include "recovery/parity_round.h"

#include <algorithm>
#include <cstring>
#include <new>
#include <stdexcept>
#include <thread>

#include "recovery/gf16.h"

namespace vrn {

namespace {

constexpr std::size_t kAlign = 64;

// RoundUp(100, 64) is 163 / 64 * 64 = 128, while 128 stays 128.
std::size_t RoundUp(std::size_t n, std::size_t nTo) {
    return (n + nTo - 1) / nTo * nTo;
}

}  // namespace

// Size 0 still takes one block of 64 bytes, so data() is not null; size() gives the size asked
// for.
AlignedBytes::AlignedBytes(std::size_t nSize)
    : m_bytes(static_cast<std::byte*>(::operator new[](
          RoundUp(std::max<std::size_t>(nSize, 1), kAlign), std::align_val_t{kAlign}))),
      m_nSize(nSize) {
    std::memset(m_bytes.get(), 0, nSize);
}

// Memory from the aligned new has to go back through the delete of the same alignment, which the
// default deleter would not use.
void AlignedBytes::Free::operator()(std::byte* p) const {
    ::operator delete[](p, std::align_val_t{kAlign});
}

// With 4 outputs, no extra buffers and 48 MiB, there are 20 buffers to plan for. Slices of 1 MiB
// fit whole, and the 44 MiB left give a batch of 44. Slices of 4 MiB do not, so the length becomes
// 2516544 bytes and the batch 16. nSliceSize must not be 0, as the length is a divisor.
RoundShape ShapeRounds(std::size_t nOutputs, std::uint64_t nSliceSize, std::size_t nExtra,
                       std::size_t nBudget) {
    constexpr std::size_t kMinBatch = 16;
    const std::size_t nBuffers = nOutputs + nExtra + kMinBatch;
    RoundShape shape;
    if (nSliceSize * nBuffers <= nBudget) {
        shape.m_nLength = static_cast<std::size_t>(nSliceSize);
    } else {
        shape.m_nLength = std::max<std::size_t>(kAlign, nBudget / nBuffers / kAlign * kAlign);
    }
    // Where the outputs alone use up the budget, the min keeps this at 0 instead of wrapping
    // round, and the batch becomes 1.
    const std::size_t nLeft = nBudget - std::min(nBudget, (nOutputs + nExtra) * shape.m_nLength);
    shape.m_nBatch = std::clamp<std::size_t>(nLeft / shape.m_nLength, 1, 256);
    return shape;
}

// The library may report 0 when it cannot tell the number of cores.
unsigned ComputeThreads() {
    return std::max(1U, std::thread::hardware_concurrency());
}

void MultiplyAccumulate(std::span<const std::byte* const> inputs,
                        std::span<const std::uint16_t> coefficients,
                        std::span<std::byte* const> outputs, std::size_t nLength,
                        unsigned nThreads) {
    if (inputs.empty() || outputs.empty() || nLength == 0) {
        return;
    }
    // Parts of at least 16 KiB of each region, so that a call is worth its set-up; where the
    // parts are fewer than the threads, the outputs are shared out too.
    const std::size_t nPartSize =
        RoundUp(std::max<std::size_t>((nLength + nThreads - 1) / std::max(1U, nThreads), 16 * 1024),
                kAlign);
    const std::size_t nParts = (nLength + nPartSize - 1) / nPartSize;
    // 40 KiB on 8 threads make 3 parts of at most 16 KiB, so with 10 outputs there are (8 + 2) / 3
    // = 3 groups, and group 0 takes outputs 0, 3, 6 and 9.
    const std::size_t nGroups = std::min<std::size_t>(
        outputs.size(), std::max<std::size_t>(1, (nThreads + nParts - 1) / nParts));
    // Each pair of part and group writes output bytes that no other pair touches, so no lock is
    // needed.
    const auto work = [&](std::size_t nPart, std::size_t nGroup) {
        const std::size_t nFrom = nPart * nPartSize;
        const std::size_t nCount = std::min(nPartSize, nLength - nFrom);
        // Input by input: each input's part stays in the cache while the outputs take it in.
        for (std::size_t i = 0; i < inputs.size(); ++i) {
            for (std::size_t j = nGroup; j < outputs.size(); j += nGroups) {
                gf16::MulAddRegion(inputs[i] + nFrom, outputs[j] + nFrom,
                                   coefficients[i * outputs.size() + j], nCount);
            }
        }
    };
    if (nParts * nGroups == 1) {
        work(0, 0);
        return;
    }
    // The threads are joined when this vector goes, before the work and the spans they refer to.
    std::vector<std::jthread> threads;
    threads.reserve(nParts * nGroups);
    for (std::size_t nPart = 0; nPart < nParts; ++nPart) {
        for (std::size_t nGroup = 0; nGroup < nGroups; ++nGroup) {
            threads.emplace_back(work, nPart, nGroup);
        }
    }
}

// The buffers are sized from m_nStride and m_nBatch, so those members must stay declared before
// them.
ParityRound::ParityRound(std::size_t nOutputs, std::size_t nLength, std::size_t nBatch,
                         unsigned nThreads)
    : m_nOutputs(nOutputs),
      m_nStride(RoundUp(nLength, kAlign)),
      m_nLength(nLength),
      m_nBatch(std::max<std::size_t>(nBatch, 1)),
      m_nThreads(nThreads),
      m_outputs(m_nStride * nOutputs),
      m_inputs(m_nStride * m_nBatch) {
    m_coefficients.reserve(m_nBatch * nOutputs);
}

// A shorter round keeps the stride, so the rows stay where they are. The length must be even
// because the words have 16 bits. Inputs still waiting are dropped.
void ParityRound::Start(std::size_t nLength) {
    if (nLength > m_nStride || nLength % 2 != 0) {
        throw std::logic_error("a parity round longer than its buffers");
    }
    m_nLength = nLength;
    m_nPending = 0;
    m_coefficients.clear();
    // Products are XORed into the outputs, so leftovers of the last round would mix with the new
    // one.
    std::memset(m_outputs.data(), 0, m_outputs.size());
}

// Without a Commit in between, the same buffer is given out again, cleared.
std::span<std::byte> ParityRound::NextInput() {
    if (m_nPending == m_nBatch) {
        Drain();
    }
    const std::span<std::byte> input = m_inputs.Span().subspan(m_nPending * m_nStride, m_nLength);
    std::memset(input.data(), 0, input.size());
    return input;
}

// Takes exactly one coefficient for each output: they are found by position, so a different count
// would shift those of the inputs after it.
void ParityRound::Commit(std::span<const std::uint16_t> coefficients) {
    m_coefficients.insert(m_coefficients.end(), coefficients.begin(), coefficients.end());
    ++m_nPending;
}

// Adds to the outputs without clearing them, so it may run many times in a round; with nothing
// waiting it changes nothing.
void ParityRound::Drain() {
    std::vector<const std::byte*> inputs;
    for (std::size_t n = 0; n < m_nPending; ++n) {
        inputs.push_back(m_inputs.data() + n * m_nStride);
    }
    std::vector<std::byte*> outputs;
    for (std::size_t n = 0; n < m_nOutputs; ++n) {
        outputs.push_back(m_outputs.data() + n * m_nStride);
    }
    MultiplyAccumulate(inputs, m_coefficients, outputs, m_nLength, m_nThreads);
    m_nPending = 0;
    m_coefficients.clear();
}

}  // namespace vrn
