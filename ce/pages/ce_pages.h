// RavlanCE's four pages as the shell creates them (Status, Config, Site Survey, Statistic).
#pragma once

#include "ce_config_page.h"
#include "ce_page.h"
#include "ce_site_survey_page.h"
#include "ce_statistic_page.h"
#include "ce_status_page.h"
