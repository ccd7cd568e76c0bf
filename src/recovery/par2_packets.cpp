/*
 * Builds PAR 2.0 packets as byte strings. File IDs go into the main body, the hash of that body is
 * the set ID, and Packet needs the set ID to wrap any body. Recovery slices are not assembled
 * here: the caller starts the MD5, feeds the slice data to it, and passes the digest to
 * RecoverySliceHeader.
 */
#include "recovery/par2_packets.h"

#include <algorithm>
#include <cstring>
#include <stdexcept>

namespace vrn::par2 {

namespace {

std::span<const std::byte> Bytes(std::string_view text) {
    return std::as_bytes(std::span(text));
}

void PutBytes(std::string& out, std::span<const std::uint8_t> bytes) {
    out.append(reinterpret_cast<const char*>(bytes.data()), bytes.size());
}

void PadTo4(std::string& out) {
    // Size 5 gets three zero bytes; the outer remainder makes it none, not four, when the size
    // already fits.
    out.append((4 - out.size() % 4) % 4, '\0');
}

// A file ID as the 128-bit little-endian number the main packet sorts by.
bool LessAsNumber(const Id& a, const Id& b) {
    // The last byte is the most significant, so the comparison runs from the back.
    return std::lexicographical_compare(a.rbegin(), a.rend(), b.rbegin(), b.rend());
}

}  // namespace

// Writes the low nBytes bytes, lowest first: 0x1234 in two bytes is 34 12. Higher bits are dropped
// without notice, and nBytes must not exceed 8.
void PutLe(std::string& out, std::uint64_t nValue, int nBytes) {
    for (int n = 0; n < nBytes; ++n) {
        out += static_cast<char>((nValue >> (8 * n)) & 0xFF);
    }
}

std::uint64_t GetLe(std::span<const std::byte> bytes) {
    std::uint64_t nValue = 0;
    for (std::size_t n = bytes.size(); n-- > 0;) {
        nValue = (nValue << 8) | std::to_integer<std::uint64_t>(bytes[n]);
    }
    return nValue;
}

Id FileIdOf(const Md5Digest& md5First16k, std::uint64_t nLength, std::string_view name) {
    std::string data;
    PutBytes(data, md5First16k);
    PutLe(data, nLength, 8);
    // The name is hashed without the padding that FileDescBody adds to it.
    data += name;
    return Md5Of(Bytes(data));
}

std::string MainBody(std::uint64_t nSliceSize, std::span<const Id> recoveryFileIds) {
    std::vector<Id> ids(recoveryFileIds.begin(), recoveryFileIds.end());
    // Sorting a copy makes the body, and so the set ID, independent of the order the caller lists
    // the files in.
    std::sort(ids.begin(), ids.end(), LessAsNumber);
    std::string body;
    PutLe(body, nSliceSize, 8);
    PutLe(body, ids.size(), 4);
    for (const Id& id : ids) {
        PutBytes(body, id);
    }
    return body;
}

std::string FileDescBody(const FileDescription& file) {
    std::string body;
    PutBytes(body, file.m_fileId);
    PutBytes(body, file.m_md5);
    PutBytes(body, file.m_md5First16k);
    PutLe(body, file.m_nLength, 8);
    body += file.m_strName;
    PadTo4(body);
    return body;
}

std::string IfscBody(const Id& fileId, std::span<const SliceCheck> slices) {
    std::string body;
    // 16 bytes of file ID, then 20 for each slice: a 16-byte MD5 and a 4-byte CRC. The sum is a
    // multiple of 4, so no padding is needed.
    body.reserve(16 + 20 * slices.size());
    PutBytes(body, fileId);
    for (const SliceCheck& slice : slices) {
        PutBytes(body, slice.m_md5);
        PutLe(body, slice.m_nCrc, 4);
    }
    return body;
}

std::string CreatorBody(std::string_view creator) {
    std::string body(creator);
    PadTo4(body);
    return body;
}

Id SetIdOf(std::string_view mainBody) {
    return Md5Of(Bytes(mainBody));
}

std::string Packet(const Id& setId, std::string_view type, std::string_view body) {
    if (body.size() % 4 != 0 || type.size() != 16) {
        throw std::logic_error("a packet body is a multiple of 4 bytes");
    }
    // The digest covers what follows it in the packet: set ID, type and body, but neither the
    // magic nor the length.
    Md5 md5;
    md5.Update(setId);
    md5.Update(Bytes(type));
    md5.Update(Bytes(body));
    std::string packet(kMagic);
    PutLe(packet, kHeaderSize + body.size(), 8);
    PutBytes(packet, md5.Digest());
    PutBytes(packet, setId);
    packet += type;
    packet += body;
    return packet;
}

// Hashes the fields in the order Packet does, the exponent being the first 4 bytes of the body;
// the slice data must be added next.
void StartRecoverySliceMd5(Md5& md5, const Id& setId, std::uint32_t nExponent) {
    md5.Reset();
    md5.Update(setId);
    md5.Update(Bytes(kTypeRecvSlic));
    std::string exponent;
    PutLe(exponent, nExponent, 4);
    md5.Update(Bytes(exponent));
}

std::string RecoverySliceHeader(const Id& setId, std::uint64_t nDataSize, const Md5Digest& md5) {
    std::string header(kMagic);
    // The 4 counts the exponent, which is not part of the returned header: the caller writes it
    // after the header and before the data.
    PutLe(header, kHeaderSize + 4 + nDataSize, 8);
    PutBytes(header, md5);
    PutBytes(header, setId);
    header += kTypeRecvSlic;
    return header;
}

}  // namespace vrn::par2
