#pragma once
// The controls of the DirectSound latency dialog (template "IDD_DLG_LATENCY"), for its resource
// script and its procedure alike.

#define IDC_LATENCY_SLIDER 1003
#define IDC_LATENCY_APPLY 1005
#define IDC_LATENCY_SAMPLES 1006
#define IDC_LATENCY_MS 1008
#define IDC_LATENCY_RATE_22050 107
#define IDC_LATENCY_RATE_44100 108
#define IDC_LATENCY_RATE_48000 109
#define IDC_LATENCY_RATE_96000 110
#define IDC_LATENCY_16_BITS 111
#define IDC_LATENCY_24_BITS 112
#define IDC_LATENCY_32_BITS 113
