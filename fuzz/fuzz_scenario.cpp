// Scenario files come from people and scripts: whatever bytes they hold, the reader answers with
// a scenario or a message, and a scenario it accepts writes back to a file it accepts again.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "scenario.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
    std::string_view text(reinterpret_cast<const char*>(data), size);
    ParsedScenario parsed = ParseScenario(text);
    if (!parsed) {
        if (parsed.error.empty()) {
            std::abort();  // a refusal always says why
        }
        return 0;
    }
    ParsedScenario reread = ParseScenario(ScenarioToJson(*parsed.scenario));
    if (!reread || !(*reread.scenario == *parsed.scenario)) {
        std::abort();
    }
    return 0;
}
