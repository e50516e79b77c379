// Every text of every language against the places that show it: the most
// characters its callers load, the room of the control or column it goes to,
// the numbers it takes and the access keys of its dialog.
#include <gtest/gtest.h>

#include <algorithm>
#include <array>
#include <cmath>
#include <cstdint>
#include <map>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "dialog_templates.hpp"
#include "print_templates.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"

namespace novek {
namespace {

constexpr std::int16_t kLanguageCount = 6;

// The width in dialog units of the first control with `id` in a dialog's
// template: the control that the relabelling gives its text.
int WidthOf(const DialogTemplate& dialog, int id) {
    for (const ControlTemplate& c : dialog.Controls) {
        if (c.Id == id) {
            return c.W;
        }
    }
    ADD_FAILURE() << dialog.Name << " has no control " << id;
    return 0;
}

// ---------------------------------------------------------------------------
// How wide a text is.
//
// Advance widths of Arial in thousandths of an em, for the printable ASCII
// characters. Liberation Sans, which stands in for Arial on Linux, has the
// same widths, and other sans-serif dialog fonts come close enough to tell a
// label that fits from one that runs out of its control.
// clang-format off
constexpr std::array<int, 95> kAsciiWidths = {
     278, 278, 355, 556, 556, 889, 667, 191, 333, 333, 389, 584, 278, 333, 278, 278,  //  !"#$%&'()*+,-./
     556, 556, 556, 556, 556, 556, 556, 556, 556, 556, 278, 278, 584, 584, 584, 556,  // 0123456789:;<=>?
    1015, 667, 667, 722, 722, 667, 611, 778, 722, 278, 500, 667, 556, 833, 722, 778,  // @ABCDEFGHIJKLMNO
     667, 778, 722, 667, 611, 722, 667, 944, 667, 667, 611, 278, 278, 278, 469, 556,  // PQRSTUVWXYZ[\]^_
     333, 556, 556, 500, 556, 556, 278, 556, 556, 222, 222, 500, 222, 833, 556, 556,  // `abcdefghijklmno
     556, 556, 333, 500, 278, 556, 500, 722, 500, 500, 500, 334, 260, 334, 584};      // pqrstuvwxyz{|}~
// clang-format on

// Windows-1252 0xC0..0xFF: the plain letter whose width an accented letter
// shares ('.' where the character has a width of its own).
constexpr std::string_view kBaseLetters =
    "AAAAAA.C"
    "EEEEIIII"
    "DNOOOOO."
    "OUUUUYP."
    "aaaaaa.c"
    "eeeeiiii"
    "onooooo."
    ".uuuuypy";

constexpr int CharWidth(unsigned char c) {
    if (c >= 0x20 && c < 0x7F) {
        return kAsciiWidths[c - 0x20];
    }
    switch (c) {
        case 0x85:
        case 0x8C:
        case 0x97:
        case 0xC6:
            return 1000;  // … Œ — Æ
        case 0x9C:
            return 944;  // œ
        case 0xE6:
            return 889;  // æ
        case 0xBF:
        case 0xDF:
        case 0xF8:
            return 611;  // ¿ ß ø
        case 0xD7:
        case 0xF7:
            return 584;  // × ÷
        case 0xB0:
            return 400;  // °
        case 0x84:
        case 0x93:
        case 0x94:
        case 0xA1:
        case 0xB4:
            return 333;  // „ “ ” ¡ ´
        case 0xA0:
            return 278;
        case 0x91:
        case 0x92:
            return 222;  // ‘ ’
        default:
            break;
    }
    if (c >= 0xC0) {
        return CharWidth(static_cast<unsigned char>(kBaseLetters[c - 0xC0]));
    }
    return 556;  // € « » – and the rest: about a digit
}

constexpr int TextWidth(std::string_view text) {
    int width = 0;
    for (char c : text) {
        width += CharWidth(static_cast<unsigned char>(c));
    }
    return width;
}

// A dialog unit is a quarter of the dialog font's average letter width, the
// mean of A-Z and a-z, as Windows measures a dialog font.
constexpr int LetterAverage() {
    int sum = 0;
    for (char c = 'A'; c <= 'Z'; ++c) {
        sum += CharWidth(static_cast<unsigned char>(c)) +
               CharWidth(static_cast<unsigned char>(c + ('a' - 'A')));
    }
    return sum / 52;
}
constexpr int kLetterAverage = LetterAverage();

// The room a text has, in thousandths of an em of the font that draws it,
// and the unit that its place is measured in.
struct Room {
    double Width = 0;  // 0: no fixed room
    double Unit = 1;
    const char* UnitName = "";

