/*
 * Defines the process-wide flag kiv_keys_to_host, which starts as false.
 */
#include "kiv/kiv_keys_to_host.h"

bool kiv_keys_to_host = false;
