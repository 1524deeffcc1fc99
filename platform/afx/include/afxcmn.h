// The class library under the header names the programs include.
#pragma once

#include "afx/app.h"
#include "afx/control_classes.h"
#include "afx/controls/automation.h"
#include "afx/controls/message_box.h"
#include "afx/data_exchange.h"
#include "afx/dialog.h"
