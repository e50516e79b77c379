#include "dialog_templates.hpp"

#include "template_parts.hpp"

namespace novek {

using namespace templates;

const DialogTemplate& TermineTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.Name = "TERMINE";
        d.Caption = "Was liegt an?";
        d.X = 56;
        d.Y = 45;
        d.W = 274;
        d.H = 169;
        ControlTemplate reminders = C(701, K::ListBox, "", 8, 23, 256, 80);
        reminders.TabStops = true;
        reminders.VScroll = true;
        reminders.EnterOpens = true;
        ControlTemplate todos = C(706, K::ListBox, "", 8, 107, 256, 32);
        todos.Sorted = true;
        todos.VScroll = true;
        todos.EnterOpens = true;
        // The header's three texts share its panel differently than they were
        // drawn (10/27, 37/193, 230/27): "#366,AB" needs the room in the wider
        // sans-serif fonts; the centred date has plenty.
        ControlTemplate title = Aligned(C(704, K::Static, "", 41, 8, 191, 8), TextAlign::Center);
        title.NoPrefix = true;
        // Wider than it was drawn (268), for buttons 707 and 703 three units
        // wider than drawn (32): "Attività..." and "Ajustes..." keep a blank
        // clear of their frames; the OK button and the right edge move along.
        d.Controls = {
            C(1, K::DefaultPushButton, "&Ok", 237, 145, 32, 20),
            C(702, K::PushButton, "&Termine", 5, 145, 32, 20),
            C(707, K::PushButton, "To&Do...", 38, 145, 35, 20),
            C(703, K::PushButton, "&Setup...", 74, 145, 35, 20),
            reminders,
            todos,
            C(-1, K::ShadePanel, "", 9, 6, 256, 13),
            title,
            C(708, K::Static, "KW99", 10, 8, 31, 8),
            Aligned(C(709, K::Static, "#999,SJ", 232, 8, 31, 8), TextAlign::Right),
            // The sentence's panel is wider than it was drawn (107,150 121x11;
            // the text 109,151 116x9), for the longest sentences.
            C(777, K::ShadePanel, "", 111, 150, 124, 11),
            C(705, K::Static, "Text", 112, 151, 122, 9),
        };
        return d;
    }();
    return t;
}

const DialogTemplate& SetupTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.Name = "SETUP";
        d.Caption = "Einstellungen";
        d.W = 291;
        d.H = 155;
        // The file name is a path: the dialog gives this edit its own rule.
        d.Controls = {
            // Wider than it was drawn (13,21 37x8), reaching to the edit: "D&ateiname:"
            // needs the room in the wider sans-serif fonts.
            C(1001, K::Static, "Datei&name", 11, 21, 41, 8),
            C(802, K::Edit, "", 52, 19, 121, 12),
            C(804, K::CheckBox, "&Kalender löschen", 12, 44, 92, 10),
            C(803, K::PushButton, "&Datei...", 125, 39, 33, 20),
            C(808, K::RadioButton, "&Zentrieren", 196, 13, 84, 10),
            C(809, K::RadioButton, "&Position merken", 196, 24, 83, 10),
            Aligned(C(1002, K::Static, "&Sprache:", 189, 49, 42, 8), TextAlign::Right),
            C(811, K::ListBox, "", 236, 42, 49, 23),
            C(1000, K::Static, "&Vorlauf", 17, 85, 55, 8),
            Limited(C(801, K::ComboBox, "", 74, 83, 40, 46), 3),
            C(805, K::CheckBox, "01/30/69 Datums&format", 17, 102, 98, 10),
            C(822, K::CheckBox, "rollende Todo-Liste ", 17, 119, 98, 10),
            C(1003, K::Static, "Nach&lauf", 128, 85, 55, 8),
            Limited(C(812, K::ComboBox, "", 185, 83, 40, 46), 3),
            C(813, K::CheckBox, "nur über &Feiertage", 128, 101, 94, 10),
            // The weekdays sit closer and further right than they were drawn
            // (x 47 to 203, 26 apart), leaving the frame's caption on their left
            // the room that "Giorni festivi" needs.
            C(814, K::CheckBox, "So", 62, 141, 24, 10),
            C(815, K::CheckBox, "Mo", 87, 141, 24, 10),
            C(816, K::CheckBox, "Di", 112, 141, 24, 10),
            C(817, K::CheckBox, "Mi", 137, 141, 24, 10),
            C(818, K::CheckBox, "Do", 162, 141, 24, 10),
            C(819, K::CheckBox, "Fr", 187, 141, 24, 10),
            C(820, K::CheckBox, "Sa", 212, 141, 24, 10),
            C(1, K::DefaultPushButton, "OK", 246, 87, 40, 20),
            C(2, K::PushButton, "Cancel", 246, 116, 40, 20),
            C(821, K::GroupBox, "Feiertage", 3, 139, 236, 15),
            C(810, K::GroupBox, "Kalenderdatei", 3, 3, 180, 64),
            C(806, K::GroupBox, "Terminanzeige", 3, 70, 235, 67),
            C(807, K::GroupBox, "Fenster bei Start", 186, 3, 103, 35),
            C(804, K::ShadePanel, "", 8, 16, 168, 18),
            C(805, K::ShadePanel, "", 8, 40, 101, 18),
            C(812, K::ShadePanel, "", 13, 99, 107, 16),
            C(804, K::ShadePanel, "", 186, 40, 103, 28),
            C(805, K::ShadePanel, "", 13, 80, 107, 18),
            C(812, K::ShadePanel, "", 124, 80, 108, 38),
            C(804, K::ShadePanel, "", 13, 116, 107, 16),
        };
        return d;
    }();
    return t;
}

const DialogTemplate& WelcomeTemplate() {
    static const DialogTemplate t = [] {
        DialogTemplate d;
        d.Name = "WELCOME";
        d.Caption = "Welcome! Willkommen!";
        d.X = 119;
        d.Y = 91;
        d.W = 171;
        d.H = 107;
        const auto centered = [](std::string_view text, int y, int h) {
            return Aligned(C(-1, K::Static, text, 13, y, 148, h), TextAlign::Center);
        };
        d.Controls = {
            C(1, K::DefaultPushButton, "Ok", 69, 83, 32, 20),
            C(101, K::ShadePanel, "", 7, 5, 159, 25),
            centered("Herzlich willkommen bei \"Novek\" !", 9, 8),
            centered("Welcome to \"Novek\" !", 18, 8),
            C(102, K::ShadePanel, "", 7, 32, 159, 47),
            centered("Bitte wählen Sie die für Sie passende Sprache unter \"Setup\" !", 37, 18),
            centered("Please choose your preferred language in the \"Setup\" dialog !", 57, 18),
        };
        return d;
    }();
    return t;
}

}  // namespace novek
