#pragma once
// The plug-in file's entry point, declared for programs that link the effect shell directly
// (the native tests) instead of loading the file.

#include "hosts/vst/layer/vst_abi.h"

extern "C" AEffect* VSTPluginMain(audioMasterCallback host);
