#pragma once
// The answers of the soft synth's event road, with the values COM gives them (HRESULT), so the
// portable code answers the host's calls unchanged on Windows and is testable elsewhere.

#include <cstdint>

using DxiResult = int32_t;

constexpr DxiResult kDxiOk = 0;                                                // S_OK
constexpr DxiResult kDxiFalse = 1;                                             // S_FALSE
constexpr DxiResult kDxiNotImplemented = static_cast<DxiResult>(0x80004001u);  // E_NOTIMPL
constexpr DxiResult kDxiPointer = static_cast<DxiResult>(0x80004003u);         // E_POINTER
constexpr DxiResult kDxiFail = static_cast<DxiResult>(0x80004005u);            // E_FAIL
constexpr DxiResult kDxiUnexpected = static_cast<DxiResult>(0x8000FFFFu);      // E_UNEXPECTED
constexpr DxiResult kDxiOutOfMemory = static_cast<DxiResult>(0x8007000Eu);     // E_OUTOFMEMORY

constexpr bool dxi_failed(DxiResult result) { return result < 0; }
