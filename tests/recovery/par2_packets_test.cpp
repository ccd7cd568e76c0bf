/*
 * Checks the byte layout of PAR2 packets, the reader that gathers them from a byte source, and the
 * names given to recovery volumes. The layout tests look at fixed offsets in freshly built
 * packets. The reader tests join packets into strings, alter or cut them, and pass them through
 * Memory() to a new PacketCollector per case, whose TheSet() yields a set only if enough packets
 * survived.
 */
#include "recovery/par2_packets.h"

#include <gtest/gtest.h>

#include <cstring>

#include "recovery/par2_reader.h"
#include "recovery/recovery_writer.h"

namespace vrn {
namespace {

// The source refers to the caller's string, which must outlive every read. An offset at or past
// the end yields 0, and a read across the end is cut short: 8 bytes asked at offset 8 of a 10-byte
// string give 2.
par2::ByteSource Memory(const std::string& bytes) {
    return {static_cast<std::int64_t>(bytes.size()),
            [&bytes](std::span<std::byte> buffer, std::int64_t nOffset) {
                const auto nAt = static_cast<std::size_t>(nOffset);
                const std::size_t nCount =
                    nAt >= bytes.size() ? 0 : std::min(buffer.size(), bytes.size() - nAt);
                std::memcpy(buffer.data(), bytes.data() + nAt, nCount);
                return nCount;
            }};
}

// A set of one file of 10 bytes in 8-byte slices, in packets.
struct SmallSet {
    par2::FileDescription file;
    par2::Id setId{};
    std::string bytes;
    SmallSet() {
        file.m_strName = "data.001";
        file.m_nLength = 10;
        file.m_fileId = par2::FileIdOf(file.m_md5First16k, 10, file.m_strName);
        // Order matters: the main body holds the file ID, the set ID is computed from that body,
        // and each packet then carries the set ID.
        const std::string main = par2::MainBody(8, std::span(&file.m_fileId, 1));
        setId = par2::SetIdOf(main);
        // The main packet comes first, which the tests below rely on when they change bytes 8, 15
        // and 67. The two slice checks match 10 bytes in 8-byte slices, the second slice being
        // partly filled.
        bytes = par2::Packet(setId, par2::kTypeMain, main) +
                par2::Packet(setId, par2::kTypeFileDesc, par2::FileDescBody(file)) +
                par2::Packet(setId, par2::kTypeIfsc,
                             par2::IfscBody(file.m_fileId, std::vector<par2::SliceCheck>(2)));
    }
};

TEST(Par2Packets, HeaderLayoutAndHash) {
    const par2::Id setId{1, 2, 3};
    const std::string packet = par2::Packet(setId, par2::kTypeCreator, par2::CreatorBody("ab"));
    // 64 bytes of header, then the 2-byte text padded to a multiple of 4.
    ASSERT_EQ(packet.size(), 68U);
    // The explicit length keeps the NUL inside the literal from ending the string early.
    EXPECT_EQ(packet.substr(0, 8), std::string("PAR2\0PKT", 8));
    EXPECT_EQ(static_cast<unsigned char>(packet[8]), 68);
    EXPECT_EQ(packet.substr(64), std::string("ab\0\0", 4));
    // The hash covers everything from the set ID on.
    const Md5Digest md5 = Md5Of(std::as_bytes(std::span(packet)).subspan(32));
    EXPECT_EQ(std::memcmp(packet.data() + 16, md5.data(), 16), 0);
}

TEST(Par2Packets, FileIdsAreSortedAsLittleEndianNumbers) {
    par2::Id low{}, high{};
    low[0] = 0xFF;    // least significant byte
    high[15] = 0x01;  // most significant byte
    const std::string body = par2::MainBody(4, std::vector<par2::Id>{high, low});
    // The IDs start after the 8-byte slice size and the 4-byte count, at 12 and 28. A plain
    // comparison from the first byte would put high first, since it starts with 0 and low with
    // 0xFF.
    EXPECT_EQ(static_cast<unsigned char>(body[12]), 0xFF);
    EXPECT_EQ(static_cast<unsigned char>(body[28 + 15]), 0x01);
}

TEST(Par2Reader, ReadsItsOwnPacketsAndSkipsDamagedAndUnknownOnes) {
    SmallSet small;
    struct Case {
        const char* name;
        std::string bytes;
        int nDamaged;
    };
    std::string damaged = small.bytes;
    damaged[64 + 3] ^= 1;  // the main packet's body
    const std::string unknown =
        par2::Packet(small.setId, std::string_view("PAR 2.0\0Unknown\0", 16), "abcd");
    const Case cases[] = {
        {"plain", small.bytes, 0},
        {"unknown packet and garbage first", "junk" + unknown + small.bytes + "tail", 0},
        {"a damaged main packet, then a whole copy", damaged + small.bytes, 1},
    };
    for (const Case& c : cases) {
        par2::PacketCollector collector;
        collector.Read(Memory(c.bytes), 0);
        const auto set = collector.TheSet();
        ASSERT_TRUE(set) << c.name;
        EXPECT_EQ(set->first, small.setId) << c.name;
        EXPECT_EQ(par2::CheckSet(set->second), par2::SetFault::None) << c.name;
        EXPECT_EQ(set->second.m_files.at(small.file.m_fileId).m_strName, "data.001");
        EXPECT_EQ(collector.DamagedPackets(), c.nDamaged) << c.name;
    }
}

TEST(Par2Reader, LengthsThatLieAndTruncatedPacketsAreSkipped) {
    SmallSet small;
    std::string longer = small.bytes;
    longer[8] = static_cast<char>(0xF0);  // the main packet claims more than the file holds
    // Byte 15 is the top byte of the little-endian 64-bit length, so the claim is huge yet still
    // positive as a signed number.
    longer[15] = 0x7F;
    std::string odd = small.bytes;
    odd[8] = 66;  // not a multiple of 4
    const std::string cases[] = {longer, odd, small.bytes.substr(0, 70),
                                 std::string("PAR2\0PKT", 8)};
    for (const std::string& bytes : cases) {
        par2::PacketCollector collector;
        collector.Read(Memory(bytes), 0);
        EXPECT_FALSE(collector.TheSet());
    }
}

TEST(Par2Volumes, NamedAsPar2NamesThem) {
    // The start is padded to the digits of the total, not of the last start: 256 + 512 + 432 =
    // 1200 gives four digits although the last start is 768. The count after the plus sign is not
    // padded.
    EXPECT_EQ(VolumeNames("x", std::vector<std::uint32_t>{1, 1, 1}),
              (std::vector<std::string>{"x.vol0+1.par2", "x.vol1+1.par2", "x.vol2+1.par2"}));
    EXPECT_EQ(VolumeNames("x", std::vector<std::uint32_t>{256, 512, 432}),
              (std::vector<std::string>{"x.vol0000+256.par2", "x.vol0256+512.par2",
                                        "x.vol0768+432.par2"}));
    EXPECT_EQ(VolumeNames("x", std::vector<std::uint32_t>(10, 1)).back(), "x.vol09+1.par2");
    EXPECT_EQ(VolumeNames("x", std::vector<std::uint32_t>{18, 17}).front(), "x.vol00+18.par2");
}

}  // namespace
}  // namespace vrn
