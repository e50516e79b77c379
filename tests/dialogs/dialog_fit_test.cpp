// Every text of every dialog, in every language, with the fonts a Debian
// desktop offers: each must show whole in its control, and a frame's caption
// must cover nothing. The dialogs are built from their templates and
// relabelled as the program does; the widths come from the templates.
#include <gtest/gtest.h>

#include <QAbstractButton>
#include <QApplication>
#include <QCheckBox>
#include <QFontDatabase>
#include <QFontInfo>
#include <QLabel>
#include <QPushButton>
#include <QRadioButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <string>
#include <vector>

#include "app/localize.hpp"
#include "dialog_templates.hpp"
#include "dialogs/about_dialog.hpp"
#include "dialogs/main_dialog.hpp"
#include "model/calendar.hpp"
#include "platform/qt_translations.hpp"
#include "platform/template_dialog.hpp"
#include "print_templates.hpp"
#include "reminders/reminder_list.hpp"
#include "text/catalogue.hpp"
#include "text/text_ids.hpp"

namespace novek {
namespace {

// Drops each '&' that marks a key and keeps the character after it, so "Sa&ve" gives "Save" and "A
// && B" gives "A & B". The step over the marker needs a following character: an '&' at the very
// end has none and stays in the text.
QString Shown(const QString& text) {
    QString out;
    for (qsizetype i = 0; i < text.size(); ++i) {
        if (text[i] == QLatin1Char('&') && i + 1 < text.size()) {
            ++i;
        }
        out += text[i];
    }
    return out;
}

// Builds the one-line message of a fault. The two numbers are sizes when a text does not fit; for
// some frame faults FrameFaults passes the positions of two edges instead, so read them together
// with what.
std::string Describe(const DialogTemplate& tmpl, const ControlTemplate& c, const QString& text,
                     const char* what, int need, int room) {
    return std::string(tmpl.Name) + " " + std::to_string(c.Id) + " \"" + text.toStdString() +
           "\": " + what + " (" + std::to_string(need) + " px in " + std::to_string(room) + ")";
}

// The faults of the text of the control at index i: a text that does not
// show whole.
void ControlFaults(const TemplateDialog& dialog, const DialogTemplate& tmpl, std::size_t i,
                   std::vector<std::string>& faults) {
    {
        // The index, not the id, joins widget and template entry: both sides use the template's
        // order.
        QWidget* w = dialog.ControlAt(static_cast<int>(i));
        const ControlTemplate& c = tmpl.Controls[i];
        const QFontMetrics fm(w->font());
        if (auto* label = qobject_cast<QLabel*>(w)) {
            // A label with a buddy treats '&' as the marker of its key and does not draw it, so
            // the marker must not count towards the width. A label without a buddy is measured
            // with its text unchanged.
            const QString text = label->buddy() != nullptr ? Shown(label->text()) : label->text();
            if (text.isEmpty()) {
                return;
            }
            const QRect room = label->contentsRect();
            // The text is wrapped to the label's width in a box far higher than any label, so the
            // height that comes back is what the wrapped lines really need. Wrapping breaks
            // between words, so a single long word can still come out wider than the room. Three
            // lines of 15 px need 45 px and fail in a label 30 px high.
            const QRect need =
                fm.boundingRect(QRect(0, 0, room.width(), 10000),
                                static_cast<int>(label->alignment()) | Qt::TextWordWrap, text);
            if (need.width() > room.width()) {
                faults.push_back(Describe(tmpl, c, text, "too wide", need.width(), room.width()));
            } else if (need.height() > room.height()) {
                faults.push_back(
                    Describe(tmpl, c, text, "lines cut off", need.height(), room.height()));
            }
        } else if (auto* button = qobject_cast<QAbstractButton*>(w)) {
            const QString text = Shown(button->text());
            if (text.isEmpty()) {
                return;
            }
            // The style decides how much of a button is left for its text, and it works that out
            // from this option: initFrom fills in the widget's rectangle, state and font metrics.
            // The contents of a check box or radio button leave out the indicator, hence the
            // choice of element below.
            QStyleOptionButton opt;
            opt.initFrom(button);
            opt.text = button->text();
            QStyle::SubElement element = QStyle::SE_PushButtonContents;
            if (qobject_cast<QCheckBox*>(button) != nullptr) {
                element = QStyle::SE_CheckBoxContents;
            } else if (qobject_cast<QRadioButton*>(button) != nullptr) {
                element = QStyle::SE_RadioButtonContents;
            }
            const QRect room = button->style()->subElementRect(element, &opt, button);
            // Measured without the markers, while the option above keeps them, as the button
            // itself holds them.
            const int need = fm.horizontalAdvance(text);
            // A push button's text keeps clear of its frame: a blank on either
            // side, inside the room the style gives its contents.
            const int margin = element == QStyle::SE_PushButtonContents
                                   ? fm.horizontalAdvance(QLatin1Char(' '))
                                   : 0;
            // With a text of 60 px and a blank of 4 px, a push button needs 68 px, a check box or
            // radio button just the 60.
            if (need + 2 * margin > room.width()) {
                faults.push_back(Describe(tmpl, c, text,
                                          margin > 0 ? "touches its frame" : "clipped",
                                          need + 2 * margin, room.width()));
            } else if (fm.height() > room.height() + 2) {
                // Two pixels of missing height are let pass: a font 17 px high is accepted in a
                // room of 15 px, one of 18 px is not. This is looked at after the width has
                // passed, so a button yields at most one fault per call.
                faults.push_back(Describe(tmpl, c, text, "cut off", fm.height(), room.height()));
            }
        }
    }
}

// Compares template rectangles, not pixels. Shared edges still count as inside: a control at 10,10
// of size 90 x 40 lies inside one at 0,0 of size 100 x 50. Equal rectangles do not, so a control
// is never inside itself and two equal frames do not enclose each other.
bool Inside(const ControlTemplate& inner, const ControlTemplate& outer) {
    return inner.X >= outer.X && inner.Y >= outer.Y && inner.X + inner.W <= outer.X + outer.W &&
           inner.Y + inner.H <= outer.Y + outer.H &&
           !(inner.X == outer.X && inner.Y == outer.Y && inner.W == outer.W && inner.H == outer.H);
}

// A labelled frame encloses the controls that its template rectangle holds,
// none of them touching its lines, and its caption, which shows whole, covers
// no other control.
void FrameFaults(const TemplateDialog& dialog, const DialogTemplate& tmpl,
                 std::vector<std::string>& faults) {
    for (std::size_t g = 0; g < tmpl.Controls.size(); ++g) {
        const ControlTemplate& gc = tmpl.Controls[g];
        if (gc.Kind != ControlKind::GroupBox) {
            continue;
        }
        const QWidget* group = dialog.ControlAt(static_cast<int>(g));
        // The caption is a child label of the frame, found by its object name; renaming it in the
        // dialog code would make every labelled frame fail here.
        const auto* label = group->findChild<QLabel*>(QStringLiteral("caption"));
        if (label == nullptr) {
            faults.push_back(std::string(tmpl.Name) + " " + std::to_string(gc.Id) + ": no caption");
            continue;
        }
        const QString text = label->text();
        // A child's geometry is relative to its parent. Moving it by the frame's position makes it
        // comparable with the geometry of the frame and of the other controls.
        const QRect caption = label->geometry().translated(group->pos());
        const QFontMetrics fm(label->font());
        if (fm.horizontalAdvance(text) > caption.width() || fm.height() > caption.height()) {
            faults.push_back(Describe(tmpl, gc, text, "caption clipped", fm.horizontalAdvance(text),
                                      caption.width()));
        }
        // Inside the lines, a pixel clear of them.
        const QRect inner = group->geometry().adjusted(2, 2, -2, -2);
        // The numbers reported here are the top edges of the caption and of the inner area, even
        // if the caption sticks out on another side.
        if (!inner.contains(caption)) {
            faults.push_back(
                Describe(tmpl, gc, text, "caption outside its frame", caption.top(), inner.top()));
        }
        for (std::size_t i = 0; i < tmpl.Controls.size(); ++i) {
            const ControlTemplate& c = tmpl.Controls[i];
            const QWidget* w = dialog.ControlAt(static_cast<int>(i));
            // A frame around this one necessarily overlaps the caption, so it must be left out or
            // nested frames would always fail.
            if (i == g || Inside(gc, c)) {
                continue;  // the frame itself, or one around it
            }
            // A caption that ends where a control begins runs into it.
            if (w->geometry().intersects(caption.adjusted(-3, 0, 3, 0))) {
                faults.push_back(Describe(
                    tmpl, gc, text, ("caption covers control " + std::to_string(c.Id)).c_str(),
                    caption.right(), w->geometry().left()));
            }
            // The template decides which controls belong to the frame; the widgets' pixel geometry
            // then decides whether they really lie clear of its lines.
            if (Inside(c, gc) && !inner.contains(w->geometry())) {
                faults.push_back(Describe(
                    tmpl, gc, text, ("does not enclose control " + std::to_string(c.Id)).c_str(),
                    w->geometry().top(), inner.top()));
            }
        }
    }
}

// The kinds whose text HiddenFaults protects. Controls of other kinds are not checked for being
// hidden, but they still count as something that can hide a text.
bool ShowsText(ControlKind kind) {
    return kind == ControlKind::Static || kind == ControlKind::CheckBox ||
           kind == ControlKind::RadioButton || kind == ControlKind::PushButton ||
           kind == ControlKind::DefaultPushButton;
}

// No control lies over a text: frames lie below everything, so only the
// other controls can hide one.
void HiddenFaults(const TemplateDialog& dialog, const DialogTemplate& tmpl,
                  std::vector<std::string>& faults) {
    // Looks at ordered pairs, so two text controls that overlap are reported twice, once from each
    // side. Rectangles that merely touch, one ending on the pixel before the other starts, do not
    // intersect and pass.
    for (std::size_t i = 0; i < tmpl.Controls.size(); ++i) {
        const ControlTemplate& c = tmpl.Controls[i];
        if (!ShowsText(c.Kind)) {
            continue;
        }
        const QWidget* w = dialog.ControlAt(static_cast<int>(i));
        for (std::size_t j = 0; j < tmpl.Controls.size(); ++j) {
            const ControlTemplate& o = tmpl.Controls[j];
            if (j == i || o.Kind == ControlKind::GroupBox || o.Kind == ControlKind::ShadePanel) {
                continue;
            }
            if (w->geometry().intersects(dialog.ControlAt(static_cast<int>(j))->geometry())) {
                faults.push_back(std::string(tmpl.Name) + " " + std::to_string(c.Id) +
                                 " lies under or over " + std::to_string(o.Id));
            }
        }
    }
}

// Runs every check on the dialog as it stands, so it must be called after relabelling.
// ControlFaults takes a single index so that the test can repeat it for one control whose text
// changes later.
std::vector<std::string> Faults(const TemplateDialog& dialog, const DialogTemplate& tmpl) {
    std::vector<std::string> faults;
    for (std::size_t i = 0; i < tmpl.Controls.size(); ++i) {
        ControlFaults(dialog, tmpl, i, faults);
    }
    HiddenFaults(dialog, tmpl, faults);
    FrameFaults(dialog, tmpl, faults);
    return faults;
}

// Gives the first control with this id, or the number of controls if there is none. Callers must
// check for that value before they use it as an index.
std::size_t IndexOf(const DialogTemplate& tmpl, int id) {
    for (std::size_t i = 0; i < tmpl.Controls.size(); ++i) {
        if (tmpl.Controls[i].Id == id) {
            return i;
        }
    }
    return tmpl.Controls.size();
}

// Texts that the dialogs set while they run, each in all the forms it takes.
struct RunTimeText {
    // Compared with the template's own Name, not with the name in kDialogs; the two have to agree
    // for a row to be used.
    const char* Dialog;
    int Id;
    // Called once for each font and language. It is a plain function pointer, so the lambdas in
    // the table below cannot capture anything.
    std::vector<std::string> (*Texts)(std::int16_t language);
};

// A leap year gives the fullest set of dates: 366 days, with 29 February and the three-digit day
// numbers up to 366 among them.
std::vector<TodayDate> DaysOfALeapYear() {
    std::vector<TodayDate> days;
    for (int m = 1; m <= 12; ++m) {
        for (int d = 1; d <= 31; ++d) {
            // The inner loop tries 31 days in each month and this drops those that do not exist:
            // for m = 2 it keeps 1 to 29, for m = 4 it keeps 1 to 30.
            if (d <= (m == 2 ? 29 : (m == 4 || m == 6 || m == 9 || m == 11) ? 30 : 31)) {
                days.push_back(TodayDate::FromDate(2028, m, d));
            }
        }
    }
    return days;
}

const RunTimeText kRunTimeTexts[] = {
    {"TERMINE", TTermineDialog::kTitleText,
     [](std::int16_t language) {
         std::vector<std::string> out;
         for (const TodayDate& day : DaysOfALeapYear()) {
             // Both values of the flag are tried, as either form of the title has to fit.
             out.push_back(HeaderTitle(day, false, language));
             out.push_back(HeaderTitle(day, true, language));
         }
         return out;
     }},
    {"TERMINE", TTermineDialog::kWeekText,
     [](std::int16_t language) {
         std::vector<std::string> out;
         for (const TodayDate& day : DaysOfALeapYear()) {
             out.push_back(WeekText(day, language));
         }
         return out;
     }},
    {"TERMINE", TTermineDialog::kDayOfYearText,
     [](std::int16_t language) {
         std::vector<std::string> out;
         for (const TodayDate& day : DaysOfALeapYear()) {
             out.push_back(DayOfYearMark(day, language));
         }
         return out;
     }},
    {"TERMINE", TTermineDialog::kSummaryText,
     [](std::int16_t language) {
         std::vector<std::string> out;
         // The upper bound is included, since the longest lead time is a valid setting too.
         for (int days = 0; days <= MaxLeadDays; ++days) {
             out.push_back(HeaderSentence(days, language));
         }
         return out;
     }},
    {"ABOUT", TAboutDialog::kGreetingLine,
     [](std::int16_t language) {
         std::vector<std::string> out;
         // Covers 71 consecutive text ids: i = 1 gives kTextFirstGreeting itself, i = 71 gives
         // kTextFirstGreeting + 70.
         for (int i = 1; i <= 71; ++i) {
             out.push_back(
                 LoadText(language, static_cast<std::uint16_t>(kTextFirstGreeting + i - 1), 40));
         }
         return out;
     }},
    {"ABOUT", TAboutDialog::kVersionLine,
     [](std::int16_t) { return std::vector<std::string>{"Novek V4.0"}; }},
};

struct DialogCase {
    const char* Name;
    const DialogTemplate& (*Template)();
    int Block;  // of the localization table; 0: not relabelled
};

// Rows with block 0 are not relabelled, but they still run in every language, because Qt's own
// button texts change with it.
const DialogCase kDialogs[] = {
    {"TERMINE", &TermineTemplate, 5}, {"SETUP", &SetupTemplate, 1},
    {"WELCOME", &WelcomeTemplate, 0}, {"VIEW", &ViewTemplate, 6},
    {"EDIT", &EditTemplate, 8},       {"TODO", &ToDoTemplate, 9},
    {"ABOUT", &AboutTemplate, 4},     {"DRUCK", &DruckTemplate, 3},
    {"FONTS", &FontsTemplate, 2},     {"PROGRESS", &ProgressTemplate, 0},
};

struct FontCase {
    const char* Family;
    int Points;
};

// Collects the faults of all fonts and languages first and reports them at the end, so one run
// shows everything that has to be shortened or widened.
TEST(DialogFitTest, EveryTextShowsWholeInEveryLanguage) {
    const QFont saved = QApplication::font();
    const FontCase fonts[] = {
        {"DejaVu Sans", 9}, {"DejaVu Sans", 10}, {"Liberation Sans", 9}, {"Liberation Sans", 10}};
    std::vector<std::string> all;
    for (const FontCase& f : fonts) {
        QFont font(QString::fromLatin1(f.Family), f.Points);
        // Qt silently replaces a family it cannot find. Without this check the test would measure
        // some other font and its result would mean nothing.
        ASSERT_EQ(QFontInfo(font).family(), QString::fromLatin1(f.Family)) << "font not installed";
        // Has to come before the dialogs are built, so that their widgets start out with this
        // font.
        QApplication::setFont(font);
        for (std::int16_t language = kDeutsch; language <= kPlattdeutsch; ++language) {
            // Cancel buttons show Qt's own text of the language, as in the program.
            UseQtTranslations(language);
            for (const DialogCase& d : kDialogs) {
                const DialogTemplate& tmpl = d.Template();
                TemplateDialog dialog(tmpl, nullptr);
                if (d.Block != 0) {
                    LocalizeDialog(dialog, static_cast<std::uint16_t>(d.Block), language);
                }
                std::vector<std::string> faults = Faults(dialog, tmpl);
                for (const RunTimeText& r : kRunTimeTexts) {
                    if (tmpl.Name != r.Dialog) {
                        continue;
                    }
                    const std::size_t index = IndexOf(tmpl, r.Id);
                    // Guards the indexing in ControlFaults: an id that the template lacks makes
                    // IndexOf return the size, one past the last control.
                    ASSERT_LT(index, tmpl.Controls.size()) << r.Dialog << " " << r.Id;
                    for (const std::string& text : r.Texts(language)) {
                        // Each form replaces the one before and just this control's fit is
                        // measured again; overlaps and frames were checked once above. The old
                        // text need not come back, as the dialog is discarded after this round.
                        dialog.SetText(r.Id, text);
                        ControlFaults(dialog, tmpl, index, faults);
                    }
                }
                for (const std::string& fault : faults) {
                    all.push_back(std::string(f.Family) + " " + std::to_string(f.Points) +
                                  "pt, language " + std::to_string(language) + ": " + fault);
                }
            }
        }
    }
    // Font and translations belong to the whole process, so they are put back for the tests that
    // run after this one.
    QApplication::setFont(saved);
    UseQtTranslations(kEnglish);
    for (const std::string& fault : all) {
        ADD_FAILURE() << fault;
    }
    EXPECT_TRUE(all.empty()) << all.size() << " texts do not show whole";
}

}  // namespace
}  // namespace novek
