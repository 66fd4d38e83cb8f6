#pragma once
// The skin's colours. Light falls from the top left: edges facing it are lighter, the others
// darker, and shadows fall to the bottom right.

#include "tools/skin/skin_image.h"
#include "ui/sprites/lyrant_sprite_table.h"

namespace palette {
// The pages: a dark graphite face with raised section plates; every control sits on a plate.
constexpr Rgb kFace{33, 36, 41};
// What the panel paints below a page (and the sheet between the pages).
constexpr Rgb kPageEdge{kLyrantPageEdgeRed, kLyrantPageEdgeGreen, kLyrantPageEdgeBlue};
constexpr Rgb kPlate{54, 59, 67};
constexpr Rgb kPlateLight{78, 84, 94};   // the lit upper and left edges of a plate
constexpr Rgb kPlateShade{26, 28, 32};   // the shaded lower and right edges
constexpr Rgb kGroove{38, 42, 48};       // engraved lines on a plate
// Lettering.
constexpr Rgb kLabel{206, 203, 194};
constexpr Rgb kLabelDim{140, 142, 144};
constexpr Rgb kTitle{232, 170, 82};      // amber section titles
constexpr Rgb kScale{150, 154, 160};     // knob scales
// Displays: near-black glass with amber characters.
constexpr Rgb kDisplay{17, 19, 21};
constexpr Rgb kDisplayEdge{10, 11, 12};
constexpr Rgb kDisplayInk{255, 176, 62};
constexpr Rgb kDisplayInkDim{120, 84, 34};
// Lamps.
constexpr Rgb kLedGreen{96, 232, 120};
constexpr Rgb kLedAmber{255, 178, 60};
constexpr Rgb kLedRed{244, 70, 56};
constexpr Rgb kLedOff{46, 40, 36};
// Knobs: black skirts and brushed-metal caps.
constexpr Rgb kKnobBody{30, 32, 36};
constexpr Rgb kKnobRim{70, 74, 80};
constexpr Rgb kCapLight{196, 200, 206};
constexpr Rgb kCapDark{92, 96, 104};
constexpr Rgb kModCapLight{150, 170, 196};  // the small modulation knobs: blue-grey caps
constexpr Rgb kModCapDark{66, 80, 100};
constexpr Rgb kPointer{250, 246, 236};
// Buttons.
constexpr Rgb kButtonLight{98, 104, 114};
constexpr Rgb kButtonDark{48, 52, 58};
// The top strip: brushed dark metal.
constexpr Rgb kStripLight{70, 75, 84};
constexpr Rgb kStripDark{38, 41, 47};
// The toolbar is painted in the system's button face; its buttons blend into this grey.
constexpr Rgb kToolbar{236, 236, 236};
constexpr Rgb kToolbarInk{52, 58, 68};
}  // namespace palette
