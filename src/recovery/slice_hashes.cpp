/*
 * Computes the MD5 and CRC-32 values that a PAR2 set stores, in one pass over a file's bytes
 * however they are cut up. Update feeds the whole-file hash, the first-block hash and the current
 * slice's hashes together, closing a slice whenever it fills up. After the last byte, Description
 * gives the file's values and TakeSlices pads and hands over those of the slices.
 */
#include "recovery/slice_hashes.h"

#include <zlib.h>

#include <algorithm>
#include <array>

namespace vrn {

namespace {

std::uint32_t Crc(std::uint32_t nCrc, std::span<const std::byte> data) {
    uLong nValue = nCrc;
    while (!data.empty()) {
        // zlib takes the length as a uInt, so larger data goes in parts of at most 1 GiB, each
        // continuing from the last value.
        const std::size_t nCount = std::min<std::size_t>(data.size(), 1U << 30);
        nValue =
            crc32(nValue, reinterpret_cast<const Bytef*>(data.data()), static_cast<uInt>(nCount));
        data = data.subspan(nCount);
    }
    return static_cast<std::uint32_t>(nValue);
}

// Zeros added to both hashes of a short slice.
void AddZeros(Md5& md5, std::uint32_t& nCrc, std::uint64_t nCount) {
    static const std::array<std::byte, 64 * 1024> zeros{};
    while (nCount > 0) {
        const std::size_t nPart =
            static_cast<std::size_t>(std::min<std::uint64_t>(nCount, zeros.size()));
        md5.Update(std::span(zeros).first(nPart));
        nCrc = Crc(nCrc, std::span(zeros).first(nPart));
        nCount -= nPart;
    }
}

}  // namespace

FileHasher::FileHasher(std::uint64_t nSliceSize) : m_nSliceSize(nSliceSize) {}

void FileHasher::Update(std::span<const std::byte> data) {
    m_file.Update(data);
    if (!m_bFirstDone) {
        // m_nLength is still the length before this data, so it must be advanced only after this
        // block.
        const std::size_t nFirst = static_cast<std::size_t>(
            std::min<std::uint64_t>(data.size(), par2::kFirstBlockSize - m_nLength));
        m_first.Update(data.first(nFirst));
        if (m_nLength + nFirst == par2::kFirstBlockSize) {
            m_first16k = m_first.Digest();
            m_bFirstDone = true;
        }
    }
    m_nLength += data.size();
    while (!data.empty()) {
        // Cut at the slice's end: with slices of 1000 bytes and 900 already in, 300 bytes are
        // split into 100 and 200.
        const std::size_t nPart = static_cast<std::size_t>(
            std::min<std::uint64_t>(data.size(), m_nSliceSize - m_nInSlice));
        m_slice.Update(data.first(nPart));
        m_nCrc = Crc(m_nCrc, data.first(nPart));
        m_nInSlice += nPart;
        data = data.subspan(nPart);
        if (m_nInSlice == m_nSliceSize) {
            EndSlice();
        }
    }
}

void FileHasher::EndSlice() {
    m_slices.push_back({m_slice.Digest(), m_nCrc});
    m_slice.Reset();
    m_nCrc = 0;
    m_nInSlice = 0;
}

par2::FileDescription FileHasher::Description(const std::string& strName) const {
    par2::FileDescription file;
    file.m_md5 = m_file.Digest();
    // A file shorter than the first block never sets the flag, so the hash of all its bytes stands
    // in.
    file.m_md5First16k = m_bFirstDone ? m_first16k : m_first.Digest();
    file.m_nLength = m_nLength;
    file.m_strName = strName;
    file.m_fileId = par2::FileIdOf(file.m_md5First16k, m_nLength, strName);
    return file;
}

// To be called once, as the list is moved out. An empty file gives no slices, and a last slice
// that is exactly full gets no padding.
std::vector<par2::SliceCheck> FileHasher::TakeSlices() {
    if (m_nInSlice > 0) {
        AddZeros(m_slice, m_nCrc, m_nSliceSize - m_nInSlice);
        EndSlice();
    }
    return std::move(m_slices);
}

// The data must not be longer than the slice, or the unsigned padding count would wrap around.
par2::SliceCheck CheckOfSlice(std::span<const std::byte> data, std::uint64_t nSliceSize) {
    Md5 md5;
    md5.Update(data);
    std::uint32_t nCrc = Crc(0, data);
    AddZeros(md5, nCrc, nSliceSize - data.size());
    return {md5.Digest(), nCrc};
}

}  // namespace vrn