    // What is left beside a text that shares the line.
    constexpr Room Beside(std::string_view text) const {
        return Room{Width - TextWidth(text), Unit, UnitName};
    }
};

constexpr Room Du(int dialogUnits) {
    return Room{dialogUnits * kLetterAverage / 4.0, kLetterAverage / 4.0, "du"};
}

// The reports place their columns at multiples of the printer font's average
// character width as GDI reports it, 904/2048 em for Arial.
constexpr Room PrintColumns(int averageWidths) {
    return Room{averageWidths * 904 * 1000 / 2048.0, 904 * 1000 / 2048.0, "average widths"};
}

// How many lines a word-wrapping static control needs for the text; a word
// wider than a line never fits.
int LinesNeeded(std::string_view text, double width) {
    int lines = 1;
    int used = 0;
    std::size_t start = 0;
    while (start <= text.size()) {
        const std::size_t end = std::min(text.find(' ', start), text.size());
        const int word = TextWidth(text.substr(start, end - start));
        if (word > width) {
            return 1000;
        }
        if (used == 0) {
            used = word;
        } else if (used + CharWidth(' ') + word <= width) {
            used += CharWidth(' ') + word;
        } else {
            ++lines;
            used = word;
        }
        start = end + 1;
    }
    return lines;
}

// ---------------------------------------------------------------------------
// Where each text goes.

struct Place {
    std::uint16_t First;
    std::uint16_t Last;
    std::size_t MaxChars;  // what its callers load, or what the field it lands in holds
    const char* Why;
    Room Space = {};                  // room on one line
    int Lines = 1;                    // lines it may wrap over
    std::optional<int> Number;        // the widest number its placeholder is filled with
    std::optional<std::size_t> Name;  // the length of a name its %s is filled with

