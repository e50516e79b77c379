// Dialog templates as data: each control with its id, kind, text and place in
// dialog units, as the program's dialogs are laid out.
#pragma once

#include <string_view>
#include <vector>

namespace novek {

enum class ControlKind {
    PushButton,
    DefaultPushButton,
    CheckBox,     // toggles itself
    RadioButton,  // toggles itself; the radio buttons of a dialog form one group
    GroupBox,     // a labelled frame around other controls
    ShadePanel,   // an unlabelled frame or panel
    Static,       // a text; '&' marks an access key unless NoPrefix
    Edit,         // a single-line edit
    ListBox,
    ComboBox,  // a drop-down list with an editable text
};

enum class TextAlign { Left, Center, Right };

struct ControlTemplate {
    int Id = -1;  // -1 for a control the program never addresses
    ControlKind Kind = ControlKind::Static;
    std::string_view Text = {};  // UTF-8
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    TextAlign Align = TextAlign::Left;
    bool NoPrefix = false;    // Static: '&' shown as it is
    int LabelFor = 0;         // Static: the id of the control it labels, when that is
                              // not the next one in tab order (0)
    bool Sorted = false;      // ListBox: keeps its lines sorted
    bool TabStops = false;    // ListBox: expands tabs at the stops it is given
    bool EnterOpens = false;  // ListBox: Enter on a selected line is a double-click;
                              // otherwise Enter presses the default button
    bool VScroll = false;     // ListBox: a vertical scroll bar; without it the list
                              // scrolls by keyboard and wheel only
    int TextLimit = 0;        // Edit, ComboBox: at most this many characters; 0 for none
    bool UpperCase = false;   // Edit: letters typed or pasted become capitals
};

struct DialogTemplate {
    std::string_view Name = {};     // the resource name, e.g. "TERMINE"
    std::string_view Caption = {};  // UTF-8
    int X = 0;
    int Y = 0;
    int W = 0;
    int H = 0;
    std::vector<ControlTemplate> Controls = {};  // in template order
};

}  // namespace novek
