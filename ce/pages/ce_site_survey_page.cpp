#include "ce_site_survey_page.h"

#include "ravlance_ids.h"

CCeSiteSurveyPage::CCeSiteSurveyPage() : CCePage(IDD_SITE_SURVEY_PAGE) {}