    Place Within(Room room, int lines = 1) const {
        Place p = *this;
        p.Space = room;
        p.Lines = lines;
        return p;
    }
    Place Taking(int number) const {
        Place p = *this;
        p.Number = number;
        return p;
    }
    Place Naming(std::size_t length) const {
        Place p = *this;
        p.Name = length;
        return p;
    }
};

Place Loaded(std::uint16_t first, std::uint16_t last, std::size_t maxChars, const char* why) {
    return Place{first, last, maxChars, why, Room{}, 1, std::nullopt, std::nullopt};
}

// Captions and control labels are loaded with at most 255 characters; what
// limits them is the room of the control, less its frame or its box.
Place Caption(std::uint16_t id, int dialogWidth, const char* why) {
    return Loaded(id, id, 255, why).Within(Du(dialogWidth - 24));  // system menu and close box
}
Place Static(std::uint16_t id, int width, const char* why) {
    return Loaded(id, id, 255, why).Within(Du(width));
}
Place Button(std::uint16_t id, int width, const char* why) {
    return Loaded(id, id, 255, why).Within(Du(width - 2));  // its raised edge
}
Place Check(std::uint16_t id, int width, const char* why) {
    return Loaded(id, id, 255, why).Within(Du(width - 12));  // the box or dot and its gap
}
Place Group(std::uint16_t id, int width, const char* why) {
    return Loaded(id, id, 255, why).Within(Du(width - 8));  // the frame's corners
}

const std::vector<Place>& Places() {
    static const std::vector<Place> places = {
        // Calendar words
        Loaded(100, 106, 20, "weekday of the main dialog's title, loaded with at most 20"),
        Loaded(107, 113, 2, "short weekday of a reminder's date text, loaded with at most 2")
            .Within(Du(WidthOf(SetupTemplate(), 814) - 12)),  // and the setup's weekday check boxes
        Loaded(114, 125, 12, "month-name list cuts to 12; month list box 603 is 45 du wide")
            .Within(Du(WidthOf(EditTemplate(), 603) - 2)),
        Loaded(126, 126, 3, "leap-year mark, loaded with 3, after \"#366,\" in 27-du text 709")
            .Within(Du(WidthOf(TermineTemplate(), 709)).Beside("#366,")),
        Loaded(127, 127, 6, "week-number format, loaded with 6, shown in 27-du text 708")
            .Within(Du(WidthOf(TermineTemplate(), 708)))
            .Taking(53),
        Loaded(200, 270, 30, "greeting line: control 901 takes 30 characters, 112 du wide")
            .Within(Du(WidthOf(AboutTemplate(), 901))),

        // SETUP, 291 du wide
        Caption(809, SetupTemplate().W, "caption of SETUP"),
        Static(800, WidthOf(SetupTemplate(), 1000), "SETUP 1000, label of the days-ahead combo"),
        Check(801, WidthOf(SetupTemplate(), 805), "SETUP check box 805"),
        Check(802, WidthOf(SetupTemplate(), 808), "SETUP radio button 808"),
        Check(803, WidthOf(SetupTemplate(), 809), "SETUP radio button 809"),
        Static(804, WidthOf(SetupTemplate(), 1001), "SETUP 1001, label of the file-name edit"),
        Check(805, WidthOf(SetupTemplate(), 804), "SETUP check box 804"),
        Group(806, WidthOf(SetupTemplate(), 806), "SETUP group 806"),
        Group(807, WidthOf(SetupTemplate(), 810), "SETUP group 810"),
        Group(808, WidthOf(SetupTemplate(), 807), "SETUP group 807"),
        Button(810, WidthOf(SetupTemplate(), 803), "SETUP button 803"),
        Static(844, WidthOf(SetupTemplate(), 1002), "SETUP 1002, label of the language list"),
        Static(859, WidthOf(SetupTemplate(), 1003), "SETUP 1003, label of the days-back combo"),
        Check(860, WidthOf(SetupTemplate(), 813), "SETUP check box 813"),
        Group(861, WidthOf(SetupTemplate(), 821), "SETUP group 821"),
        Check(863, WidthOf(SetupTemplate(), 822), "SETUP check box 822"),
        // FONTS, 272 du wide
        Caption(812, FontsTemplate().W, "caption of FONTS"),
        Button(811, WidthOf(FontsTemplate(), 101), "FONTS button 101"),
        Button(813, WidthOf(FontsTemplate(), 102), "FONTS button 102"),
        Button(814, WidthOf(FontsTemplate(), 103), "FONTS button 103"),
        // DRUCK, 192 du wide
        Caption(815, DruckTemplate().W, "caption of DRUCK"),
        Group(816, WidthOf(DruckTemplate(), 101), "DRUCK group 101"),
        Check(817, WidthOf(DruckTemplate(), 103), "DRUCK radio button 103"),
        Check(818, WidthOf(DruckTemplate(), 104), "DRUCK radio button 104"),
        Group(819, WidthOf(DruckTemplate(), 1000), "DRUCK group 1000"),
        Check(820, WidthOf(DruckTemplate(), 106), "DRUCK check box 106"),
        Check(821, WidthOf(DruckTemplate(), 107), "DRUCK check box 107"),
        Static(822, WidthOf(DruckTemplate(), 1001), "DRUCK 1001, label of the margin edit"),
        Button(823, WidthOf(DruckTemplate(), 102), "DRUCK button 102"),
        Button(824, WidthOf(DruckTemplate(), 105), "DRUCK button 105"),
        // ABOUT, 309 du wide
        Static(825, WidthOf(AboutTemplate(), 1000), "ABOUT 1000, the author line"),
        Static(826, WidthOf(AboutTemplate(), 1001), "ABOUT 1001, 117 x 24 du: three lines")
            .Within(Du(WidthOf(AboutTemplate(), 1001)), 3),
        Static(830, WidthOf(AboutTemplate(), 1002), "ABOUT 1002, before the greeting line"),
        Caption(832, AboutTemplate().W, "caption of ABOUT"),
        // TERMINE, 268 du wide
        Caption(833, TermineTemplate().W,
                "caption of TERMINE, by which a second instance finds it"),
        Button(834, WidthOf(TermineTemplate(), 702), "TERMINE button 702"),
        Button(835, WidthOf(TermineTemplate(), 707), "TERMINE button 707"),
        Button(836, WidthOf(TermineTemplate(), 703), "TERMINE button 703"),
        // VIEW, 241 du wide
        Caption(837, ViewTemplate().W, "caption of VIEW"),
        Button(838, WidthOf(ViewTemplate(), 502), "VIEW button 502"),
        Button(839, WidthOf(ViewTemplate(), 503), "VIEW button 503"),
        Button(840, WidthOf(ViewTemplate(), 504), "VIEW button 504"),
        Button(841, WidthOf(ViewTemplate(), 507), "VIEW button 507"),
        Button(842, WidthOf(ViewTemplate(), 506), "VIEW button 506"),
        Button(843, WidthOf(ViewTemplate(), 505), "VIEW button 505"),
        // EDIT, 233 du wide
        Caption(847, EditTemplate().W, "caption of EDIT"),
        Static(848, WidthOf(EditTemplate(), 1001), "EDIT 1001, label of the day list"),
        Static(849, WidthOf(EditTemplate(), 1002), "EDIT 1002, label of the month list"),
        Static(850, WidthOf(EditTemplate(), 1003), "EDIT 1003, label of the year combo"),
        Static(851, WidthOf(EditTemplate(), 1004), "EDIT 1004, label of the duration combo"),
        Static(852, WidthOf(EditTemplate(), 1005), "EDIT 1005, above the lead-days combo"),
        Static(853, WidthOf(EditTemplate(), 1006), "EDIT 1006, below the lead-days combo"),
        Static(854, WidthOf(EditTemplate(), 1000), "EDIT 1000, label of the description edit"),
        Check(862, WidthOf(EditTemplate(), 610), "EDIT check box 610"),
        // TODO, 291 du wide
        Caption(855, ToDoTemplate().W, "caption of TODO"),
        Static(856, WidthOf(ToDoTemplate(), 1000), "TODO 1000, label of the entry edit"),
        Button(857, WidthOf(ToDoTemplate(), 550), "TODO button 550"),

        // Reminder list, to-do list, date check, event list
        Loaded(1001, 1001, 255, "message caption"),
        Loaded(1002, 1002, 6, "yearly word: the year list and an event's year take 6"),
        Loaded(1003, 1003, 80, "to-do placeholder, loaded with 80, in the 250-du list 706")
            .Within(Du(WidthOf(TermineTemplate(), 706) - 10)),
        Loaded(1004, 1007, 10, "reminder label: 10 characters, between tab stops 48 and 84 du")
            .Within(Du(84 - 48))
            .Taking(365),
        Loaded(1008, 1008, 51, "only line of the reminder list, loaded with 51, list 250 du")
            .Within(Du(WidthOf(TermineTemplate(), 701) - 10)),
        Loaded(1009, 1012, 50, "header sentence: text 705 holds 50 and is 116 du wide")
            .Within(Du(WidthOf(TermineTemplate(), 705)))
            .Taking(365),
        Loaded(1013, 1023, 255, "messages and captions, each piece loaded with 255").Taking(32767),
        Loaded(1024, 1026, 10, "reminder label: 10 characters, between tab stops 48 and 84 du")
            .Within(Du(84 - 48))
            .Taking(365),

        // Printing
        Loaded(1050, 1052, 255, "printer message, report title and page number").Taking(32767),
        Loaded(1053, 1053, 255, "date heading: column 2 starts 12 average widths on")
            .Within(PrintColumns(12)),
        Loaded(1054, 1054, 255, "duration heading: column 3 starts 10 average widths later")
            .Within(PrintColumns(10)),
        Loaded(1055, 1055, 255, "description heading, the last column"),
        Loaded(1056, 1056, 255, "when heading: column 3 starts 12 average widths later")
            .Within(PrintColumns(12)),
        Loaded(1060, 1070, 255, "print messages: queues, files and margins, each loaded with 255"),
        Loaded(1356, 1356, 255, "progress text: control 201 is 100 du wide")
            .Within(Du(WidthOf(ProgressTemplate(), 201))),

        // Dialogs
        Loaded(1080, 1080, 255, "caption of a list's own error, loaded with 255"),
        Loaded(1081, 1081, 255, "file type of a calendar in the file chooser, loaded with 255"),

        // Calendar file
        Loaded(1200, 1200, 31, "caption of the file dialog, at most 31"),
        Loaded(1201, 1212, 255, "messages and captions, each piece loaded with 255").Taking(32767),
        Loaded(1213, 1213, 120, "first-run file name, loaded with 120"),
        Loaded(1214, 1217, 255, "messages, each loaded with 255"),
        Loaded(1230, 1232, 255, "rescue and last-end messages, each loaded with 255"),
        Loaded(1240, 1240, 255, "why a write refused a link, loaded with 255"),

        // Settings
        Loaded(1300, 1309, 254, "key name: the old key is loaded with 254"),
        Loaded(1310, 1310, 255, "default of Feiertage"),
        Loaded(1350, 1352, 254, "key name: the old key is loaded with 254"),
        Loaded(1353, 1355, 255, "default print fonts"),
        Loaded(1357, 1359, 254, "key name: the old key is loaded with 254"),
        Loaded(1360, 1360, 255, "default margin"),
        Loaded(1370, 1370, 254, "key name of the notification time"),
        Loaded(1371, 1371, 5, "default notification time, HH:MM"),
        Loaded(1372, 1372, 254, "key name of the minutes until Later shows again"),
        Loaded(1373, 1373, 255, "default minutes of Later"),
        Loaded(1380, 1382, 254, "key name of novek-ical's sync settings"),

        // Desktop notifications: a server shows an action's label on a button
        // and a summary on one line, so these stay short.
        Loaded(1420, 1421, 20, "action labels of an event's notification"),
        Loaded(1422, 1422, 40, "summary of the digest"),
        Loaded(1423, 1423, 40, "last line of a cut digest").Taking(16380),
        Loaded(1424, 1427, 255, "lines on standard error"),
        Loaded(1428, 1428, 20, "label of the digest's default action"),

        // Events made from an address book
        Loaded(1460, 1461, 50,
               "an address book's day: the description, 50 characters, leaves a "
               "name of 20 its room")
            .Naming(20),
    };
    return places;
}

// ---------------------------------------------------------------------------
// Reading the catalogue.

const std::map<std::uint16_t, std::string_view>& Stored() {
    static const auto stored = [] {
        std::map<std::uint16_t, std::string_view> m;
        for (const auto& e : CatalogueEntries()) {
            m.emplace(e.Id, e.Text);
        }
        return m;
    }();
    return stored;
}

std::optional<std::string_view> Text(std::int16_t language, std::uint16_t id) {
    const auto it = Stored().find(ShiftedTextId(id, language));
    if (it == Stored().end()) {
        return std::nullopt;
    }
    return it->second;
}

// The ids of the German catalogue and of the shared lines.
std::vector<std::uint16_t> Ids() {
    std::vector<std::uint16_t> ids;
    for (const auto& [id, text] : Stored()) {
        if (id < 2000) {
            ids.push_back(id);
        }
    }
    return ids;
}

std::string Show(std::int16_t language, std::uint16_t id, std::string_view text) {
    return "language " + std::to_string(language) + ", id " + std::to_string(id) + ": \"" +
           Cp1252ToUtf8(text) + "\"";
}

// The text as the user sees it: "&" marks the next character as the access
// key and "&&" stands for one "&".
std::string Shown(std::string_view text) {
    std::string shown;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&' && i + 1 < text.size()) {
            ++i;
        }
        shown += text[i];
    }
    return shown;
}

