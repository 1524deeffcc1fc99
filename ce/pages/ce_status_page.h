// RavlanCE's Status page: the adapter's link and its IP data.
#pragma once

#include "ce_page.h"

class CCeStatusPage : public CCePage {
  public:
    CCeStatusPage();
};
