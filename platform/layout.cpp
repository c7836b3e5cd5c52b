/*
 * Turns a form definition into screen pixels: one pass over the controls fills their bounds and
 * collects the tab stops by index, which are then sorted. Designed sizes and the font height go
 * through one Scale, each rounded on its own. Placing the window is a separate step, which takes
 * the finished layout and the frame's extents.
 */
#include "layout.h"

#include <algorithm>
#include <cstdint>

int Scale::operator()(int designPixels) const
{
    // Twice the product, plus or minus the divisor, halved by the division.
    const std::int64_t doubled = 2 * static_cast<std::int64_t>(designPixels) * screenDpi;
    const std::int64_t divisor = 2 * static_cast<std::int64_t>(designDpi);
    // The half takes the product's sign because integer division truncates towards zero: 2 at 120
    // over 96 dpi gives (480 + 96) / 192 = 3, and -2 gives -3.
    const std::int64_t half = doubled < 0 ? -designDpi : designDpi;
    return static_cast<int>((doubled + half) / divisor);
}

FormLayout LayOutForm(const FormDefinition& form, int screenDpi, const TextWidth& textWidth)
{
    FormLayout layout;
    layout.scale = {screenDpi, form.pixelsPerInch};
    const Scale& scale = layout.scale;
    layout.clientWidth = scale(form.clientWidth);
    layout.clientHeight = scale(form.clientHeight);
    layout.font = form.font;
    layout.font.height = scale(form.font.height);
    layout.designedPosition = {form.left, form.top};

    for (const ControlDefinition& control : form.controls) {
        ControlLayout& place = layout.controls.emplace_back();
        place.bounds = {scale(control.left), scale(control.top), scale(control.width), scale(control.height)};
        // Measured in the font already scaled above, so the text width is in screen pixels and is
        // not scaled again.
        if (control.kind == ControlKind::Label)
            place.bounds.width = std::max(place.bounds.width, textWidth(layout.font, control.text));
        place.tabStop = control.tabOrder >= 0;
        if (place.tabStop)
            layout.tabOrder.push_back(layout.controls.size() - 1);
    }
    std::stable_sort(layout.tabOrder.begin(), layout.tabOrder.end(), [&](std::size_t a, std::size_t b) {
        return form.controls[a].tabOrder < form.controls[b].tabOrder;
    });
    return layout;
}

Point FramePosition(const FormLayout& layout, TPosition position, const FrameExtents& frame, const Rect& workArea)
{
    // Left and Top are used unscaled, whatever the frame and work area.
    if (position == poDesigned)
        return layout.designedPosition;
    const int width = frame.left + layout.clientWidth + frame.right;
    const int height = frame.top + layout.clientHeight + frame.bottom;
    // Rounding down leaves an odd pixel right of or below the frame.
    return {workArea.left + std::max(0, workArea.width - width) / 2,
            workArea.top + std::max(0, workArea.height - height) / 2};
}
