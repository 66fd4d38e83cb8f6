#pragma once
// Whether the keyboard belongs to the host: true in the plug-ins (the host keeps its keys, so the
// toolkit's buttons and drop-down lists leave the Space key alone and the instrument window
// passes its keys on), false in the standalone program. Each deliverable sets it once at
// start-up, before its first window opens; it is false until then.

extern bool kiv_keys_to_host;
