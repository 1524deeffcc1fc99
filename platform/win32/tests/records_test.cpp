// The records' sizes and offsets are pinned by static_asserts in their headers; these tests
// cover what a static_assert cannot: walking an adapter's BSSID list whose Lengths lie.
#include <gtest/gtest.h>

#include <cstring>
#include <vector>

#include "win32/bssid_list.h"
#include "win32/le.h"
#include "win32/ndis_request.h"
#include "win32/ntstatus.h"
#include "win32/packet_records.h"

namespace {

static_assert(NDIS_STATUS_FAILURE == static_cast<NDIS_STATUS>(0xC0000001));
// NT_SUCCESS goes by the sign of the status, so a pending request passes as a success; code that
// needs a finished one has to compare with STATUS_PENDING as well.
static_assert(!NT_SUCCESS(STATUS_CANCELLED) && NT_SUCCESS(STATUS_PENDING));

// Length stays zero here; the writer fills it in, as the read-back test shows. The SSID is copied
// without a terminator, so SsidLength alone tells where it ends, and the name must fit the
// record's array.
NDIS_WLAN_BSSID_EX Network(const char* ssid, LONG rssi) {
    NDIS_WLAN_BSSID_EX item{};
    item.Ssid.SsidLength = static_cast<ULONG>(std::strlen(ssid));
    std::memcpy(item.Ssid.Ssid, ssid, item.Ssid.SsidLength);
    item.Rssi = rssi;
    item.Configuration.Length = sizeof(NDIS_802_11_CONFIGURATION);
    item.Configuration.DSConfig = 2437000;
    item.InfrastructureMode = Ndis802_11Infrastructure;
    return item;
}

// After the 4-byte count the items lie back to back: 116 bytes at offset 4, 124 at 120 and 116 at
// 244. The buffer is not cut down to the bytes used.
std::vector<BYTE> ThreeNetworks() {
    std::vector<BYTE> list(BSSID_LIST_BUFFER_SIZE);
    BssidListWriter writer(list);
    // Five bytes, deliberately no multiple of 4, so the second item carries three bytes of padding
    // that later tests rely on.
    const BYTE ies[] = {0, 3, 'a', 'b', 'c'};
    EXPECT_TRUE(writer.Append(Network("first", -40)));
    EXPECT_TRUE(writer.Append(Network("second", -50), ies));
    EXPECT_TRUE(writer.Append(Network("third", -60)));
    return list;
}

std::vector<LONG> WalkRssi(std::span<const BYTE> list) {
    std::vector<LONG> seen;
    BssidListReader reader(list);
    NDIS_WLAN_BSSID_EX item;
    while (reader.Next(item)) {
        seen.push_back(item.Rssi);
    }
    return seen;
}

// The first item's Length sits right behind the count, which gives 4 + 116 = 120. The result holds
// only while that Length is intact.
std::size_t SecondItemOffset(std::span<const BYTE> list) {
    return 4 + le::LoadU32(&list[4]);
}

TEST(BssidList, WrittenListReadsBackWithItsInformationElements) {
    const std::vector<BYTE> list = ThreeNetworks();
    BssidListReader reader(list);
    EXPECT_EQ(reader.StatedCount(), 3u);

    NDIS_WLAN_BSSID_EX item;
    std::span<const BYTE> ies;
    ASSERT_TRUE(reader.Next(item, &ies));
    EXPECT_EQ(item.Length, NDIS_WLAN_BSSID_EX_FIXED_SIZE);
    EXPECT_TRUE(ies.empty());
    ASSERT_TRUE(reader.Next(item, &ies));
    EXPECT_EQ(std::string(reinterpret_cast<const char*>(item.Ssid.Ssid), item.Ssid.SsidLength),
              "second");
    EXPECT_EQ(item.Length, 124u);  // 116 + 5, rounded up to 4
    EXPECT_EQ(item.Configuration.DSConfig, 2437000u);
    ASSERT_EQ(ies.size(), 5u);
    EXPECT_EQ(ies[2], 'a');
    ASSERT_TRUE(reader.Next(item, &ies));
    EXPECT_EQ(item.Rssi, -60);
    EXPECT_FALSE(reader.Next(item));

    // The index counts from zero: 2 is the third item and 3 is one past the end.
    ASSERT_TRUE(FindBssid(list, 2, item));
    EXPECT_EQ(item.Rssi, -60);
    EXPECT_FALSE(FindBssid(list, 3, item));
}

// Each case damages the second item; the walk must give the first item and stop there.
struct HostileCase {
    const char* name;
    ULONG secondLength;
};

class HostileLength : public testing::TestWithParam<HostileCase> {};

TEST_P(HostileLength, WalkStopsBeforeTheDamagedItem) {
    std::vector<BYTE> list = ThreeNetworks();
    le::StoreU32(&list[SecondItemOffset(list)], GetParam().secondLength);
    EXPECT_EQ(WalkRssi(list), std::vector<LONG>{-40});
}

// Zero would keep a walk on the same item for good, and 115 is one byte short of the fixed part.
// The last case catches a sum done in 32 bits: 120 + 0xFFFFFFF0 wraps to 104, which looks like an
// offset inside the buffer.
INSTANTIATE_TEST_SUITE_P(Lengths, HostileLength,
                         testing::Values(HostileCase{"Zero", 0},
                                         HostileCase{"ShorterThanTheFixedPart", 115},
                                         HostileCase{"PastTheBuffer", BSSID_LIST_BUFFER_SIZE},
                                         HostileCase{"WrapsThe32BitOffset", 0xFFFFFFF0}),
                         [](const testing::TestParamInfo<HostileCase>& info) {
                             // The name becomes part of the test's name, so it must be unique and
                             // hold no spaces or punctuation.
                             return info.param.name;
                         });

TEST(BssidList, ItemEndingExactlyAtTheBufferEndIsRead) {
    std::vector<BYTE> list = ThreeNetworks();
    const std::size_t second = SecondItemOffset(list);
    list.resize(second + 124);      // the buffer ends where the second item ends
    le::StoreU32(list.data(), 50);  // and claims more items than it holds
    EXPECT_EQ(WalkRssi(list), (std::vector<LONG>{-40, -50}));
    // The byte dropped is only padding, but Length counts it, so the item no longer fits and is
    // refused whole.
    list.pop_back();
    EXPECT_EQ(WalkRssi(list), std::vector<LONG>{-40});
}

TEST(BssidList, InformationElementsAreClippedToTheItem) {
    std::vector<BYTE> list = ThreeNetworks();
    const std::size_t second = SecondItemOffset(list);
    // The stated size runs far past the item. What is left is 124 - 116 = 8 bytes: the five real
    // ones and the three of padding.
    le::StoreU32(&list[second + offsetof(NDIS_WLAN_BSSID_EX, IELength)], 0xFFFFFFFF);
    BssidListReader reader(list);
    NDIS_WLAN_BSSID_EX item;
    std::span<const BYTE> ies;
    ASSERT_TRUE(reader.Next(item, &ies));
    ASSERT_TRUE(reader.Next(item, &ies));
    EXPECT_EQ(ies.size(), 124u - NDIS_WLAN_BSSID_EX_FIXED_SIZE);
}

TEST(BssidList, UnalignedItemsAndTinyBuffers) {
    // A first item one byte longer than its fixed part puts the next ones at odd offsets.
    const std::vector<BYTE> aligned = ThreeNetworks();
    const std::size_t second = SecondItemOffset(aligned);
    // The extra byte moves the second item from 120 to 121 and the third from 244 to 245. The
    // first Length must grow to 117 to match, or the walk would land one byte early.
    std::vector<BYTE> shifted(aligned.begin(), aligned.begin() + second);
    shifted.push_back(0);
    shifted.insert(shifted.end(), aligned.begin() + second, aligned.end());
    le::StoreU32(&shifted[4], NDIS_WLAN_BSSID_EX_FIXED_SIZE + 1);
    EXPECT_EQ(WalkRssi(shifted), (std::vector<LONG>{-40, -50, -60}));

    EXPECT_TRUE(WalkRssi({}).empty());
    // The count claims over four billion items, but no byte follows for the first.
    const BYTE countOnly[] = {0xFF, 0xFF, 0xFF, 0xFF};
    EXPECT_TRUE(WalkRssi(countOnly).empty());
}

TEST(BssidList, WriterRefusesItemsThatDoNotFit) {
    std::vector<BYTE> list(4 + 2 * NDIS_WLAN_BSSID_EX_FIXED_SIZE);
    BssidListWriter writer(list);
    EXPECT_TRUE(writer.Append(Network("a", -1)));
    const BYTE oneIe[] = {1};
    EXPECT_FALSE(writer.Append(Network("b", -2), oneIe));  // 120 bytes, 116 left
    // A refused Append must leave the writer as it was: the same network without the extra byte
    // takes exactly the 116 bytes left.
    EXPECT_TRUE(writer.Append(Network("b", -2)));
    EXPECT_FALSE(writer.Append(Network("c", -3)));
    EXPECT_EQ(writer.Count(), 2u);
    // BytesUsed includes the count: 4 + 2 * 116 = 236.
    EXPECT_EQ(writer.BytesUsed(), list.size());
    EXPECT_EQ(WalkRssi(list), (std::vector<LONG>{-1, -2}));

    // Three bytes cannot even hold the count, so the first Append has to fail.
    BYTE tiny[3] = {};
    BssidListWriter none(tiny);
    EXPECT_FALSE(none.Append(Network("a", -1)));
}

}  // namespace
