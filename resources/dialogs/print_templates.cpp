#include "print_templates.hpp"

#include "template_parts.hpp"

namespace novek {

using namespace templates;

const DialogTemplate& DruckTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.Name = "DRUCK";
        d.Caption = "Druck";
        d.X = 9;
        d.Y = 17;
        d.W = 192;
        d.H = 101;
        d.Controls = {
            C(103, K::RadioButton, "&anstehende Termine", 9, 14, 87, 10),
            C(104, K::RadioButton, "alle &Termine", 9, 26, 86, 10),
            C(102, K::PushButton, "&Drucker einrichten...", 107, 9, 78, 14),
            C(105, K::PushButton, "&Zeichensätze...", 107, 36, 78, 14),
            C(1, K::DefaultPushButton, "OK", 108, 63, 32, 20),
            C(2, K::PushButton, "Cancel", 150, 63, 32, 20),
            C(101, K::GroupBox, "Was drucken?", 4, 3, 96, 38),
            C(1000, K::GroupBox, "Einstellungen", 4, 44, 96, 55),
            C(106, K::CheckBox, "&Monatsnamen", 9, 56, 84, 10),
            C(107, K::CheckBox, "&Linien", 9, 69, 86, 10),
            UpperCase(Limited(C(108, K::Edit, "", 52, 80, 19, 12), 255)),
            C(-1, K::Static, "cm", 73, 82, 16, 8),
            // The last control of the template, and the edit's label.
            LabelOf(C(1001, K::Static, "&Rand links:", 9, 82, 42, 8), 108),
        };
        return d;
    }();
    return t;
}

const DialogTemplate& FontsTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.Name = "FONTS";
        d.Caption = "Zeichensätze für Druck";
        d.X = 8;
        d.Y = 17;
        d.W = 272;
        d.H = 60;
        ControlTemplate text1 = C(104, K::Static, "Text", 65, 9, 157, 8);
        ControlTemplate text2 = C(105, K::Static, "Text", 65, 26, 157, 8);
        ControlTemplate text3 = C(106, K::Static, "Text", 65, 43, 157, 8);
        // A font's name shows as it is, "&" included.
        text1.NoPrefix = text2.NoPrefix = text3.NoPrefix = true;
        d.Controls = {
            C(101, K::PushButton, "&Überschrift", 8, 6, 51, 14),
            C(102, K::PushButton, "&Datum", 8, 23, 51, 14),
            C(103, K::PushButton, "&Beschreibung", 8, 40, 51, 14),
            C(1, K::DefaultPushButton, "&Ok", 234, 6, 32, 20),
            C(2, K::PushButton, "&Abbruch", 234, 32, 32, 20),
            text1,
            text2,
            text3,
            // Shares id 104 with the first line and comes after it, so the
            // program's calls on 104 reach the text.
            C(104, K::ShadePanel, "", 5, 3, 223, 54),
        };
        return d;
    }();
    return t;
}

const DialogTemplate& ProgressTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.Name = "PROGRESS";
        d.Caption = "";
        d.X = 0;
        d.Y = 0;
        d.W = 142;
        d.H = 60;
        ControlTemplate icon = C(10000, K::Static, "", 9, 8, 16, 16);
        icon.NoPrefix = true;
        ControlTemplate text =
            Aligned(C(201, K::Static, "Text", 32, 12, 100, 8), TextAlign::Center);
        text.NoPrefix = true;
        d.Controls = {icon, text, C(202, K::ShadePanel, "", 4, 4, 133, 24)};
        return d;
    }();
    return t;
}

}  // namespace novek
