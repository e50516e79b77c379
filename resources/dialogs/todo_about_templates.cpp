#include "dialog_templates.hpp"
#include "template_parts.hpp"

namespace novek {

using namespace templates;

const DialogTemplate& ToDoTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.Name = "TODO";
        d.Caption = "ToDo-Eintrag";
        // Relative to the main dialog: centred over it and above its to-do
        // list, so that the list stays in view while an entry is edited.
        d.X = -8;
        d.Y = 40;
        d.W = 291;
        d.H = 58;
        d.Controls = {
            C(1000, K::Static, "&Eintrag:", 9, 14, 29, 8),
            Limited(C(551, K::Edit, "", 39, 12, 239, 12), 80),
            C(550, K::PushButton, "E&rledigt", 170, 34, 32, 20),
            C(2, K::PushButton, "Cancel", 206, 34, 40, 20),
            C(1, K::DefaultPushButton, "OK", 250, 34, 32, 20),
            C(102, K::ShadePanel, "", 6, 8, 278, 21),
        };
        return d;
    }();
    return t;
}

const DialogTemplate& AboutTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.Name = "ABOUT";
        d.Caption = "Über Zuzivor Edivivarivuriv";
        // Relative to the event list, which opens it: centred over it.
        d.X = -23;
        d.Y = 13;
        d.W = 309;
        d.H = 126;
        d.Controls = {
            C(1000, K::Static, "Novek, die Terminerinnerung", 15, 9, 116, 8),
            C(1001, K::Static, "Geburtstage, Termine und ToDos im Blick", 15, 17, 117, 24),
            Aligned(C(1005, K::Static, "", 207, 10, 78, 8), TextAlign::Center),
            C(1002, K::Static, "Grüße an:", 14, 105, 36, 9),
            Aligned(C(901, K::Static, "", 53, 105, 112, 8), TextAlign::Center),
            C(1, K::DefaultPushButton, "OK", 267, 100, 32, 20),
            C(101, K::ShadePanel, "", 8, 7, 186, 37),
            C(102, K::ShadePanel, "", 200, 7, 100, 37),
            C(104, K::ShadePanel, "", 8, 102, 160, 15),
        };
        return d;
    }();
    return t;
}

}  // namespace novek