// The access keys that a label marks, in order ('\0' for a marker at the end).
std::vector<char> AccessKeys(std::string_view text) {
    std::vector<char> keys;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] == '&') {
            if (i + 1 < text.size() && text[i + 1] == '&') {
                ++i;
            } else {
                keys.push_back(i + 1 < text.size() ? text[i + 1] : '\0');
            }
        }
    }
    return keys;
}

bool IsLetterOrDigit(unsigned char c) {
    return (c >= '0' && c <= '9') || (c >= 'A' && c <= 'Z') || (c >= 'a' && c <= 'z') ||
           (c >= 0xC0 && c != 0xD7 && c != 0xF7) || c == 0x8A || c == 0x8C || c == 0x8E ||
           c == 0x9A || c == 0x9C || c == 0x9E || c == 0x9F;
}

// Windows-1252 lower case; Ö and O stay apart, as they are apart on the keyboard.
unsigned char Folded(unsigned char c) {
    if ((c >= 'A' && c <= 'Z') || (c >= 0xC0 && c <= 0xDE && c != 0xD7)) {
        return static_cast<unsigned char>(c + 0x20);
    }
    switch (c) {
        case 0x8A:
        case 0x8C:
        case 0x8E:
            return static_cast<unsigned char>(c + 0x10);
        case 0x9F:
            return 0xFF;
        default:
            return c;
    }
}

