// RavlanCE's Site Survey page: the networks in the air, the scan and the join.
#pragma once

#include "ce_page.h"

class CCeSiteSurveyPage : public CCePage {
  public:
    CCeSiteSurveyPage();
};
