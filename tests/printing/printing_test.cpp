#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <QApplication>
#include <QBuffer>
#include <QFile>
#include <QFontDialog>
#include <QImage>
#include <QLineEdit>
#include <QPdfWriter>
#include <QPointer>
#include <QPrinter>
#include <QProcess>
#include <QPushButton>
#include <QStyle>
#include <QStyleOptionButton>
#include <QTest>
#include <QThread>
#include <QTimer>
#include <array>
#include <filesystem>
#include <fstream>
#include <iterator>
#include <vector>

#include "../dialogs/dialog_fixture.hpp"
#include "platform/qt_test_support.hpp"
#include "platform/qt_translations.hpp"
#include "printing/druck_dialog.hpp"
#include "printing/painter_canvas.hpp"
#include "printing/print_command.hpp"
#include "printing/print_output.hpp"
#include "printing/print_queue.hpp"
#include "printing/progress_dialog.hpp"
#include "report/report.hpp"
#include "support/scripted_choosers.hpp"
#include "text/cp1252.hpp"

namespace novek {
namespace {

using testing::DialogFixture;
using testing::PdfText;
using testing::ScriptedChoosers;
using testing::ScriptedPrompter;

// The decompressed content stream of the first page of a PDF that Qt wrote.
QByteArray FirstPageContent(const QByteArray& pdf) {
    const qsizetype ref = pdf.indexOf("/Contents ");
    if (ref < 0) {
        return {};
    }
    const QByteArray object = pdf.mid(ref + 10, pdf.indexOf(' ', ref + 10) - ref - 10) + " 0 obj";
    const qsizetype at = pdf.indexOf("\n" + object + "\n");
    const qsizetype start = pdf.indexOf("stream\n", at) + 7;
    const qsizetype end = pdf.indexOf("\nendstream", start);
    if (at < 0 || start < 7 || end < 0) {
        return {};
    }
    // qUncompress takes the expected size first; it grows past a short one.
    QByteArray zipped("\x00\x10\x00\x00", 4);
    zipped += pdf.mid(start, end - start);
    return qUncompress(zipped);
}

// A glyph that a page content stream shows: its font resource and size, its
// place in text space and its glyph id.
struct PlacedGlyph {
    std::string Font;
    double X = 0;
    double Y = 0;
    std::string Glyph;
};

// Every glyph of a page content stream in drawing order: what a viewer draws,
// whichever text objects hold the glyphs.
std::vector<PlacedGlyph> GlyphPlacements(const QByteArray& content) {
    std::vector<PlacedGlyph> glyphs;
    std::vector<QByteArray> operands;
    std::string font;
    double x = 0;
    double y = 0;
    for (const QByteArray& token : content.simplified().split(' ')) {
        const auto operand = [&](std::size_t back) {
            return back < operands.size() ? operands[operands.size() - 1 - back] : QByteArray();
        };
        if (token == "Tf") {
            font = (operand(1) + ' ' + operand(0)).toStdString();
        } else if (token == "Tm") {
            x = operand(1).toDouble();
            y = operand(0).toDouble();
        } else if (token == "Td") {
            x += operand(1).toDouble();
            y += operand(0).toDouble();
        } else if (token == "Tj") {
            glyphs.push_back({font, x, y, operand(0).toStdString()});
        }
        operands.push_back(token);
    }
    return glyphs;
}

// Counts what a report does with its progress box.
struct CountingProgress : ReportProgress {
    void Open(const std::string&, std::int32_t) override { ++Opened; }
    void Set(std::int32_t) override {}
    void Close() override { ++Closed; }
    int Opened = 0;
    int Closed = 0;
};

// OK or Cancel as a click gives them, through the dialog's own checks.
void Done(QDialog& dialog, int result) {
    dialog.done(result);
}

std::string Setting(DialogFixture& f, std::uint16_t key) {
    return f.app->Settings().ReadSettingOr(kDeutsch, key, "<none>", 256);
}

// The family that fontconfig gives for `face`.
std::string FontconfigFamily(const std::string& face) {
    QProcess p;
    p.start(QStringLiteral("fc-match"),
            {QStringLiteral("-f"), QStringLiteral("%{family[0]}"), QString::fromStdString(face)});
    p.waitForFinished(10000);
    return p.readAllStandardOutput().toStdString();
}

class PrintingTest : public ::testing::Test {
protected:
    void SetUp() override {
        // No print server: the default printer is none. The real print test
        // brings its own server and names its queue.
        if (qEnvironmentVariableIsEmpty("NOVEK_CUPS_QUEUE")) {
            qputenv("CUPS_SERVER", "/nonexistent/novek-test/cups.sock");
        }
    }
};

TEST_F(PrintingTest, DruckDialogDefaultsAndNoPrinter) {
    DialogFixture f;
    ScriptedPrompter prompter;
    ScriptedChoosers choosers;
    TDruckDialog dialog({*f.app, prompter, choosers, 0}, nullptr);
    EXPECT_EQ(dialog.windowTitle().toStdString(), "Druck");
    EXPECT_FALSE(dialog.IsChecked(kIdMonthsCheck));
    EXPECT_TRUE(dialog.IsChecked(kIdLinesCheck));
    EXPECT_EQ(dialog.ControlText(kIdMarginEdit), "1.0");
    EXPECT_FALSE(dialog.IsChecked(kIdRemindersRadio));
    EXPECT_FALSE(dialog.IsChecked(kIdAllEventsRadio));
    ASSERT_EQ(prompter.Asked.size(), 1u);
    EXPECT_EQ(prompter.Asked[0].Text, "Kein Zugriff auf konfigurierten Drucker!");
    EXPECT_EQ(prompter.Asked[0].Caption, "Problem!");
    EXPECT_EQ(prompter.Asked[0].Flags, kMbIconStop);

    // OK without a printer: the message again, the dialog stays, nothing is written.
    dialog.SetChecked(kIdAllEventsRadio, true);
    Done(dialog, kIdOkButton);
    EXPECT_EQ(prompter.Asked.size(), 2u);
    EXPECT_EQ(dialog.Choice(), 0);
    EXPECT_EQ(Setting(f, kDruckLinien), "<none>");

    // A cancelled printer setup changes nothing; a PDF file chosen there counts.
    dialog.PrinterSetup();
    EXPECT_FALSE(dialog.HasPrinter());
    choosers.PdfFile = f.Path("out.pdf");
    dialog.PrinterSetup();
    EXPECT_TRUE(dialog.HasPrinter());
    EXPECT_EQ(choosers.PrinterCalls, 2);
}

TEST_F(PrintingTest, DruckDialogOkWritesTheSettings) {
    struct Case {
        bool Reminders;
        bool AllEvents;
        int Choice;
    };
    for (const Case c : {Case{false, false, 0}, Case{true, false, 1}, Case{false, true, 2}}) {
        SCOPED_TRACE(::testing::Message() << "choice " << c.Choice);
        DialogFixture f;
        SettingsStore earlier(*f.profile);
        earlier.WriteIntSetting(kDeutsch, kDruckMonate, 1);
        earlier.WriteIntSetting(kDeutsch, kDruckLinien, 0);
        earlier.WriteSetting(kDeutsch, kDruckRand, "2,5");
        ScriptedPrompter prompter;
        ScriptedChoosers choosers;
        choosers.PdfFile = f.Path("out.pdf");
        TDruckDialog dialog({*f.app, prompter, choosers, 0}, nullptr);
        EXPECT_TRUE(dialog.IsChecked(kIdMonthsCheck));
        EXPECT_FALSE(dialog.IsChecked(kIdLinesCheck));
        EXPECT_EQ(dialog.ControlText(kIdMarginEdit), "2,5");
        dialog.PrinterSetup();
        dialog.SetChecked(kIdRemindersRadio, c.Reminders);
        dialog.SetChecked(kIdAllEventsRadio, c.AllEvents);
        dialog.SetChecked(kIdMonthsCheck, false);
        dialog.SetChecked(kIdLinesCheck, true);
        dialog.SetText(kIdMarginEdit, "abc");
        Done(dialog, kIdOkButton);
        EXPECT_EQ(dialog.result(), kIdOkButton);
        EXPECT_EQ(dialog.Choice(), c.Choice);
        EXPECT_EQ(Setting(f, kDruckMonate), "0");
        EXPECT_EQ(Setting(f, kDruckLinien), "1");
        // The margin edit shows letters as capitals and OK stores what it shows.
        EXPECT_EQ(Setting(f, kDruckRand), "ABC");
    }
}

// A margin that puts the columns off the page is refused by OK, with a
// message; the dialog stays and writes nothing. With no report chosen there
// is nothing to lay out, and OK closes.
TEST_F(PrintingTest, DruckDialogRefusesAMarginWithoutRoom) {
    for (const char* margin : {"100", "-30"}) {
        DialogFixture f;
        ScriptedPrompter prompter;
        ScriptedChoosers choosers;
        choosers.PdfFile = f.Path("out.pdf");
        TDruckDialog dialog({*f.app, prompter, choosers, kEnglish}, nullptr);
        dialog.PrinterSetup();
        prompter.Asked.clear();
        dialog.SetChecked(kIdRemindersRadio, true);
        dialog.SetText(kIdMarginEdit, margin);
        dialog.open();
        Done(dialog, kIdOkButton);
        EXPECT_TRUE(dialog.isVisible()) << margin;
        EXPECT_EQ(dialog.Choice(), 0) << margin;
        ASSERT_EQ(prompter.Asked.size(), 1u) << margin;
        EXPECT_EQ(prompter.Asked[0].Text,
                  "The left margin leaves no room for the columns on the page.");
        EXPECT_EQ(prompter.Asked[0].Flags, kMbIconStop);
        EXPECT_EQ(f.app->Settings().ReadSettingOr(kEnglish, kDruckRand, "<none>", 256), "<none>");

        dialog.SetText(kIdMarginEdit, "2.5");
        Done(dialog, kIdOkButton);
        EXPECT_EQ(dialog.result(), kIdOkButton) << margin;
        EXPECT_EQ(dialog.Choice(), 1);
        EXPECT_EQ(f.app->Settings().ReadSettingOr(kEnglish, kDruckRand, "<none>", 256), "2.5");
    }
    DialogFixture f;
    ScriptedPrompter prompter;
    ScriptedChoosers choosers;
    choosers.PdfFile = f.Path("out.pdf");
    TDruckDialog dialog({*f.app, prompter, choosers, kDeutsch}, nullptr);
    dialog.PrinterSetup();
    dialog.SetText(kIdMarginEdit, "100");
    Done(dialog, kIdOkButton);
    EXPECT_EQ(dialog.result(), kIdOkButton);
    EXPECT_EQ(dialog.Choice(), 0);
}

TEST_F(PrintingTest, FontsDialogShowsStoresAndKeepsChoices) {
    DialogFixture f;
    SettingsStore(*f.profile).WriteSetting(kDeutsch, kDruckDatumFont, "Courier");
    ScriptedPrompter prompter;
    ScriptedChoosers choosers;
    TFontsDialog fonts({*f.app, prompter, choosers, 0}, nullptr);
    EXPECT_EQ(fonts.windowTitle().toStdString(), "Zeichensätze");
    EXPECT_EQ(fonts.ControlText(kIdTitleFontText), "Arial,Standard,17");
    EXPECT_EQ(fonts.ControlText(kIdDateFontText), "Courier,,");
    EXPECT_EQ(fonts.ControlText(kIdDescFontText), "Arial,Standard,12");

    // Cancelled: nothing changes. "Arial" is preselected as the face that
    // fontconfig prints for it.
    fonts.ChooseFontFor(kIdTitleFontText, kDruckUeberschriftFont, 1353);
    ASSERT_EQ(choosers.Initial.size(), 1u);
    EXPECT_EQ(choosers.Initial[0].family().toStdString(), FontconfigFamily("Arial"));
    EXPECT_EQ(choosers.Initial[0].styleName().toStdString(), "Regular");
    EXPECT_NEAR(choosers.Initial[0].pointSizeF(), 17.0, 1.0);
    EXPECT_FALSE(choosers.Initial[0].italic());
    EXPECT_EQ(Setting(f, kDruckUeberschriftFont), "<none>");
    EXPECT_EQ(fonts.ControlText(kIdTitleFontText), "Arial,Standard,17");

    QFont chosen(QStringLiteral("Liberation Serif"));
    chosen.setPointSizeF(10.5);
    chosen.setWeight(QFont::Bold);
    chosen.setItalic(true);
    chosen.setStyleName(QStringLiteral("Bold Italic"));
    choosers.Answer = chosen;
    fonts.ChooseFontFor(kIdDescFontText, kDruckBeschrFont, 1355);
    EXPECT_EQ(Setting(f, kDruckBeschrFont), "Liberation Serif,Bold Italic,10,1000700");
    EXPECT_EQ(fonts.ControlText(kIdDescFontText), "Liberation Serif,Bold Italic,10");
    // Cancelling the fonts dialog afterwards keeps the choice.
    Done(fonts, kIdCancelButton);
    EXPECT_EQ(Setting(f, kDruckBeschrFont), "Liberation Serif,Bold Italic,10,1000700");

    // The stored choice is preselected the next time.
    choosers.Answer.reset();
    fonts.ChooseFontFor(kIdDescFontText, kDruckBeschrFont, 1355);
    ASSERT_EQ(choosers.Initial.size(), 3u);
    EXPECT_EQ(choosers.Initial[2].family().toStdString(), "Liberation Serif");
    EXPECT_TRUE(choosers.Initial[2].italic());
    EXPECT_EQ(choosers.Initial[2].weight(), QFont::Bold);
}

// A button stands at its template's place, or, where its text would not fit
// there, wider by what the text needs and centred on that place.
void ExpectButtonAt(const TemplateDialog& dialog, int id, QRect units, const std::string& what) {
    auto* button = qobject_cast<QPushButton*>(dialog.Control(id));
    ASSERT_NE(button, nullptr) << what;
    const QRect place = dialog.UnitsToPixels(units.x(), units.y(), units.width(), units.height());
    const QRect got = button->geometry();
    EXPECT_EQ(got.top(), place.top()) << what;
    EXPECT_EQ(got.height(), place.height()) << what;
    if (got.width() == place.width()) {
        EXPECT_EQ(got.left(), place.left()) << what;
        return;
    }
    EXPECT_GT(got.width(), place.width()) << what;
    EXPECT_LE(std::abs(got.center().x() - place.center().x()), 1) << what;
    // Wider only because the text needs it: it would not fit the place.
    QStyleOptionButton opt;
    opt.initFrom(button);
    opt.rect = QRect(QPoint(), place.size());
    const QRect room = button->style()->subElementRect(QStyle::SE_PushButtonContents, &opt, button);
    QString shown = button->text();
    shown.remove(QLatin1Char('&'));
    // (with a blank clear of the frame on either side, as every button keeps)
    const int blank = button->fontMetrics().horizontalAdvance(QLatin1Char(' '));
    EXPECT_GT(button->fontMetrics().horizontalAdvance(shown) + 2 * blank, room.width()) << what;
}

TEST_F(PrintingTest, TemplateButtonsKeepTheirTextsAndPlaces) {
    DialogFixture f;
    ScriptedPrompter prompter;
    ScriptedChoosers choosers;
    for (std::int16_t language = kDeutsch; language <= kPlattdeutsch; ++language) {
        UseQtTranslations(language);
        const std::string what = "language " + std::to_string(language);
        TFontsDialog fonts({*f.app, prompter, choosers, language}, nullptr);
        // The fonts dialog's own texts, with their access keys, in every language.
        EXPECT_EQ(qobject_cast<QPushButton*>(fonts.Control(kIdOkButton))->text().toStdString(),
                  "&Ok");
        EXPECT_EQ(qobject_cast<QPushButton*>(fonts.Control(kIdCancelButton))->text().toStdString(),
                  "&Abbruch");
        ExpectButtonAt(fonts, kIdOkButton, QRect(234, 6, 32, 20), what + " FONTS OK");
        ExpectButtonAt(fonts, kIdCancelButton, QRect(234, 32, 32, 20), what + " FONTS Cancel");

        TDruckDialog druck({*f.app, prompter, choosers, language}, nullptr);
        auto* cancel = qobject_cast<QPushButton*>(druck.Control(kIdCancelButton));
        EXPECT_EQ(cancel->text(), StandardCancelText()) << what;
        ExpectButtonAt(druck, kIdOkButton, QRect(108, 63, 32, 20), what + " DRUCK OK");
        ExpectButtonAt(druck, kIdCancelButton, QRect(150, 63, 32, 20), what + " DRUCK Cancel");
        EXPECT_GT(cancel->geometry().left(), druck.Control(kIdOkButton)->geometry().right())
            << what;
        EXPECT_LE(cancel->geometry().right(), druck.width()) << what;
    }
    UseQtTranslations(kEnglish);
}

// Qt's own font dialog as the fonts dialog runs it: the stored "Arial" is
// preselected as the face fontconfig gives, and a size typed as "10.5" is
// stored as 10 points, not as 105.
TEST_F(PrintingTest, QtFontDialogTakesADecimalSize) {
    DialogFixture f;
    ScriptedPrompter prompter;
    PrintChoosers qtChoosers;
    TFontsDialog fonts({*f.app, prompter, qtChoosers, kDeutsch}, nullptr);
    std::string preselected;
    std::string typed;
    const bool acted =
        test::WhileModal([&] { fonts.ChooseFontFor(kIdDateFontText, kDruckDatumFont, 1354); },
                         [&](QWidget* modal) {
                             auto* dialog = qobject_cast<QFontDialog*>(modal);
                             ASSERT_NE(dialog, nullptr);
                             preselected = dialog->currentFont().family().toStdString();
                             QLineEdit* size = nullptr;
                             for (QLineEdit* edit : dialog->findChildren<QLineEdit*>()) {
                                 if (edit->validator() != nullptr) {
                                     size = edit;
                                 }
                             }
                             ASSERT_NE(size, nullptr);
                             size->setFocus();
                             size->selectAll();
                             QTest::keyClicks(size, QStringLiteral("10.5"));
                             typed = size->text().toStdString();
                             QTest::keyClick(size, Qt::Key_Return);
                         });
    EXPECT_TRUE(acted);
    EXPECT_EQ(preselected, FontconfigFamily("Arial"));
    EXPECT_EQ(typed, "10.5");
    const std::string stored = Setting(f, kDruckDatumFont);
    EXPECT_EQ(stored.substr(0, stored.find(',')), FontconfigFamily("Arial")) << stored;
    std::string size;
    GetField(3, stored, size);
    EXPECT_EQ(size, "10") << stored;
    EXPECT_EQ(fonts.ControlText(kIdDateFontText), FontDisplayText(stored));
}

// Renders the bar into `image` without clearing it first.
void Paint(TProgressBox& bar, QImage& image) {
    bar.render(&image, QPoint(), QRegion(), QWidget::RenderFlags());
}

TEST_F(PrintingTest, ProgressBarPixels) {
    QWidget parent;
    parent.resize(284, 120);
    TProgressBox bar(&parent);
    bar.SetUp();
    EXPECT_EQ(bar.geometry(), QRect(71, 78, 142, 15));
    QImage image(142, 15, QImage::Format_RGB32);
    image.fill(QColor(1, 2, 3));
    const QRgb black = qRgb(0, 0, 0);
    const QRgb green = qRgb(0, 240, 0);
    const QRgb red = qRgb(240, 0, 0);
    const QRgb blue = qRgb(0, 0, 255);

    bar.SetTotal(100);
    bar.SetPosition(0);
    Paint(bar, image);
    for (int y : {0, 14}) {
        for (int x = 0; x < 142; ++x) {
            EXPECT_EQ(image.pixel(x, y), black) << x << "," << y;
        }
    }
    EXPECT_EQ(image.pixel(0, 7), black);
    EXPECT_EQ(image.pixel(141, 7), black);
    for (int x = 2; x <= 140; ++x) {
        EXPECT_EQ(image.pixel(x, 7), red) << x;
    }

    // Half: green on columns 1 to 70, column 71 keeps what it showed, red on 72 to 140.
    image.setPixel(71, 7, blue);
    bar.SetPosition(50);
    Paint(bar, image);
    for (int x = 1; x <= 70; ++x) {
        EXPECT_EQ(image.pixel(x, 7), green) << x;
    }
    EXPECT_EQ(image.pixel(71, 7), blue);
    for (int x = 72; x <= 140; ++x) {
        EXPECT_EQ(image.pixel(x, 7), red) << x;
    }

    bar.SetPosition(100);
    Paint(bar, image);
    for (int x = 1; x <= 140; ++x) {
        EXPECT_EQ(image.pixel(x, 1), green) << x;
        EXPECT_EQ(image.pixel(x, 13), green) << x;
    }

    // A total of 0 shows no green, whatever the position.
    bar.SetTotal(0);
    bar.SetPosition(5);
    Paint(bar, image);
    EXPECT_EQ(image.pixel(1, 7), green);  // column 1 is the split: left as it was
    for (int x = 2; x <= 140; ++x) {
        EXPECT_EQ(image.pixel(x, 7), red) << x;
    }
    EXPECT_EQ(TProgressBox::Split(142, 0, 0), 1);
    EXPECT_EQ(TProgressBox::Split(142, 1, 2), 71);
    EXPECT_EQ(TProgressBox::Split(142, 7, 7), 141);
}

TEST_F(PrintingTest, OneProgressBoxAtATime) {
    SetProgress(3);  // nothing open: nothing happens
    CloseProgress();
    EXPECT_EQ(OpenProgressDialog(), nullptr);
    QWidget parent;
    parent.setGeometry(100, 100, 600, 400);
    parent.show();
    parent.setEnabled(false);  // as the event list is while it prints
    OpenProgress(&parent, "Ausdruck l\xe4uft", 10);
    TProgressDialog* first = OpenProgressDialog();
    ASSERT_NE(first, nullptr);
    EXPECT_TRUE(first->isEnabled());
    EXPECT_TRUE(first->isVisible());
    QPointer<TProgressDialog> firstAlive(first);
    OpenProgress(&parent, "zweiter", 20);
    EXPECT_TRUE(firstAlive.isNull());
    TProgressDialog* second = OpenProgressDialog();
    ASSERT_NE(second, nullptr);
    EXPECT_EQ(second->ControlText(kIdProgressText), "zweiter");
    EXPECT_EQ(second->Bar()->Total(), 20);
    EXPECT_EQ(second->Bar()->Position(), 0);
    SetProgress(7);
    EXPECT_EQ(second->Bar()->Position(), 7);
    const QRect r = second->rect();
    EXPECT_EQ(second->Bar()->geometry(),
              QRect(r.width() / 4, static_cast<int>(r.height() / 4.0 * 2.6), r.width() / 2, 15));
    CloseProgress();
    EXPECT_EQ(OpenProgressDialog(), nullptr);
}

// Run by progress_box.sh under Xvfb and a window manager: while a report
// prints, with the event loop kept waiting, the progress box must be on the
// screen with its text and bar. At row 30 of 60 (on the first page) the
// report stops, writes where the box, its text and its bar lie, and waits
// without processing events until the script has taken its screenshot.
TEST_F(PrintingTest, ProgressBoxIsOnScreenWhileAReportPrints) {
    const QByteArray shotDir = qgetenv("NOVEK_PROGRESS_SHOT");
    if (shotDir.isEmpty()) {
        GTEST_SKIP() << "needs the X server and window manager of progress_box.sh";
    }
    const std::string dir = shotDir.toStdString();
    DialogFixture f;
    for (int k = 0; k < 60; ++k) {
        f.AddEvent(1 + k % 28, 1 + k / 28, ("Termin " + std::to_string(k)).c_str());
    }
    // The window the box opens over, and a window that stood in front of it
    // until printing began, as the print dialog does: its picture must not
    // stay where the box is.
    QWidget eventList;
    eventList.setWindowTitle(QStringLiteral("Event list"));
    eventList.setGeometry(150, 120, 640, 420);
    eventList.show();
    QWidget closing;
    closing.setWindowTitle(QStringLiteral("Closing"));
    closing.setAutoFillBackground(true);
    QPalette cyan = closing.palette();
    cyan.setColor(QPalette::Window, QColor(0, 255, 255));
    closing.setPalette(cyan);
    closing.setGeometry(250, 180, 440, 300);
    closing.show();
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&eventList, 30000));
    ASSERT_TRUE(QTest::qWaitForWindowExposed(&closing, 30000));
    QTest::qWait(300);
    closing.hide();

