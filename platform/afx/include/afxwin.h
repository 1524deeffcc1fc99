// The class library under the header names the programs include.
#pragma once

#include "afx/app.h"
#include "afx/command_bar.h"
#include "afx/command_line.h"
#include "afx/control_classes.h"
#include "afx/control_color.h"
#include "afx/controls/automation.h"
#include "afx/controls/message_box.h"
#include "afx/data_exchange.h"
#include "afx/dc.h"
#include "afx/dialog.h"
#include "afx/doc_view.h"
#include "afx/form_view.h"
#include "afx/frame.h"
#include "afx/menu_input.h"
#include "afx/pointer.h"
#include "afx/wide_string.h"
