// Finding the maker's adapters and keeping them in their slots as they come and go: the
// enumeration's choice, binding by MAC address across unplugging, swapping and replugging, the
// device-list texts, a fifth adapter without a slot, and closing slots down to none.
#include <gtest/gtest.h>

#include "slot_fixture.h"

namespace {

constexpr const char* kA = "{00000000-0000-0000-0000-0000000D000A}";
constexpr const char* kB = "{00000000-0000-0000-0000-0000000D000B}";
constexpr const char* kC = "{00000000-0000-0000-0000-0000000D000C}";
constexpr const char* kD = "{00000000-0000-0000-0000-0000000D000D}";
constexpr const char* kE = "{00000000-0000-0000-0000-0000000D000E}";
const std::string kAx10Item = "Halvo AX10 Wireless LAN Adapter";
const std::string kAx20Item = "Halvo AX20 Wireless USB Adapter";

// One adapter of the scenario; the instance numbers give the enumeration's order.
std::string Adapter(const char* model, const char* deviceName, int instance, bool plugged) {
    char text[400];
    std::snprintf(text, sizeof text,
                  R"({"model": "%s", "mac": "00:0A:1B:00:00:%02X", "instance": %d,
                      "deviceName": "%s", "plugged": %s, "zeroConfig": false})",
                  model, instance, instance, deviceName, plugged ? "true" : "false");
    return text;
}

std::string Computer(const std::vector<std::string>& adapters) {
    std::string list;
    for (const std::string& adapter : adapters) {
        list += (list.empty() ? "" : ", ") + adapter;
    }
    return R"({"os": {"name": "xp", "servicePack": 2}, "adapters": [)" + list + "]}";
}

std::string Item(int item, const std::string& description, int slot) {
    return "item " + std::to_string(item) + " \"" + description + " #" + std::to_string(item) +
           "\" slot " + std::to_string(slot);
}

using Strings = std::vector<std::string>;

class BindingTest : public SlotTest {
  protected:
    BYTE Enumerate() {
        BYTE count = 0xEE;
        EnumerateAdapters(entries, &count);
        return count;
    }
    void Bind(BYTE count) { BindAdapters(host, entries, count); }
    void Release(BYTE count) {
        WhileClockMoves([&] { ReleaseMissingAdapters(host, entries, count); });
    }

    AdapterEntry entries[MaxAdapterEntries];
};

// Another maker's wireless adapter and a wired one are asked and turned away; of five adapters
// of the maker only the first four are looked at.
TEST_F(BindingTest, EnumerationKeepsFourOfTheMakersWirelessAdapters) {
    BootSlots(Computer({
        Adapter("foreign", "{00000000-0000-0000-0000-0000000D00F0}", 7, true),
        Adapter("ethernet", "{00000000-0000-0000-0000-0000000D00F1}", 8, true),
        Adapter("AX10", kA, 9, true),
        Adapter("AX20", kB, 10, true),
        Adapter("11b", kC, 11, true),
        Adapter("AX10", kD, 12, true),
        Adapter("AX10", kE, 13, true),
    }));
    const ULONGLONG before = LastSequence();

    ASSERT_EQ(Enumerate(), 4);

    const char* expected[] = {kA, kB, kC, kD};
    for (int index = 0; index < 4; ++index) {
        EXPECT_STREQ(entries[index].info.name, expected[index]);
        EXPECT_EQ(entries[index].macAddress[5], 9 + index);  // the instance number
        EXPECT_EQ(entries[index].slot, nullptr);
    }
    EXPECT_FALSE(OidsSince(before, "{00000000-0000-0000-0000-0000000D00F0}").empty());
    EXPECT_TRUE(OidsSince(before, kE).empty());
}