    class ShotProgress : public ReportProgress {
    public:
        ShotProgress(QWidget* parent, std::string dir) : box_(parent), dir_(std::move(dir)) {}
        void Open(const std::string& text, std::int32_t total) override {
            total_ = total;
            box_.Open(text, total);
        }
        void Set(std::int32_t position) override {
            box_.Set(position);
            if (position != 30 || taken_) {
                return;
            }
            taken_ = true;
            TProgressDialog* dialog = OpenProgressDialog();
            ASSERT_NE(dialog, nullptr);
            const auto global = [](const QWidget* w) {
                const QPoint at = w->mapToGlobal(QPoint(0, 0));
                return std::to_string(at.x()) + " " + std::to_string(at.y()) + " " +
                       std::to_string(w->width()) + " " + std::to_string(w->height());
            };
            {
                std::ofstream out(dir_ + "/where.tmp");
                out << global(dialog) << " " << global(dialog->Control(kIdProgressText)) << " "
                    << global(dialog->Bar()) << " " << position << " " << total_ << "\n";
            }
            std::filesystem::rename(dir_ + "/where.tmp", dir_ + "/where");
            // As the report does: no event is processed while the shot is taken.
            for (int i = 0; i < 600 && !std::filesystem::exists(dir_ + "/taken"); ++i) {
                QThread::msleep(50);
            }
            Shot = std::filesystem::exists(dir_ + "/taken");
        }
        void Close() override { box_.Close(); }
        bool Shot = false;

