#pragma once
// Drawing pieces shared by the controls and the pages: plates, display windows, knobs, lamps and
// knob scales, all lit from the top left.

#include <cairo.h>

#include "tools/skin/skin_image.h"

void rounded_rectangle(cairo_t* cr, double x, double y, double width, double height,
                       double radius);

// A raised plate: drop shadow, face, lit top and left edges, shaded bottom and right.
void draw_plate(cairo_t* cr, double x, double y, double width, double height, double radius,
                Rgb face);
// A window sunk into the surface: dark glass with a shadow along its top edge.
void draw_display_window(cairo_t* cr, double x, double y, double width, double height,
                         double radius);

// The direction of a knob's pointer for a position 0..1 of its travel: from the lower left
// through the top to the lower right, leaving the bottom seventh of the turn unused.
void knob_direction(double position, double* dx, double* dy);

enum class KnobStyle { large, medium, small };
// A knob around (cx, cy) whose pointer stands at the position 0..1.
void draw_knob(cairo_t* cr, double cx, double cy, double radius, double position, KnobStyle style);
// The scale around a knob: eleven ticks from the start to the end of its travel.
void draw_knob_scale(cairo_t* cr, double cx, double cy, double inner, double outer, Rgb colour);

// A round lamp in its bezel; lit lamps glow.
void draw_lamp(cairo_t* cr, double cx, double cy, double radius, Rgb colour, bool lit);
// A push button face with rounded corners; pressed buttons are darker and lit from below.
void draw_button(cairo_t* cr, double x, double y, double width, double height, double radius,
                 bool pressed);