// An adapter keeps its slot, DesiredSettings included, while it is away; an adapter swapped in
// takes the first slot that is not open; the list is rebuilt from 0 in enumeration order.
TEST_F(BindingTest, SlotsFollowAdaptersAcrossUnplugSwapAndReplug) {
    BootSlots(Computer({Adapter("AX10", kA, 7, true), Adapter("AX20", kB, 8, true),
                        Adapter("AX10", kC, 9, false)}));
    ASSERT_EQ(Enumerate(), 2);
    Bind(2);
    EXPECT_EQ(host.Take(),
              (Strings{"clear", Item(0, kAx10Item, 0), "enable", "notify 6 0", "opened slot 0",
                       Item(1, kAx20Item, 1), "notify 6 0", "opened slot 1"}));
    EXPECT_EQ(entries[1].slot, &AdapterSlots[1]);
    EXPECT_EQ(OpenSlotCount.load(), 2);
    EXPECT_EQ(CurrentSlot.load(), &AdapterSlots[1]);
    {
        SlotLock hold(AdapterSlots[1]);
        std::strcpy(AdapterSlots[1].state.desired.keyText[0], "abcde");
        AdapterSlots[1].state.desired.desiredZone = 7;
    }

    // B unplugged: its slot closes, the list shows A alone.
    ASSERT_TRUE(computer->Unplug(kB));
    ASSERT_EQ(Enumerate(), 1);
    Release(1);
    EXPECT_EQ(host.Take(), (Strings{"clear", Item(0, kAx10Item, 0), "notify 5 0"}));
    EXPECT_EQ(AdapterSlots[1].Copy().open, 0u);
    EXPECT_EQ(AdapterSlots[1].Copy().handle, -1);
    EXPECT_EQ(AdapterSlots[1].pollThread, nullptr);
    EXPECT_EQ(CurrentSlot.load(), &AdapterSlots[0]);
    EXPECT_EQ(OpenSlotCount.load(), 1);

    // B back: the same slot, its wishes kept.
    ASSERT_TRUE(computer->Plug(kB));
    ASSERT_EQ(Enumerate(), 2);
    Bind(2);
    EXPECT_EQ(host.Take(), (Strings{"clear", Item(0, kAx10Item, 0), Item(1, kAx20Item, 1),
                                    "notify 6 0", "opened slot 1"}));
    AdapterSlotState state = AdapterSlots[1].Copy();
    EXPECT_EQ(state.open, 1u);
    EXPECT_STREQ(state.desired.keyText[0], "abcde");
    EXPECT_EQ(state.desired.desiredZone, 7);

    // B swapped for C between two passes: B's slot closes and C takes it.
    ASSERT_TRUE(computer->Unplug(kB));
    ASSERT_TRUE(computer->Plug(kC));
    ASSERT_EQ(Enumerate(), 2);
    Release(2);
    EXPECT_EQ(host.Take(), (Strings{"clear", Item(0, kAx10Item, 0), "notify 5 0"}));
    Bind(2);
    EXPECT_EQ(host.Take(), (Strings{"clear", Item(0, kAx10Item, 0), Item(1, kAx10Item, 1),
                                    "notify 6 0", "opened slot 1"}));
    EXPECT_STREQ(AdapterSlots[1].Copy().boundInfo.name, kC);

    // B back beside C: its old slot is C's now, so it takes the next free one.
    ASSERT_TRUE(computer->Plug(kB));
    ASSERT_EQ(Enumerate(), 3);
    Bind(3);
    EXPECT_EQ(host.Take(), (Strings{"clear", Item(0, kAx10Item, 0), Item(1, kAx20Item, 2),
                                    "notify 6 0", "opened slot 2", Item(2, kAx10Item, 1)}));
    EXPECT_EQ(OpenSlotCount.load(), 3);
}

// With four slots open, an adapter that replaces one of them before its slot was released gets
// no slot: it is neither listed nor opened.
TEST_F(BindingTest, FifthAdapterGetsNoSlot) {
    BootSlots(Computer({Adapter("AX10", kA, 7, true), Adapter("AX10", kB, 8, true),
                        Adapter("AX10", kC, 9, true), Adapter("AX10", kD, 10, true),
                        Adapter("AX20", kE, 11, false)}));
    ASSERT_EQ(Enumerate(), 4);
    Bind(4);
    host.Take();
    ASSERT_TRUE(computer->Unplug(kD));
    ASSERT_TRUE(computer->Plug(kE));
    const ULONGLONG before = LastSequence();

    ASSERT_EQ(Enumerate(), 4);
    Bind(4);

    EXPECT_EQ(host.Take(), (Strings{"clear", Item(0, kAx10Item, 0), Item(1, kAx10Item, 1),
                                    Item(2, kAx10Item, 2)}));
    EXPECT_EQ(entries[3].slot, nullptr);
    // Asked during the enumeration, never opened by a slot.
    const std::vector<NDIS_OID> asked = OidsSince(before, kE);
    EXPECT_EQ(asked.size(), 3u);
}

// Closing slots: the next open slot becomes current; closing the last one disables the pages
// and asks the view to close the utility.
TEST_F(BindingTest, ClosingDownToNoSlot) {
    BootSlots(Computer({Adapter("AX10", kA, 7, true), Adapter("AX20", kB, 8, true)}));
    ASSERT_EQ(Enumerate(), 2);
    Bind(2);
    host.Take();
    ASSERT_EQ(CurrentSlot.load(), &AdapterSlots[1]);

    WhileClockMoves([&] { CloseSlot(host, AdapterSlots[0]); });
    EXPECT_EQ(host.Take(), (Strings{"notify 5 0"}));
    EXPECT_EQ(CurrentSlot.load(), &AdapterSlots[1]);

    WhileClockMoves([&] { CloseSlot(host, AdapterSlots[1]); });
    EXPECT_EQ(host.Take(), (Strings{"notify 5 0", "disable", "notify 0 2"}));
    EXPECT_EQ(OpenSlotCount.load(), 0);
    EXPECT_EQ(CurrentSlot.load(), &AdapterSlots[1]);  // none open: it stays
    EXPECT_EQ(AdapterSlots[1].pollThread, nullptr);

    // A slot already closed is left alone.
    WhileClockMoves([&] { CloseSlot(host, AdapterSlots[1]); });
    EXPECT_TRUE(host.Take().empty());
    EXPECT_EQ(OpenSlotCount.load(), 0);
}

}  // namespace