    private:
        ProgressBoxProgress box_;
        std::string dir_;
        std::int32_t total_ = 0;
        bool taken_ = false;
    } progress(&eventList, dir);

    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(f.Path("slow.pdf")));
    const auto message = PrintOn(printer, kDeutsch, [&](ReportCanvas& canvas) {
        return PrintAllEvents(canvas, progress, f.app->Document().Events, false, {}, kDeutsch);
    });
    EXPECT_FALSE(message);
    EXPECT_TRUE(progress.Shot) << "the screenshot was not taken";
}

TEST_F(PrintingTest, PdfCanvasMetricsAndAtomicOutput) {
    DialogFixture f;
    const std::string path = f.Path("alle.pdf");
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    f.AddEvent(24, 12, "Weihnachten", "1996");
    f.AddEvent(3, 3, "Geburtstag Jörg");
    ReportSettings settings;
    settings.Fonts = {"Arial,Standard,17,00000000", "Arial,Standard,12,00000000",
                      "Arial,Standard,12,00000000"};
    settings.Lines = true;
    settings.Months = true;
    DeviceCaps caps;
    TextMetric date;
    const auto message = PrintOn(printer, 0, [&](ReportCanvas& canvas) {
        caps = canvas.Caps();
        NoProgress progress;
        auto result =
            PrintAllEvents(canvas, progress, f.app->Document().Events, false, settings, 0);
        canvas.SelectFont(ReportFont::Date);
        date = canvas.Metrics();
        return result;
    });
    EXPECT_FALSE(message);
    EXPECT_EQ(caps.LogPixelsX, printer.resolution());
    EXPECT_GT(caps.HorzRes, 0);
    // 12 points at the printer's resolution: the cell is a little taller than the em.
    const int em = 12 * caps.LogPixelsY / 72;
    EXPECT_GE(date.Height, em);
    EXPECT_LE(date.Height, em * 3 / 2);
    EXPECT_GT(date.AveCharWidth, em / 4);
    std::ifstream in(path, std::ios::binary);
    std::string head(5, '\0');
    in.read(head.data(), 5);
    EXPECT_EQ(head, "%PDF-");
    const std::string text = PdfText(path);
    if (!text.empty()) {
        const auto at = [&](const char* s) { return text.find(s); };
        EXPECT_NE(at("Alle Termine"), std::string::npos) << text;
        EXPECT_NE(at("Seite 1"), std::string::npos) << text;
        EXPECT_LT(at("März"), at("Geburtstag Jörg")) << text;
        EXPECT_LT(at("Geburtstag Jörg"), at("Dezember")) << text;
        EXPECT_LT(at("Dezember"), at("24.12.1996")) << text;
        EXPECT_NE(at("Weihnachten"), std::string::npos) << text;
    }
    // Nothing is left beside the file.
    int files = 0;
    for (const auto& e : std::filesystem::directory_iterator(f.dir)) {
        files += e.path().extension() == ".pdf" ? 1 : 0;
    }
    EXPECT_EQ(files, 1);
}

