// Small builders for the template tables of the dialogs.
#pragma once

#include "platform/dialog_template.hpp"

namespace novek::templates {

using K = ControlKind;

inline ControlTemplate C(int id, ControlKind kind, std::string_view text, int x, int y, int w,
                         int h) {
    ControlTemplate c;
    c.Id = id;
    c.Kind = kind;
    c.Text = text;
    c.X = x;
    c.Y = y;
    c.W = w;
    c.H = h;
    return c;
}

inline ControlTemplate Aligned(ControlTemplate c, TextAlign align) {
    c.Align = align;
    return c;
}

inline ControlTemplate Limited(ControlTemplate c, int limit) {
    c.TextLimit = limit;
    return c;
}

// A label whose access key leads to `id` rather than to the control after it.
inline ControlTemplate LabelOf(ControlTemplate c, int id) {
    c.LabelFor = id;
    return c;
}

inline ControlTemplate UpperCase(ControlTemplate c) {
    c.UpperCase = true;
    return c;
}

}  // namespace novek::templates
