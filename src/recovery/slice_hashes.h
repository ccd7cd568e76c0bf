#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <vector>

#include "platform/md5.h"
#include "recovery/par2_packets.h"

namespace vrn {

// The hashes a PAR2 set keeps of one file, made from its bytes in order: the whole file's MD5,
// that of its first 16 KiB, and the MD5 and CRC-32 of every slice (the last one zero-padded).
class FileHasher {
  public:
    explicit FileHasher(std::uint64_t nSliceSize);
    void Update(std::span<const std::byte> data);
    // After the last byte.
    par2::FileDescription Description(const std::string& strName) const;
    std::vector<par2::SliceCheck> TakeSlices();
    std::uint64_t Length() const { return m_nLength; }

  private:
    void EndSlice();

    std::uint64_t m_nSliceSize;
    std::uint64_t m_nLength = 0;
    Md5 m_file;
    Md5 m_first;
    Md5 m_slice;
    std::uint32_t m_nCrc = 0;
    std::uint64_t m_nInSlice = 0;
    Md5Digest m_first16k{};
    bool m_bFirstDone = false;
    std::vector<par2::SliceCheck> m_slices;
};

// The hashes of a slice of data (zero-padded to nSliceSize).
par2::SliceCheck CheckOfSlice(std::span<const std::byte> data, std::uint64_t nSliceSize);

}  // namespace vrn
