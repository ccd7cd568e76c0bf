#pragma once

#include <cstddef>
#include <cstdint>
#include <memory>
#include <span>
#include <vector>

namespace vrn {

// Memory aligned for gf-complete's vector code, zero-filled.
class AlignedBytes {
  public:
    AlignedBytes() = default;
    explicit AlignedBytes(std::size_t nSize);
    std::byte* data() const { return m_bytes.get(); }
    std::size_t size() const { return m_nSize; }
    std::span<std::byte> Span() const { return {m_bytes.get(), m_nSize}; }

  private:
    struct Free {
        void operator()(std::byte* p) const;
    };
    std::unique_ptr<std::byte[], Free> m_bytes;
    std::size_t m_nSize = 0;
};

// outputs[j] ^= sum over i of coefficients[i * outputs + j] * inputs[i], over nLength bytes of
// each, on nThreads threads (split by word range, and by output where the range is short).
void MultiplyAccumulate(std::span<const std::byte* const> inputs,
                        std::span<const std::uint16_t> coefficients,
                        std::span<std::byte* const> outputs, std::size_t nLength,
                        unsigned nThreads);

// One round of the Reed-Solomon products over one word range of every slice: inputs are given
// one by one with their coefficient for each output and worked on in batches, so that the
// memory is the outputs plus one batch.
class ParityRound {
  public:
    ParityRound(std::size_t nOutputs, std::size_t nLength, std::size_t nBatch, unsigned nThreads);

    std::size_t Length() const { return m_nLength; }
    // Starts a round of nLength bytes (at most the constructor's) with zero outputs.
    void Start(std::size_t nLength);
    // The buffer for the next input, zero-filled; give it its coefficients with Commit.
    std::span<std::byte> NextInput();
    void Commit(std::span<const std::uint16_t> coefficients);
    // Works off the inputs given so far.
    void Drain();
    std::span<std::byte> Output(std::size_t n) const {
        return m_outputs.Span().subspan(n * m_nStride, m_nLength);
    }
    std::size_t Outputs() const { return m_nOutputs; }

  private:
    std::size_t m_nOutputs;
    std::size_t m_nStride;  // the constructor's length rounded up for alignment
    std::size_t m_nLength;
    std::size_t m_nBatch;
    unsigned m_nThreads;
    AlignedBytes m_outputs;
    AlignedBytes m_inputs;
    std::vector<std::uint16_t> m_coefficients;
    std::size_t m_nPending = 0;
};

// The round length and batch for nOutputs slices (of nSliceSize bytes) kept at once and
// nExtra more buffers of the round's length, within nBudget bytes: whole slices where they fit,
// else a multiple of 64 bytes.
struct RoundShape {
    std::size_t m_nLength = 0;
    std::size_t m_nBatch = 0;
};
RoundShape ShapeRounds(std::size_t nOutputs, std::uint64_t nSliceSize, std::size_t nExtra,
                       std::size_t nBudget);
constexpr std::size_t kRoundBudget = 48 << 20;

// The threads to compute on: every core.
unsigned ComputeThreads();

}  // namespace vrn