TEST_F(PrintingTest, GlyphRunsPrintWhatTheTextLayoutPrints) {
    // Texts of a report, drawn by the canvas and by QPainter::drawText with
    // the same fonts at the same baselines: the page must show the same
    // glyphs of the same fonts at the same places, whichever way the canvas
    // draws a text and however it groups the texts.
    const struct {
        ReportFont Font;
        const char* Text;
        bool GlyphRun;
    } texts[] = {
        {ReportFont::Title, "Alle Termine", true},
        {ReportFont::Date, "24.12.1996", true},
        {ReportFont::Date, "   3", true},
        {ReportFont::Desc,
         "Gr\xFC\xDF"
         "e an J\xFCrgen \x96 50 \x80 \x8C"
         "uvre \xFF",
         true},
        {ReportFont::Date,
         "Trenn\xAD"
         "strich",
         false},
        {ReportFont::Desc, "Tab\tstop", false},
        {ReportFont::Date, "03.03.", true},
        {ReportFont::Title, "Seite 2", true},
    };
    const auto writer = [](QBuffer& buffer) {
        auto w = std::make_unique<QPdfWriter>(&buffer);
        w->setResolution(1200);
        return w;
    };
    for (std::string setting :
         {"Arial,Standard,12,00000000", "Arial,Fett,14,0000700", "Arial,Kursiv,17,1000000"}) {
        // The description font as the date font, as the defaults have it,
        // and a title font of its own.
        std::array<std::string, 3> settings = {"Arial,Standard,17,00000000", setting, setting};
        std::array<TLogFont, 3> fonts;
        for (std::size_t k = 0; k < 3; ++k) {
            std::string style;
            ParseFontString(settings[k], "", fonts[k], style, 1200);
        }
        QBuffer viaCanvas;
        viaCanvas.open(QIODevice::WriteOnly);
        {
            const auto w = writer(viaCanvas);
            PainterCanvas canvas(*w);
            ASSERT_TRUE(canvas.StartDoc("Test"));
            for (std::size_t k = 0; k < 3; ++k) {
                canvas.CreateFont(static_cast<ReportFont>(k), fonts[k]);
            }
            canvas.StartPage(1, 0);
            canvas.SetTextAlign(kAlignLeftBottom);
            int y = 400;
            for (const auto& t : texts) {
                canvas.SelectFont(t.Font);
                EXPECT_EQ(canvas.DrawsAsGlyphRun(t.Text), t.GlyphRun) << t.Text;
                canvas.TextOut(100, y, t.Text);
                y += 300;
            }
            canvas.EndPage();
            canvas.EndDoc();
        }
        QBuffer viaLayout;
        viaLayout.open(QIODevice::WriteOnly);
        {
            const auto w = writer(viaLayout);
            QPainter painter(w.get());
            painter.setPen(QPen(Qt::black, 0));
            painter.setBrush(Qt::NoBrush);
            int y = 400;
            for (const auto& t : texts) {
                const QFont face = QFontOf(fonts[static_cast<std::size_t>(t.Font)], 1200);
                painter.setFont(face);
                const QFontMetrics metrics(face, w.get());
                painter.drawText(QPoint(100, y - metrics.descent()),
                                 QString::fromStdString(Cp1252ToUtf8(t.Text)));
                y += 300;
            }
        }
        const auto canvasGlyphs = GlyphPlacements(FirstPageContent(viaCanvas.data()));
        const auto layoutGlyphs = GlyphPlacements(FirstPageContent(viaLayout.data()));
        EXPECT_GT(layoutGlyphs.size(), 70u) << setting;
        ASSERT_EQ(canvasGlyphs.size(), layoutGlyphs.size()) << setting;
        for (std::size_t i = 0; i < layoutGlyphs.size(); ++i) {
            const PlacedGlyph& c = canvasGlyphs[i];
            const PlacedGlyph& l = layoutGlyphs[i];
            EXPECT_EQ(c.Font, l.Font) << setting << ", glyph " << i;
            EXPECT_EQ(c.Glyph, l.Glyph) << setting << ", glyph " << i;
            // The engine writes each move with nine significant digits, so a
            // long move within a run may miss by a few millionths of a pixel.
            EXPECT_NEAR(c.X, l.X, 1e-4) << setting << ", glyph " << i;
            EXPECT_EQ(c.Y, l.Y) << setting << ", glyph " << i;
        }
    }
}

