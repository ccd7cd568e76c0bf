#pragma once

#include <cstdint>

namespace vrn {

class Profile;

// The options kept for the whole run and stored in the profile's "Option" section.
struct AppOptions {
    int m_bMakeBatch = 1;  // "MakeBatch": write the merge batch file after a split
    int m_bHeader = 1;     // "Header": write a piece header at the start of every piece
    int m_nNaming = 0;     // "File": NamingScheme 0-3 (taken unchanged when out of range)
    int m_bChecksum = 0;   // "Checksum": write the SHA-256 list of the pieces after a split
    // "CustomSize": the capacity of the size list's custom entry in bytes, header included;
    // 0 while none is set (a stored text that is no size reads as 0 too).
    std::int64_t m_nCustomSize = 0;
    int m_bRecovery = 0;          // "Recovery": write PAR2 recovery files after a split
    int m_nRecoveryPercent = 10;  // "RecoveryPercent": their redundancy, 1-100
};

inline constexpr int kMinRecoveryPercent = 1;
inline constexpr int kMaxRecoveryPercent = 100;
inline constexpr int kDefaultRecoveryPercent = 10;

// Whether a merge batch file can rebuild pieces split with these options. It joins whole pieces:
// with headers (bHeader) it would rebuild a broken file, and under one name for all pieces
// (nNaming 3, "変更なし") there is nothing to join. Where it cannot, the stored batch flag
// does nothing and the settings dialog shows it off.
bool MergeBatchFits(int bHeader, int nNaming);

// Whether a split with these options writes the merge batch file.
bool MakesMergeBatch(const AppOptions& options);

AppOptions ReadAppOptions(const Profile& profile);
void WriteAppOptions(const Profile& profile, const AppOptions& options);

}  // namespace vrn
