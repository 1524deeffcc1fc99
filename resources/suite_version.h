// The version block every program of the suite carries: version 1.52.0.1, written "1, 52, 001" in
// its texts (Ravlan's About box turns ", " into "." and shows "1.52.001").
#pragma once

#include <string>

#include "win32/resource.h"

inline win32::VersionResource SuiteVersion(const std::string& product,
                                           const std::string& moduleName) {
    win32::VersionResource version;
    version.fileVersion[0] = version.productVersion[0] = 1;
    version.fileVersion[1] = version.productVersion[1] = 52;
    version.fileVersion[2] = version.productVersion[2] = 0;
    version.fileVersion[3] = version.productVersion[3] = 1;
    version.strings = {
        {"CompanyName", "Kestrin Networking Inc."},
        {"FileDescription", product},
        {"FileVersion", "1, 52, 001"},
        {"InternalName", product},
        {"OriginalFilename", moduleName},
        {"ProductName", product},
        {"ProductVersion", "1, 52, 001"},
    };
    return version;
}