// A PDF that cannot be written names the file and the reason; whatever
// stood at the name stays as it was, and nothing is left beside it.
TEST_F(PrintingTest, UnwritablePdfNamesTheFileAndTheReason) {
    DialogFixture f;
    f.AddEvent(1, 1, "x");
    const std::string folder = f.Path("a-folder.pdf");
    std::filesystem::create_directories(folder);
    const std::string link = f.Path("dangling.pdf");
    std::filesystem::create_symlink(f.Path("gone/target.pdf"), link);
    const std::string readOnly = f.Path("read-only");
    std::filesystem::create_directories(readOnly);
    ::chmod(readOnly.c_str(), 0555);
    const struct {
        std::string Path;
        std::string Shown;  // after "... on "
        std::string Reason;
        bool NeedsNonRoot = false;
    } cases[] = {
        {f.Path("missing/out.pdf"), f.Path("missing/out.pdf"), "The folder does not exist."},
        {folder, folder, "That is a folder."},
        {"/dev/full", "/dev/full", "That is not a regular file."},
        {link, link + " \xE2\x86\x92 " + f.Path("gone/target.pdf"), "The folder does not exist."},
        {readOnly + "/out.pdf", readOnly + "/out.pdf", "No permission to write there.", true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.Path);
        if (c.NeedsNonRoot && ::geteuid() == 0) {
            continue;  // root writes into a read-only folder; CI runs this as nobody too
        }
        QPrinter printer(QPrinter::HighResolution);
        printer.setOutputFormat(QPrinter::PdfFormat);
        printer.setOutputFileName(QString::fromStdString(c.Path));
        const auto message = PrintOn(printer, kEnglish, [&](ReportCanvas& canvas) {
            NoProgress progress;
            return PrintAllEvents(canvas, progress, f.app->Document().Events, false, {}, kEnglish);
        });
        ASSERT_TRUE(message) << c.Path;
        EXPECT_EQ(message->Text,
                  "Error opening file.\rNo write access possible on " + c.Shown + "\r" + c.Reason);
        EXPECT_EQ(message->Caption, "Problem!");
        EXPECT_EQ(message->Flags, kMbIconStop);
    }
    EXPECT_TRUE(std::filesystem::is_directory(folder));
    EXPECT_TRUE(std::filesystem::is_empty(folder));
    EXPECT_TRUE(std::filesystem::is_symlink(link));
    EXPECT_FALSE(std::filesystem::exists(f.Path("gone")));
    EXPECT_TRUE(std::filesystem::is_character_file("/dev/full"));
    EXPECT_TRUE(std::filesystem::is_empty(readOnly));
    ::chmod(readOnly.c_str(), 0755);
}

