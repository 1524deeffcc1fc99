#include "ce_status_page.h"

#include "ravlance_ids.h"

CCeStatusPage::CCeStatusPage() : CCePage(IDD_STATUS_PAGE) {}