// The number conversions of a text, with their flags and widths; a '%' that
// starts none is listed as it stands, so that it cannot pass unnoticed.
std::vector<std::string> Placeholders(std::string_view text) {
    std::vector<std::string> found;
    for (std::size_t i = 0; i < text.size(); ++i) {
        if (text[i] != '%') {
            continue;
        }
        if (i + 1 < text.size() && text[i + 1] == '%') {
            ++i;
            continue;
        }
        std::size_t j = i + 1;
        while (j < text.size() &&
               std::string_view("-+ #0").find(text[j]) != std::string_view::npos) {
            ++j;
        }
        while (j < text.size() && text[j] >= '0' && text[j] <= '9') {
            ++j;
        }
        const std::size_t end = std::min(j + 1, text.size());
        found.emplace_back(text.substr(i, end - i));
        i = end - 1;
    }
    return found;
}

// ---------------------------------------------------------------------------

TEST(CatalogueTextsTest, EveryIdHasExactlyOnePlace) {
    for (const std::uint16_t id : Ids()) {
        const auto n = std::count_if(Places().begin(), Places().end(), [id](const Place& p) {
            return id >= p.First && id <= p.Last;
        });
        EXPECT_EQ(n, 1) << "id " << id;
    }
    for (const Place& p : Places()) {
        for (unsigned id = p.First; id <= p.Last; ++id) {
            EXPECT_TRUE(Text(kDeutsch, static_cast<std::uint16_t>(id)))
                << "the table names id " << id << ", which the catalogue does not hold (" << p.Why
                << ")";
        }
    }
}