// An empty report still gives a PDF: its title and header row over empty
// rows, in place of an older file at that name.
TEST_F(PrintingTest, EmptyReportWritesAPdfOfItsHeading) {
    DialogFixture f;
    const std::string path = f.Path("leer.pdf");
    std::ofstream(path) << "an older report";
    QPrinter printer(QPrinter::HighResolution);
    printer.setOutputFormat(QPrinter::PdfFormat);
    printer.setOutputFileName(QString::fromStdString(path));
    CountingProgress progress;
    const auto message = PrintOn(printer, kDeutsch, [&](ReportCanvas& canvas) {
        return PrintAllEvents(canvas, progress, f.app->Document().Events, false, {}, kDeutsch);
    });
    EXPECT_FALSE(message);
    EXPECT_EQ(progress.Opened, 1);
    EXPECT_EQ(progress.Closed, 1);
    std::ifstream in(path, std::ios::binary);
    const std::string bytes((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
    EXPECT_TRUE(bytes.starts_with("%PDF-")) << bytes.substr(0, 20);
    const std::string text = PdfText(path);
    for (const char* word : {"Alle Termine", "Seite 1", "Datum", "Dauer", "Beschreibung"}) {
        EXPECT_NE(text.find(word), std::string::npos) << word << " in " << text;
    }
    EXPECT_EQ(text.find("Seite 2"), std::string::npos) << text;
}

// A queue that the print server does not know is never replaced by another
// one: nothing is drawn and the message names the queue.
TEST_F(PrintingTest, UnknownQueueIsNotPrintedOn) {
    QPrinter gone(QPrinter::HighResolution);
    gone.setPrinterName(QStringLiteral("NoSuchQueue"));
    int ran = 0;
    const auto message = PrintOn(gone, 0, [&](ReportCanvas&) {
        ++ran;
        return std::optional<UserMessage>();
    });
    ASSERT_TRUE(message);
    EXPECT_TRUE(message->Text.starts_with("Kein Zugriff auf konfigurierten Drucker!"))
        << message->Text;
    EXPECT_EQ(ran, 0);
    // No print server answers here: the message says so and names it,
    // rather than calling the queue unknown.
    const QueueLookUp lookUp = LookUpQueue("Office");
    EXPECT_EQ(lookUp.State, QueueState::NoServer);
    EXPECT_EQ(QueueMessage(kDeutsch, "Office", lookUp).Text,
              "Kein Zugriff auf konfigurierten Drucker!\rDer Druckserver ist nicht zu erreichen: "
              "/nonexistent/novek-test/cups.sock");
}

TEST_F(PrintingTest, PrintCommandDisablesTheEventListAndPrints) {
    DialogFixture f;
    f.Start(TodayDate::FromDate(2026, 12, 22));
    f.AddEvent(24, 12, "Heiligabend");
    ScriptedPrompter prompter;
    ScriptedChoosers choosers;
    const std::string pdf = f.Path("bericht.pdf");
    choosers.PdfFile = pdf;
    QDialog eventList;
    eventList.show();
    bool listEnabled = true;
    bool dialogEnabled = false;
    const bool acted =
        test::WhileModal([&] { RunPrintCommand(*f.app, prompter, choosers, &eventList, nullptr); },
                         [&](QWidget* modal) {
                             auto* dialog = qobject_cast<TDruckDialog*>(modal);
                             ASSERT_NE(dialog, nullptr);
                             listEnabled = eventList.isEnabled();
                             dialogEnabled = dialog->isEnabled();
                             dialog->PrinterSetup();
                             dialog->SetChecked(kIdAllEventsRadio, true);
                             Done(*dialog, kIdOkButton);
                         });
    EXPECT_TRUE(acted);
    EXPECT_FALSE(listEnabled);
    EXPECT_TRUE(dialogEnabled);
    EXPECT_TRUE(eventList.isEnabled());
    EXPECT_EQ(OpenProgressDialog(), nullptr);
    // Message 1050 came once, for the missing default printer.
    EXPECT_EQ(prompter.Asked.size(), 1u);
    ASSERT_TRUE(std::filesystem::exists(pdf));
    const std::string text = PdfText(pdf);
    if (!text.empty()) {
        EXPECT_NE(text.find("Alle Termine"), std::string::npos) << text;
        EXPECT_NE(text.find("Heiligabend"), std::string::npos) << text;
    }
    EXPECT_EQ(test::TopLevelWidgetsLeft(), 1);
}

// A print that fails shows its message and the dialog opens again with its
// choices; Cancel there ends the command.
TEST_F(PrintingTest, FailedPrintOpensTheDialogAgain) {
    DialogFixture f;
    f.Start(TodayDate::FromDate(2026, 12, 22));
    f.AddEvent(24, 12, "Heiligabend");
    ScriptedPrompter prompter;
    ScriptedChoosers choosers;
    choosers.PdfFile = f.Path("a-folder.pdf");
    std::filesystem::create_directories(choosers.PdfFile);
    QDialog eventList;
    bool reopened = false;
    bool stillChosen = false;
    test::WhileModal([&] { RunPrintCommand(*f.app, prompter, choosers, &eventList, nullptr); },
                     [&](QWidget* modal) {
                         auto* dialog = qobject_cast<TDruckDialog*>(modal);
                         ASSERT_NE(dialog, nullptr);
                         dialog->PrinterSetup();
                         dialog->SetChecked(kIdAllEventsRadio, true);
                         auto* poll = new QTimer(dialog);
                         QObject::connect(poll, &QTimer::timeout, dialog, [&, dialog] {
                             if (dialog->isVisible() && prompter.Asked.size() >= 2) {
                                 reopened = true;
                                 stillChosen = dialog->IsChecked(kIdAllEventsRadio);
                                 dialog->reject();
                             }
                         });
                         poll->start(10);
                         Done(*dialog, kIdOkButton);
                     });
    EXPECT_TRUE(reopened);
    EXPECT_TRUE(stillChosen);
    ASSERT_EQ(prompter.Asked.size(), 2u);
    EXPECT_EQ(prompter.Asked[1].Text,
              "Fehler beim Öffnen der Datei.\rKein Schreibzugriff möglich auf " + choosers.PdfFile +
                  "\rDas ist ein Ordner.");
    EXPECT_TRUE(eventList.isEnabled());
    EXPECT_EQ(test::TopLevelWidgetsLeft(), 1);
}

// Run by cups_print.sh with its private print server: the print dialog starts
// with the server's default queue, and OK prints there.
TEST_F(PrintingTest, PrintCommandOnTheDefaultQueue) {
    const QByteArray queue = qgetenv("NOVEK_CUPS_QUEUE");
    if (queue.isEmpty()) {
        GTEST_SKIP() << "needs the print server of cups_print.sh";
    }
    DialogFixture f;
    f.Start(TodayDate::FromDate(2026, 12, 22));
    f.AddEvent(24, 12, "Heiligabend");
    ScriptedPrompter prompter;
    ScriptedChoosers choosers;
    QDialog eventList;
    std::string printerName;
    test::WhileModal([&] { RunPrintCommand(*f.app, prompter, choosers, &eventList, nullptr); },
                     [&](QWidget* modal) {
                         auto* dialog = qobject_cast<TDruckDialog*>(modal);
                         ASSERT_NE(dialog, nullptr);
                         printerName = dialog->Printer().printerName().toStdString();
                         dialog->SetChecked(kIdAllEventsRadio, true);
                         Done(*dialog, kIdOkButton);
                     });
    EXPECT_EQ(printerName, queue.toStdString());
    EXPECT_TRUE(prompter.Asked.empty());
}

// Run by cups_print.sh with its private print server, which has a queue
// that accepts jobs (NOVEK_CUPS_QUEUE) and one that refuses them
// (NOVEK_CUPS_REJECTING, after cupsreject).
TEST_F(PrintingTest, QueuesThatCannotTakeTheJob) {
    const std::string accepting = qgetenv("NOVEK_CUPS_QUEUE").toStdString();
    const std::string refusing = qgetenv("NOVEK_CUPS_REJECTING").toStdString();
    if (accepting.empty() || refusing.empty()) {
        GTEST_SKIP() << "needs the print server of cups_print.sh";
    }
    EXPECT_EQ(LookUpQueue(accepting).State, QueueState::Accepting);
    EXPECT_EQ(LookUpQueue(refusing).State, QueueState::Refusing);
    for (const char* name : {"NoSuchQueue", "Test PDF", "TestPDF/", "", "a#b"}) {
        EXPECT_EQ(LookUpQueue(name).State, QueueState::Unknown) << name;
    }

    // The submission itself is checked: a queue that turned to refusing
    // after the look-up gives no job and the server's reason.
    const JobResult job = SubmitPdfJob(refusing, "Test", "%PDF-1.4\n%%EOF\n", {});
    EXPECT_EQ(job.JobId, 0);
    EXPECT_TRUE(job.Refused);
    EXPECT_FALSE(job.Reason.empty());

    // The print dialog tells it and stays open, with nothing written: for
    // the refusing queue, and for one removed while the dialog showed it.
    const std::string vanishing = qgetenv("NOVEK_CUPS_VANISHING").toStdString();
    ASSERT_FALSE(vanishing.empty());
    for (const std::string& queue : {refusing, vanishing}) {
        DialogFixture f;
        ScriptedPrompter prompter;
        ScriptedChoosers choosers;
        TDruckDialog dialog({*f.app, prompter, choosers, kDeutsch}, nullptr);
        dialog.Printer().setPrinterName(QString::fromStdString(queue));
        ASSERT_EQ(dialog.Printer().printerName().toStdString(), queue);
        if (queue == vanishing) {
            ASSERT_EQ(QProcess::execute(QStringLiteral("lpadmin"),
                                        {QStringLiteral("-x"), QString::fromStdString(queue)}),
                      0);
        }
        dialog.SetChecked(kIdAllEventsRadio, true);
        dialog.open();
        Done(dialog, kIdOkButton);
        EXPECT_TRUE(dialog.isVisible()) << queue;
        EXPECT_EQ(dialog.Choice(), 0) << queue;
        ASSERT_EQ(prompter.Asked.size(), 1u) << queue;
        EXPECT_TRUE(
            prompter.Asked[0].Text.starts_with("Kein Zugriff auf konfigurierten Drucker!\r"))
            << prompter.Asked[0].Text;
        EXPECT_TRUE(prompter.Asked[0].Text.ends_with(queue)) << prompter.Asked[0].Text;
        EXPECT_EQ(Setting(f, kDruckLinien), "<none>");
        dialog.reject();
    }
}

}  // namespace
}  // namespace novek
