#include "adapter_fixture.h"

namespace {

using Association = AdapterFixture;

TEST_F(Association, CompletesAfterTheDelayWithTheNamedNetwork) {
    world.AddNetwork(Network(1, "home"));
    world.AddNetwork(Network(2, "cafe", 11, -40));
    SimAdapter& adapter = Make(AdapterModel::AX10);
    Pass(1s);
    ASSERT_TRUE(Associated(adapter));  // started without a stored SSID: any network

    ASSERT_EQ(SetSsid(adapter, "home"), NDIS_STATUS_SUCCESS);
    adapter.TakeMediaEvents();
    EXPECT_FALSE(Associated(adapter));
    EXPECT_EQ(CurrentSsid(adapter), "");
    Pass(AssociationDelay - 1ms);
    EXPECT_FALSE(Associated(adapter));
    Pass(1ms);
    ASSERT_TRUE(Associated(adapter));
    EXPECT_EQ(CurrentSsid(adapter), "home");
    EXPECT_EQ(Ulong(adapter, OID_KS_CHANNEL), 6u);
    EXPECT_EQ(adapter.TakeMediaEvents(), std::vector<MediaEvent>{MediaEvent::Connect});
}

}  // namespace
