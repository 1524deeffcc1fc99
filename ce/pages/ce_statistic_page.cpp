#include "ce_statistic_page.h"

#include "ravlance_ids.h"

CCeStatisticPage::CCeStatisticPage() : CCePage(IDD_STATISTIC_PAGE) {}
