#include "dialog_templates.hpp"
#include "model/kal_format.hpp"
#include "template_parts.hpp"

namespace novek {

using namespace templates;

const DialogTemplate& ViewTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.Name = "VIEW";
        d.Caption = "Terminkalender";
        d.X = 20;
        d.Y = 15;
        d.W = 262;
        d.H = 152;
        // Wider than it was drawn (241), for buttons of 35 units rather than
        // 32: "Imprimer", "À propos" and "Nouveau" keep a blank clear of their
        // frames. The list widens with the dialog.
        // The list never sorts: line i is event i of the calendar.
        ControlTemplate list = C(501, K::ListBox, "", 11, 9, 240, 113);
        list.TabStops = true;
        list.VScroll = true;
        list.EnterOpens = true;
        d.Controls = {
            list,
            C(502, K::PushButton, "&Neu", 6, 128, 35, 21),
            C(503, K::PushButton, "&Edit", 42, 128, 35, 21),
            C(504, K::PushButton, "&Löschen", 78, 128, 35, 21),
            C(507, K::PushButton, "&Druck", 114, 128, 35, 20),
            C(506, K::PushButton, "&Über..", 150, 128, 35, 20),
            C(505, K::PushButton, "&Setup", 186, 128, 35, 21),
            C(1, K::DefaultPushButton, "&OK", 222, 128, 35, 21),
        };
        return d;
    }();
    return t;
}

const DialogTemplate& EditTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.Name = "EDIT";
        d.Caption = "Termin bearbeiten";
        d.X = 24;
        d.Y = 20;
        d.W = 233;
        d.H = 129;
        // The edits take no more characters than the event's fields in the
        // calendar file hold, without their terminator.
        d.Controls = {
            C(1000, K::Static, "&Ereignis:", 12, 9, 36, 8),
            Limited(C(601, K::Edit, "", 52, 7, 167, 12), kal::kDescriptionSize - 1),
            // Wider than it was drawn (21), up to the month's label: "&Giorno".
            C(1001, K::Static, "&Tag", 15, 32, 26, 10),
            C(602, K::ListBox, "", 16, 45, 21, 60),
            C(1002, K::Static, "&Monat", 42, 33, 42, 8),
            C(603, K::ListBox, "", 42, 45, 45, 60),
            C(1003, K::Static, "&Jahr", 94, 33, 47, 8),
            Limited(C(609, K::ComboBox, "", 94, 46, 49, 90), kal::kYearSize - 1),
            C(1004, K::Static, "&Dauer", 94, 72, 47, 8),
            Limited(C(606, K::ComboBox, "", 94, 85, 49, 60), kal::kDurationSize - 1),
            C(1005, K::Static, "&Vorlauf min.", 164, 31, 60, 8),
            Limited(C(604, K::ComboBox, "", 167, 40, 49, 69), kal::kLeadDaysSize - 1),
            Aligned(C(1006, K::Static, "Tage", 164, 55, 60, 8), TextAlign::Right),
            C(610, K::CheckBox, "Feiertag", 167, 63, 57, 10),
            C(1, K::DefaultPushButton, "OK", 152, 89, 32, 20),
            C(2, K::PushButton, "Cancel", 188, 88, 40, 20),
            C(605, K::ShadePanel, "", 158, 28, 70, 49),
            C(607, K::ShadePanel, "", 7, 29, 142, 82),
            C(608, K::ShadePanel, "", 6, 4, 222, 19),
        };
        return d;
    }();
    return t;
}

}  // namespace novek