TEST(CatalogueTextsTest, EveryLanguageHoldsTheGermanIdsAndNoOthers) {
    const auto ids = Ids();
    for (std::int16_t language = 0; language < kLanguageCount; ++language) {
        for (const std::uint16_t id : ids) {
            EXPECT_TRUE(Text(language, id)) << "language " << language << " lacks id " << id;
        }
    }
    for (const auto& [shifted, text] : Stored()) {
        EXPECT_LT(shifted, 2000 * kLanguageCount) << "text of no language: " << shifted;
        if (shifted >= 2000 && shifted < 2000 * kLanguageCount) {
            EXPECT_TRUE(Text(kDeutsch, static_cast<std::uint16_t>(shifted % 2000)))
                << "id " << shifted % 2000 << " of language " << shifted / 2000
                << " has no German text";
        }
    }
}

TEST(CatalogueTextsTest, EveryTextFitsItsPlace) {
    for (std::int16_t language = 0; language < kLanguageCount; ++language) {
        for (const Place& p : Places()) {
            for (unsigned n = p.First; n <= p.Last; ++n) {
                const auto id = static_cast<std::uint16_t>(n);
                const auto text = Text(language, id);
                if (!text || (language > 0 && ShiftedTextId(id, language) == id)) {
                    continue;  // missing ones are reported above, shared ones once
                }
                const std::string where = Show(language, id, *text) + " (" + p.Why + ")";
                EXPECT_LE(text->size(), p.MaxChars) << where;
                const auto german = Placeholders(*Text(kDeutsch, id));
                std::string filled(*text);
                if (german == std::vector<std::string>{"%s"}) {
                    ASSERT_TRUE(p.Name) << "the table gives no name length for " << where;
                    filled.replace(filled.find("%s"), 2, std::string(*p.Name, 'x'));
                } else {
                    if (!german.empty()) {
                        ASSERT_TRUE(p.Number) << "the table gives no number for " << where;
                    }
                    if (p.Number) {
                        filled = FormatInt(*text, *p.Number);
                    }
                }
                EXPECT_LE(filled.size(), p.MaxChars) << "filled: " << where;
                if (p.Space.Width > 0) {
                    const std::string shown = Shown(filled);
                    const int lines = LinesNeeded(shown, p.Space.Width);
                    EXPECT_LE(lines, p.Lines)
                        << where << " takes " << std::lround(TextWidth(shown) / p.Space.Unit) << " "
                        << p.Space.UnitName << ", the place has " << p.Lines << " line(s) of "
                        << std::lround(p.Space.Width / p.Space.Unit);
                }
            }
        }
    }
}

TEST(CatalogueTextsTest, PlaceholdersFollowTheGerman) {
    for (const std::uint16_t id : Ids()) {
        const auto german = Placeholders(*Text(kDeutsch, id));
        for (std::int16_t language = 1; language < kLanguageCount; ++language) {
            if (const auto text = Text(language, id)) {
                EXPECT_EQ(Placeholders(*text), german) << Show(language, id, *text);
            }
        }
    }
}

// The blocks of the dialog localization table: caption and labels, and the
// access keys of controls that keep their template text in every language.
struct Dialog {
    const char* Name;
    std::vector<std::uint16_t> Texts;
    std::string_view FixedKeys;
};

TEST(CatalogueTextsTest, AccessKeysDoNotCollideWithinADialog) {
    const Dialog dialogs[] = {
        {"SETUP",
         {809, 810, 805, 801, 806, 808, 802, 803, 807, 800, 804, 844,
          859, 860, 107, 108, 109, 110, 111, 112, 113, 861, 863},
         ""},
        {"FONTS", {812, 811, 813, 814}, "oa"},  // "&Ok" and "&Abbruch"
        {"DRUCK", {815, 816, 817, 818, 819, 820, 821, 822, 823, 824}, ""},
        {"ABOUT", {832, 825, 826, 830}, ""},
        {"TERMINE", {833, 834, 835, 836}, "o"},              // "&Ok"
        {"VIEW", {837, 838, 839, 840, 841, 842, 843}, "o"},  // "&OK"
        {"EDIT", {847, 854, 848, 849, 850, 851, 852, 853, 862}, ""},
        {"TODO", {855, 856, 857}, ""},
    };
    for (std::int16_t language = 0; language < kLanguageCount; ++language) {
        for (const Dialog& dialog : dialogs) {
            std::map<unsigned char, std::uint16_t> taken;
            for (char key : dialog.FixedKeys) {
                taken.emplace(static_cast<unsigned char>(key), 0);
            }
            for (const std::uint16_t id : dialog.Texts) {
                const auto text = Text(language, id);
                if (!text) {
                    continue;
                }
                const std::string where =
                    std::string(dialog.Name) + ", " + Show(language, id, *text);
                const auto keys = AccessKeys(*text);
                ASSERT_EQ(keys.size(), AccessKeys(*Text(kDeutsch, id)).size())
                    << where << " marks another number of access keys than the German";
                if (keys.empty()) {
                    continue;
                }
                const auto key = static_cast<unsigned char>(keys.front());
                EXPECT_TRUE(IsLetterOrDigit(key)) << where << " marks no letter";
                const auto [it, fresh] = taken.emplace(Folded(key), id);
                EXPECT_TRUE(fresh) << where << " takes the access key of "
                                   << (it->second == 0 ? std::string("OK or Cancel")
                                                       : "id " + std::to_string(it->second));
            }
        }
    }
}

