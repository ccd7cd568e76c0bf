#pragma once

namespace vrn {

class Profile;

// The options kept for the whole run and stored in the profile's "Option" section.
struct AppOptions {
    int m_bMakeBatch = 1;  // "MakeBatch": write the merge batch file after a split
    int m_bHeader = 1;     // "Header": write a piece header at the start of every piece
    int m_nNaming = 0;     // "File": NamingScheme 0-3 (taken unchanged when out of range)
    int m_bChecksum = 0;   // "Checksum": write the SHA-256 list of the pieces after a split
};

AppOptions ReadAppOptions(const Profile& profile);
void WriteAppOptions(const Profile& profile, const AppOptions& options);

}  // namespace vrn
