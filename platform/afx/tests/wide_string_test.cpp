// Wide text of the CE edition against the library's UTF-8 text.
#include <gtest/gtest.h>

#include "afxwin.h"

namespace {

// Checks that bytes widened one by one become Latin-1 characters and then UTF-8 in a CString, and
// that comparing, slicing, searching and raw buffer writes on CStringW respect its length.
TEST(WideStringTest, BytesWidenOneByOneAndReachTheLibraryAsUtf8) {
    const BYTE ssid[] = {'C', 'a', 'f', 0xE9, 0x00, 'x'};
    const CStringW wide = afx::WidenBytes(ssid, 6);
    EXPECT_EQ(wide.GetLength(), 6);  // the NUL inside an SSID is a character too
    EXPECT_EQ(wide[3], u'\u00E9');
    const CString text = afx::WidenBytes(ssid, 4);
    EXPECT_EQ(text, "Caf\xC3\xA9");
    EXPECT_EQ(CStringW(text), CStringW(u"Caf\u00E9"));
}

TEST(WideStringTest, ComparisonEditingAndBuffers) {
    const CStringW name(u"\\DEVICE\\AX10_1");
    EXPECT_EQ(name.CompareNoCase(u"\\device\\ax10_1"), 0);
    EXPECT_LT(name.Compare(u"\\DEVICE\\AX10_2"), 0);
    EXPECT_EQ(name.Mid(8), CStringW(u"AX10_1"));
    EXPECT_EQ(name.Left(7), u"\\DEVICE");
    EXPECT_EQ(name.Find(u'_'), 12);
    // The start of 20 lies past the 14 characters, so the search ends before it looks.
    EXPECT_EQ(name.Find(u'_', 20), -1);

    CStringW buffer;
    WCHAR* raw = buffer.GetBuffer(16);
    raw[0] = u'O';
    raw[1] = u'K';
    raw[2] = 0;
    // Cuts the 16 characters back to the two before the NUL.
    buffer.ReleaseBuffer();
    EXPECT_EQ(buffer, u"OK");
    EXPECT_TRUE(CStringW(static_cast<const WCHAR*>(nullptr)).IsEmpty());
}

}  // namespace
