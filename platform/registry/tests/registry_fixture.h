// Each test gets its own registry file in a fresh temporary directory.
#pragma once

#include <gtest/gtest.h>

#include <cstdlib>
#include <filesystem>
#include <string>
#include <vector>

#include "registry/registry.h"

class RegistryTest : public ::testing::Test {
  protected:
    void SetUp() override {
        char pattern[] = "/tmp/registry_test.XXXXXX";
        ASSERT_NE(mkdtemp(pattern), nullptr);
        dir_ = pattern;
        path_ = dir_ + "/registry.db";
        ASSERT_EQ(RegistrySetDatabasePath(path_.c_str()), ERROR_SUCCESS);
    }
    void TearDown() override { std::filesystem::remove_all(dir_); }

    // Creates (or opens) a key for all access; fails the test if that is refused.
    static HKEY Create(HKEY root, const char* path) {
        HKEY key = nullptr;
        EXPECT_EQ(RegCreateKeyExA(root, path, 0, nullptr, REG_OPTION_NON_VOLATILE, KEY_ALL_ACCESS,
                                  nullptr, &key, nullptr),
                  ERROR_SUCCESS)
            << path;
        return key;
    }
    static LONG SetString(HKEY key, const char* name, const std::string& text) {
        return RegSetValueExA(key, name, 0, REG_SZ, reinterpret_cast<const BYTE*>(text.c_str()),
                              static_cast<DWORD>(text.size() + 1));
    }
    static std::vector<BYTE> Bytes(const std::string& text) {
        return std::vector<BYTE>(text.begin(), text.end());
    }

    std::string dir_;
    std::string path_;
};