// The texts that other parts of the program, or the settings of its users,
// rely on word for word in every language.
TEST(CatalogueTextsTest, TextsFixedInEveryLanguageAreExact) {
    struct Fixed {
        std::uint16_t Id;
        std::array<std::string_view, kLanguageCount> Texts;
    };
    const Fixed fixed[] = {
        {833,
         {"Was liegt an?", "What´s up?", "Quoi de neuf ?", "Cosa c'e'?", "¿Qué hay que hacer?",
          "Watt liggt an?"}},
        {1002, {"jedes", "every", "chaque", "ogni", "todos", "jedes"}},
        {1213,
         {"namenlos.kal", "unnamed.kal", "sansnom.kal", "unnamed.kal", "anonimo.kal",
          "namenlos.kal"}},
        {1300,
         {"FensterZentrieren", "CenterWindow", "CenterWindow", "CentraFinestra", "CentrarVentana",
          "FensterZentrieren"}},
        {1301,
         {"letzterStart", "lastRun", "lastRun", "UltimoCaricamento", "UltimaEjecucion",
          "letzterStart"}},
        {1302, {"USDatum", "AltDate", "AltDate", "AltData", "AltFecha", "USDatum"}},
        {1303, {"Vorlauf", "Ahead", "Ahead", "Prima", "Adelante", "Vorlauf"}},
        {1304, {"Dateiname", "Filename", "Filename", "NomeFile", "NombreArchivo", "Dateiname"}},
        {1305, {"FensterX", "WindowPosX", "WindowPosX", "PosFinestraX", "PosVentanaX", "FensterX"}},
        {1306, {"FensterY", "WindowPosY", "WindowPosY", "PosFinestraY", "PosVentanaY", "FensterY"}},
        {1307, {"Nachlauf", "Back", "Back", "Indietro", "Atras", "Nachlauf"}},
        {1308,
         {"ToDoRollt", "scrollToDo", "scrollToDo", "ScrollaDaFare", "verListaTareas", "ToDoRollt"}},
        {1309, {"Feiertage", "Holidays", "Holidays", "Vacanze", "Vacaciones", "Feiertage"}},
        {1350,
         {"DruckUeberschriftFont", "PrintCaptionFont", "PrintCaptionFont", "FontStampaTitolo",
          "FuenteTitulo", "DruckUeberschriftFont"}},
        {1351,
         {"DruckDatumFont", "PrintDateFont", "PrintDateFont", "FontStampaData", "FuenteFecha",
          "DruckDatumFont"}},
        {1352,
         {"DruckBeschrFont", "PrintDescFont", "PrintDescFont", "FontStampaDesc", "FuenteDesc",
          "DruckBeschrFont"}},
        {1357,
         {"DruckMonate", "PrintMonths", "PrintMonths", "StampaMesi", "ImprimirMeses",
          "DruckMonate"}},
        {1358,
         {"DruckLinien", "Printlines", "Printlines", "StampaLinee", "ImprimirLineas",
          "DruckLinien"}},
        {1359, {"DruckRand", "PrintMargin", "PrintMargin", "StampaMargine", "Margen", "DruckRand"}},
        {1370,
         {"NotifyTime", "NotifyTime", "NotifyTime", "NotifyTime", "NotifyTime", "NotifyTime"}},
        {1371, {"08:00", "08:00", "08:00", "08:00", "08:00", "08:00"}},
        {1372,
         {"NotifyLater", "NotifyLater", "NotifyLater", "NotifyLater", "NotifyLater",
          "NotifyLater"}},
        {1373, {"60", "60", "60", "60", "60", "60"}},
        // Users copy these from guides in any language: one name in all six.
        {1380, {"SyncUrl", "SyncUrl", "SyncUrl", "SyncUrl", "SyncUrl", "SyncUrl"}},
        {1381, {"SyncUser", "SyncUser", "SyncUser", "SyncUser", "SyncUser", "SyncUser"}},
        {1382,
         {"SyncPasswordCommand", "SyncPasswordCommand", "SyncPasswordCommand",
          "SyncPasswordCommand", "SyncPasswordCommand", "SyncPasswordCommand"}},
    };
    for (const Fixed& f : fixed) {
        for (std::int16_t language = 0; language < kLanguageCount; ++language) {
            EXPECT_EQ(Cp1252ToUtf8(Text(language, f.Id).value_or("(missing)")), f.Texts[language])
                << "language " << language << ", id " << f.Id;
        }
    }
    // The defaults of the settings read the same whatever the language.
    for (const std::uint16_t id : {1310, 1353, 1354, 1355, 1360}) {
        for (std::int16_t language = 1; language < kLanguageCount; ++language) {
            EXPECT_EQ(Text(language, id).value_or("(missing)"), Text(kDeutsch, id).value_or(""))
                << "language " << language << ", id " << id;
        }
    }
}

