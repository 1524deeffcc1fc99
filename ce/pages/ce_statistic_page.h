// RavlanCE's Statistic page: the adapter's counters.
#pragma once

#include "ce_page.h"

class CCeStatisticPage : public CCePage {
  public:
    CCeStatisticPage();
};
