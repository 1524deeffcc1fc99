// Time on the simulated clock. The world and the adapters never read a clock themselves: every
// call is given the present time, so the same calls give the same answers in every run.
#pragma once

#include <chrono>

using SimTime = std::chrono::nanoseconds;
