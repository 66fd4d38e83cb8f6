/*
 * Both members do nothing here, so creating the object has no effect.
 */
#include "library/vek_busy_cursor.h"

VekBusyCursor::VekBusyCursor() = default;
VekBusyCursor::~VekBusyCursor() = default;
