#pragma once
// The classes the DXi plug-in serves: the filter and its property page. Fixed for good: hosts
// keep them in their projects and the registry holds them.

#include <windows.h>

// {B6F1D4A2-5C3E-4F7A-9A61-2E8D3C7B5A10}
inline constexpr CLSID CLSID_LyrantDxiFilter = {
    0xB6F1D4A2, 0x5C3E, 0x4F7A, {0x9A, 0x61, 0x2E, 0x8D, 0x3C, 0x7B, 0x5A, 0x10}};
// {B6F1D4A2-5C3E-4F7A-9A61-2E8D3C7B5A11}
inline constexpr CLSID CLSID_LyrantDxiPropertyPage = {
    0xB6F1D4A2, 0x5C3E, 0x4F7A, {0x9A, 0x61, 0x2E, 0x8D, 0x3C, 0x7B, 0x5A, 0x11}};
// Answered by the filter alone: tells the property page that an object is this filter and not a
// foreign soft synth. {B6F1D4A2-5C3E-4F7A-9A61-2E8D3C7B5A12}
inline constexpr IID IID_LyrantDxiFilter = {
    0xB6F1D4A2, 0x5C3E, 0x4F7A, {0x9A, 0x61, 0x2E, 0x8D, 0x3C, 0x7B, 0x5A, 0x12}};
