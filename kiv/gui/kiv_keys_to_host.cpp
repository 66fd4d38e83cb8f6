// The flag of kiv_keys_to_host.h: false until a deliverable sets it at start-up.
#include "kiv/gui/kiv_keys_to_host.h"

bool kiv_keys_to_host = false;
