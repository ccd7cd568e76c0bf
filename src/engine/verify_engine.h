#pragma once

#include <optional>
#include <string>
#include <vector>

namespace vrn {

// What one file of a set was found to be.
enum class VerifiedState {
    Good,        // its digest is the one the list records
    Damaged,     // read whole, another digest
    Missing,     // nothing there at all
    Unreadable,  // there, but it cannot be opened or read (access, another program's lock)
};

// Whether the set could be checked, and if not, why.
enum class VerifyVerdict {
    Checked,         // every file the list names was looked at
    NotASetFile,     // the file given is no first piece, merge batch file or checksum list
    ListMissing,     // no checksum list beside the pieces
    ListUnreadable,  // the list is there but cannot be read
    ListMalformed,   // the list's text is not a checksum list
    ListMismatch,    // the list names other files than those of the set
};

struct VerifiedFile {
    std::string m_strName;  // as the list names it, in the pieces' folder
    VerifiedState m_state = VerifiedState::Good;
};

// What verify found; it writes nothing itself, the front end says it.
struct VerifyReport {
    VerifyVerdict m_verdict = VerifyVerdict::NotASetFile;
    std::string m_strList;               // the checksum list's path (empty for NotASetFile)
    std::vector<VerifiedFile> m_pieces;  // in piece order; only when Checked
    // The split file beside the pieces; nullopt when it is not there, as it need not be.
    std::optional<VerifiedFile> m_whole;

    // Checked, and every piece and the split file where it lies beside them good.
    bool AllGood() const;
};

// Compares the pieces of a set, given by its first piece, its merge batch file or its checksum
// list, with the checksum list beside them, without merging. The list must fit the set by the
// rule every merge follows (merge/checksum_match.h); a merge batch file is recognised as the
// merge recognises it.
VerifyReport VerifySet(const std::string& strFile);

}  // namespace vrn
