#pragma once

#include <cstddef>
#include <functional>
#include <string_view>
#include <vector>

#include "form_definition.h"

// Where a form's window and its controls go on a screen, computed from the
// form definition, the screen's DPI and a way to measure text. It knows no
// toolkit and makes no window: a backend makes its controls at these places
// and chains the tab stops in this order.

struct Rect {
    int left = 0, top = 0, width = 0, height = 0;
    bool operator==(const Rect&) const = default;
};

struct Point {
    int x = 0, y = 0;
    bool operator==(const Point&) const = default;
};

// What a window's frame (border and title bar) adds on each side of its
// client area, in screen pixels.
struct FrameExtents {
    int left = 0, top = 0, right = 0, bottom = 0;
};

// Design pixels (at the definition's PixelsPerInch) to screen pixels,
// rounded half away from zero: 191 at 96 dpi is 191 on a 96 dpi screen, 239
// at 120 dpi and 382 at 192 dpi; -11 is -14 at 120 dpi.
struct Scale {
    int screenDpi = 96;
    int designDpi = 96;
    int operator()(int designPixels) const;
};

struct ControlLayout {
    Rect bounds;  // in client pixels
    bool tabStop = false;
};

struct FormLayout {
    Scale scale;
    int clientWidth = 0, clientHeight = 0;
    FontDefinition font;  // the form's font, its height in screen pixels
    Point designedPosition;  // of the frame for poDesigned: Left and Top as they stand
    std::vector<ControlLayout> controls;  // the definition's controls, in creation order
    std::vector<std::size_t> tabOrder;  // indices of the tab stops, in the order Tab visits them
};

// The width in screen pixels of `text` on one line in `font` (its height in
// screen pixels, as FormLayout::font has it).
using TextWidth = std::function<int(const FontDefinition& font, std::string_view text)>;

// Lays out `form` for a screen of `screenDpi`: every size scaled from the
// definition's PixelsPerInch. A label is as wide as designed, or as its text
// when that is wider, growing to the right, so that a font wider than the
// designed one is not cut off. The tab stops are the controls with a
// TabOrder, in the order of TabOrder (equal ones in creation order).
// Takes screenDpi > 0.
FormLayout LayOutForm(const FormDefinition& form, int screenDpi, const TextWidth& textWidth);

// The top-left corner of the window's outer frame (the client area of
// `layout` plus `frame`) on the screen. poScreenCenter centres the frame on
// `workArea` (an odd pixel left over goes right or down), yet never puts its
// top-left corner outside the work area, so that the title bar stays within
// reach; poDesigned keeps the designed position.
Point FramePosition(const FormLayout& layout, TPosition position, const FrameExtents& frame, const Rect& workArea);
