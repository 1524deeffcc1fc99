// The receive path racing with the control requests: frames arrive on the adapter's thread
// while handles queue reads, cancel them, clear filters, close, and the adapter leaves. Every
// read must complete exactly once and nothing may touch a freed instance or binding (the address
// and thread sanitizers watch).
#include <thread>

#include "ferrox5_fixture.h"

namespace ferrox5_test {
namespace {

TEST_F(Ferrox5Test, ReceivesRaceWithCancelsClosesAndRemoval) {
    auto adapter = AddAdapter();
    adapter->lookaheadSize = 40;  // half the frames go through NdisTransferData
    ASSERT_EQ(Load(), STATUS_SUCCESS);

    std::atomic<bool> stop{false};
    std::thread indications([&] {
        for (int i = 0; !stop; ++i) {
            adapter->Receive(Frame(i % 2 ? 20 : 100, static_cast<BYTE>(i)));
        }
    });

    std::vector<std::unique_ptr<Read>> reads;
    for (int round = 0; round < 30; ++round) {
        PFILE_OBJECT first = user.OpenAdapter();
        PFILE_OBJECT second = user.OpenAdapter();
        user.SetFilter(first, 0x20);
        user.SetFilter(second, 0x20);
        for (int i = 0; i < 8; ++i) {
            reads.push_back(user.QueueRead(i % 2 ? first : second, 200, i % 3 == 0));
        }
        Completion cancel;
        kernel.Io().DeviceControl(*user.process, first, IOCTL_CANCEL_READ, 0, 0,
                                  reads.back()->buffer.UserAddress(), 256, cancel.Callback());
        user.Cancel(second);
        user.SetFilter(first, 0);
        user.Close(first);
        user.Close(second);
    }
    PFILE_OBJECT last = user.OpenAdapter();
    user.SetFilter(last, 0x20);
    for (int i = 0; i < 8; ++i) {
        reads.push_back(user.QueueRead(last, 200));
    }
    ASSERT_TRUE(ndis.RemoveMiniport(kAdapterName));
    stop = true;
    indications.join();

    for (const auto& read : reads) {
        ASSERT_TRUE(read->done.Wait());
        EXPECT_EQ(read->done.calls, 1);
        const NTSTATUS status = read->done.status;
        // A transfer the leaving adapter still had fails with its NDIS status.
        EXPECT_TRUE(status == STATUS_SUCCESS || status == STATUS_CANCELLED ||
                    status == NDIS_STATUS_ADAPTER_REMOVED)
            << std::hex << status;
    }
}

}  // namespace
}  // namespace ferrox5_test
