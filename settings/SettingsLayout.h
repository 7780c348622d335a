#pragma once

#include "platform/ui/Form.h"

// The settings window: its caption and controls with their twip positions and tab order.
plat::FormLayout SettingsLayout();
