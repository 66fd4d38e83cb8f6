#pragma once
// The filter's registration with the filter mapper: its name, merit and the two pins.

#include "hosts/dxi/base/base_filter.h"

const AMOVIESETUP_FILTER* dxi_filter_setup();
