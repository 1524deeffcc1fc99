// One simulated computer's kernel with NDIS, a test protocol and fake adapters.
#pragma once

#include <gtest/gtest.h>

#include <memory>
#include <string>

#include "ddk/kernel.h"
#include "ddk/ndis_system.h"
#include "ndis_fake_miniport.h"
#include "testing/ndis_test_protocol.h"

inline const std::u16string kAdapter = u"\\Device\\{5D1E2A70-0C1B-4F7A-9E0B-1A2B3C4D5E6F}";

class NdisFixture : public ::testing::Test {
  protected:
    std::shared_ptr<FakeMiniport> MakeAdapter(const std::u16string& name = kAdapter) {
        return std::make_shared<FakeMiniport>(name);
    }
    // A refused registration is recorded as a test failure, but the adapter is still returned.
    std::shared_ptr<FakeMiniport> AddAdapter(const std::u16string& name = kAdapter) {
        auto adapter = MakeAdapter(name);
        EXPECT_NE(ndis.AddMiniport(adapter), nullptr);
        return adapter;
    }

    // Order matters: the later members depend on kernel, and reverse destruction lets protocol
    // deregister while the kernel still exists.
    Kernel kernel;
    KernelScope scope{kernel};
    NdisSystem& ndis = NdisSystem::Of(kernel);
    TestProtocol protocol{kernel};
};
