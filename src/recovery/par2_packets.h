#pragma once

#include <array>
#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "platform/md5.h"

namespace vrn::par2 {

// The packets of a PAR 2.0 recovery file: a 64-byte header (magic, length,
// MD5 of the rest, recovery set ID, type) and a body; integers little-endian, lengths multiples
// of 4.

using Id = std::array<std::uint8_t, 16>;

constexpr std::size_t kHeaderSize = 64;
constexpr std::string_view kMagic{"PAR2\0PKT", 8};
constexpr std::string_view kTypeMain{"PAR 2.0\0Main\0\0\0\0", 16};
constexpr std::string_view kTypeFileDesc{"PAR 2.0\0FileDesc", 16};
constexpr std::string_view kTypeIfsc{"PAR 2.0\0IFSC\0\0\0\0", 16};
constexpr std::string_view kTypeRecvSlic{"PAR 2.0\0RecvSlic", 16};
constexpr std::string_view kTypeCreator{"PAR 2.0\0Creator\0", 16};
// A file ID, an MD5 digest: both 16 bytes.
constexpr std::size_t kFirstBlockSize = 16 * 1024;  // the "first 16 KiB" of a file's hash

struct SliceCheck {
    Md5Digest m_md5{};
    std::uint32_t m_nCrc = 0;
    bool operator==(const SliceCheck&) const = default;
};

struct FileDescription {
    Id m_fileId{};
    Md5Digest m_md5{};
    Md5Digest m_md5First16k{};
    std::uint64_t m_nLength = 0;
    std::string m_strName;
};

// ID of a file: MD5 of the MD5 of its first 16 KiB, its length and its name.
Id FileIdOf(const Md5Digest& md5First16k, std::uint64_t nLength, std::string_view name);

// Bodies (without header).
std::string MainBody(std::uint64_t nSliceSize, std::span<const Id> recoveryFileIds);
std::string FileDescBody(const FileDescription& file);
std::string IfscBody(const Id& fileId, std::span<const SliceCheck> slices);
std::string CreatorBody(std::string_view creator);
// The recovery set ID: MD5 of the main packet's body.
Id SetIdOf(std::string_view mainBody);

// A whole packet: header then body (whose length must be a multiple of 4).
std::string Packet(const Id& setId, std::string_view type, std::string_view body);
// The header of a recovery slice packet whose body is the exponent and the data, given the MD5
// of set ID, type, exponent and data, computed by the caller as the data is made.
std::string RecoverySliceHeader(const Id& setId, std::uint64_t nDataSize, const Md5Digest& md5);
// An MD5 started with what precedes a recovery slice's data in its hash.
void StartRecoverySliceMd5(Md5& md5, const Id& setId, std::uint32_t nExponent);

// Little-endian helpers.
void PutLe(std::string& out, std::uint64_t nValue, int nBytes);
std::uint64_t GetLe(std::span<const std::byte> bytes);

}  // namespace vrn::par2
