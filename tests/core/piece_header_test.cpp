/*
 * Checks the header size of a first piece with an eight-byte name.
 */
#include "pieces/piece_header.h"

#include <gtest/gtest.h>

TEST(PieceHeaderSmoke, Builds) {
    vrn::PieceHeader header;
    header.m_nPiece = 1;
    header.m_strName = "data.txt";
    EXPECT_EQ(header.HeaderSize(true), 46);
}