TEST(CatalogueTextsTest, TextsKeepTheFormTheirUsersNeed) {
    const auto all = [](std::int16_t language, std::uint16_t first, std::uint16_t last) {
        std::vector<std::string_view> texts;
        for (unsigned id = first; id <= last; ++id) {
            texts.push_back(Text(language, static_cast<std::uint16_t>(id)).value_or(""));
        }
        return texts;
    };
    const auto distinct = [](std::vector<std::string_view> texts) {
        std::sort(texts.begin(), texts.end());
        return std::adjacent_find(texts.begin(), texts.end()) == texts.end();
    };
    for (std::int16_t language = 0; language < kLanguageCount; ++language) {
        SCOPED_TRACE("language " + std::to_string(language));

        // A year text whose number is 0 marks a yearly event.
        const auto yearly = Text(language, 1002).value_or("1");
        EXPECT_EQ(StrToNum(yearly), 0) << Cp1252ToUtf8(yearly);

        // The first run creates this file in the current folder.
        const std::string file(Text(language, 1213).value_or(""));
        EXPECT_TRUE(file.size() > 4 && file.ends_with(".kal")) << file;
        EXPECT_TRUE(std::none_of(file.begin(), file.end(), [](char c) {
            return static_cast<unsigned char>(c) < 0x20 ||
                   std::string_view("/\\:*?\"<>|").find(c) != std::string_view::npos;
        })) << file;
        EXPECT_FALSE(file.starts_with(".") || file.starts_with(" ")) << file;

        // Date texts line up only when every short weekday takes two characters.
        for (const auto shortDay : all(language, 107, 113)) {
            EXPECT_EQ(shortDay.size(), 2u) << Cp1252ToUtf8(shortDay);
        }
        EXPECT_TRUE(distinct(all(language, 100, 106))) << "weekday names";
        EXPECT_TRUE(distinct(all(language, 107, 113))) << "short weekday names";
        EXPECT_TRUE(distinct(all(language, 114, 125))) << "month names";

        // Two settings under one key name would overwrite each other.
        auto keys = all(language, 1300, 1309);
        for (const auto& more :
             {all(language, 1350, 1352), all(language, 1357, 1359), all(language, 1380, 1382)}) {
            keys.insert(keys.end(), more.begin(), more.end());
        }
        EXPECT_TRUE(distinct(keys)) << "key names";
        for (const auto key : keys) {
            EXPECT_NE(key, "Language");
            EXPECT_TRUE(!key.empty() && key.find_first_of(" =;[]#") == std::string_view::npos)
                << Cp1252ToUtf8(key);
        }

        // Pieces joined to a file name or a description carry the blank or
        // the mark that keeps them apart from it.
        for (const std::uint16_t id : {1020, 1203, 1206, 1208, 1209, 1215, 1216, 1230}) {
            const auto text = Text(language, id).value_or("x");
            EXPECT_FALSE(IsLetterOrDigit(static_cast<unsigned char>(text.back())))
                << Show(language, id, text);
        }
        for (const std::uint16_t id :
             {1022, 1204, 1207, 1210, 1211, 1214, 1216, 1217, 1230, 1231}) {
            const auto text = Text(language, id).value_or("x");
            EXPECT_FALSE(IsLetterOrDigit(static_cast<unsigned char>(text.front())))
                << Show(language, id, text);
        }
    }
    // The greeting line is a static text, which would swallow an '&'.
    for (std::uint16_t id = 200; id <= 270; ++id) {
        EXPECT_EQ(Text(kDeutsch, id).value_or("&").find('&'), std::string_view::npos)
            << "id " << id;
    }
}

}  // namespace
}  // namespace novek
