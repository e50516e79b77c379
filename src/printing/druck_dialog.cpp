/*
 * Runs the print options dialog and its font dialog, from showing the stored settings to saving
 * the user's changes. TDruckDialog loads the settings and picks a default printer, and on OK it
 * checks printer and margin before it records the chosen report and saves. TFontsDialog shows
 * three print fonts and writes each new choice at once, without waiting for the dialog to close.
 * Both reach the system's choosers through the Choosers of their shared context, and messages go
 * to its Prompt. Texts are Windows-1252 bytes outside Qt and are converted at the calls to Qt.
 */
#include "printing/druck_dialog.hpp"

#include <QFontDatabase>
#include <QFontDialog>
#include <QFontInfo>
#include <QGuiApplication>
#include <QLineEdit>
#include <QPrintDialog>
#include <QPrinter>
#include <QPrinterInfo>
#include <QRegularExpression>
#include <QScreen>
#include <QValidator>
#include <cmath>

#include "app/localize.hpp"
#include "print_templates.hpp"
#include "printing/print_output.hpp"
#include "report/print_font.hpp"
#include "report/report_texts.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek {

namespace {

QString FromCp1252(std::string_view text) {
    // The size is passed on explicitly, so the conversion does not stop at a zero byte in the
    // text.
    const std::string utf8 = Cp1252ToUtf8(text);
    return QString::fromUtf8(utf8.data(), static_cast<qsizetype>(utf8.size()));
}

std::string ToCp1252(const QString& text) {
    // A font name Windows-1252 cannot hold keeps what it can.
    std::string out;
    // Going through whole code points gives one question mark for a character that UTF-16 stores
    // as two units, not two.
    for (const char32_t c : text.toUcs4()) {
        if (const auto byte = Cp1252Byte(c)) {
            out.push_back(static_cast<char>(*byte));
        } else {
            out.push_back('?');
        }
    }
    return out;
}

// Without a parent the dialog stays where it is. Halves are kept until the end and then cut
// towards zero: a parent at left 100, 801 wide, and a dialog 400 wide give 100 + (400.5 - 200) =
// 300.5, so x is 300.
void CentreOverParent(QWidget* dialog) {
    QWidget* parent = dialog->parentWidget();
    if (parent == nullptr) {
        return;
    }
    const QRect p = parent->frameGeometry();
    const QRect d = dialog->frameGeometry();
    dialog->move(static_cast<int>(std::trunc(p.left() + (p.width() / 2.0 - d.width() / 2.0))),
                 static_cast<int>(std::trunc(p.top() + (p.height() / 2.0 - d.height() / 2.0))));
}

// The result is used as a divisor when pixel heights become points, so a missing screen yields 96,
// not 0.
int ScreenLogPixelsY() {
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen != nullptr ? static_cast<int>(std::lround(screen->logicalDotsPerInchY())) : 96;
}

}  // namespace

// The one instance is created on the first call and lives until the program ends, so callers may
// keep the reference.
PrintChoosers& QtPrintChoosers() {
    static PrintChoosers choosers;
    return choosers;
}

bool PrintChoosers::ChoosePrinter(QPrinter& printer, QWidget* parent) {
    QPrintDialog dialog(&printer, parent);
    return dialog.exec() == QDialog::Accepted;
}

namespace {

// The point size as the font setting keeps it: whole points. The size field
// of Qt's font dialog takes digits only, so that "10.5" typed there became
// 105; here a decimal point or comma may be typed, and the fraction is
// dropped when the field is left, as the setting drops it.
class PointSizeValidator : public QValidator {
public:
    explicit PointSizeValidator(QObject* parent) : QValidator(parent) {}

    State validate(QString& input, int&) const override {
        static const QRegularExpression whole(QStringLiteral("^[0-9]{1,3}$"));
        static const QRegularExpression decimal(QStringLiteral("^[0-9]{1,3}[.,][0-9]*$"));
        // An empty field or "10." must count as unfinished, not invalid, because a line edit
        // refuses keystrokes that lead to invalid text. A separator needs a digit before it, so
        // ".5" cannot be typed.
        if (input.isEmpty() || decimal.match(input).hasMatch()) {
            return Intermediate;
        }
        if (!whole.match(input).hasMatch()) {
            return Invalid;
        }
        // The pattern allows at most three digits, so the conversion cannot overflow. 0 and 513 to
        // 999 can be typed but are not accepted as a final value.
        const int points = input.toInt();
        return points >= 1 && points <= kMaxPoints ? Acceptable : Intermediate;
    }

    // The line edit calls this when editing ends on text that is not yet acceptable. "10.5"
    // becomes "10", which then passes validate; text without a separator is left alone.
    void fixup(QString& input) const override {
        const qsizetype cut = input.indexOf(QRegularExpression(QStringLiteral("[.,]")));
        if (cut >= 0) {
            input.truncate(cut);
        }
    }

private:
    static constexpr int kMaxPoints = 512;  // the largest size Qt's dialog offers
};

}  // namespace

void AcceptDecimalPointSizes(QFontDialog& dialog) {
    for (QLineEdit* edit : dialog.findChildren<QLineEdit*>()) {
        // The size field is recognised by its integer validator, so the dialog's other line edits
        // keep their behaviour. setValidator does not take ownership; the edit as parent deletes
        // the new validator.
        if (qobject_cast<const QIntValidator*>(edit->validator()) != nullptr) {
            edit->setValidator(new PointSizeValidator(edit));
        }
    }
}

std::optional<QFont> PrintChoosers::ChooseFont(const QFont& initial, QWidget* parent) {
    QFontDialog dialog(initial, parent);
    AcceptDecimalPointSizes(dialog);
    if (dialog.exec() != QDialog::Accepted) {
        return std::nullopt;
    }
    return dialog.selectedFont();
}

TFontsDialog::TFontsDialog(PrintDialogContext context, QWidget* parent)
    : TemplateDialog(FontsTemplate(), parent), context_(context) {
    LocalizeDialog(*this, kLocalizationBlock, context_.Language);
    // The setting keys, default texts and text controls must each have three consecutive ids in
    // the same order, since k is added to all of them. OnCommand relies on the same order for the
    // buttons.
    for (std::uint16_t k = 0; k < 3; ++k) {
        const std::string text = context_.App.Settings().ReadSetting(
            context_.Language, static_cast<std::uint16_t>(kDruckUeberschriftFont + k),
            static_cast<std::uint16_t>(kTextDefaultHeadingFont + k), 256);
        SetText(kIdTitleFontText + k, FontDisplayText(text));
    }
}

void TFontsDialog::OnCommand(int id, int notification) {
    if (notification != kClicked || id < kIdTitleFontButton || id > kIdDescFontButton) {
        return;
    }
    const int k = id - kIdTitleFontButton;
    ChooseFontFor(kIdTitleFontText + k, static_cast<std::uint16_t>(kDruckUeberschriftFont + k),
                  static_cast<std::uint16_t>(kTextDefaultHeadingFont + k));
}

// Reads the stored font, offers it in the font chooser and, if one is chosen, shows and stores the
// result. Cancelling changes neither the display nor the setting.
void TFontsDialog::ChooseFontFor(int displayId, std::uint16_t keyId, std::uint16_t defaultId) {
    std::string setting =
        context_.App.Settings().ReadSetting(context_.Language, keyId, defaultId, 255);
    const std::string defaultText = ReportText(context_.Language, defaultId);
    TLogFont font;
    std::string style;
    const int logPixelsY = ScreenLogPixelsY();
    ParseFontString(setting, defaultText, font, style, logPixelsY);

    QFont initial(FromCp1252(font.FaceName));
    // A face that is not installed ("Arial") is preselected as the face
    // that fontconfig gives for it (Liberation Sans), the one that prints.
    if (!QFontDatabase::families().contains(initial.family())) {
        initial.setFamily(QFontInfo(initial).family());
    }
    // A negative height is a character height in pixels: -16 at 96 pixels per inch gives 16 * 72 /
    // 96 = 12 points. The resolution must be the one given to ParseFontString, or the size would
    // shift.
    if (font.Height < 0) {
        initial.setPointSizeF(-font.Height * 72.0 / logPixelsY);
    }
    if (font.Weight > 0) {
        // Qt accepts weights from 1 to 1000 only, so a stored value beyond that is clamped.
        initial.setWeight(static_cast<QFont::Weight>(std::clamp<int>(font.Weight, 1, 1000)));
    }
    initial.setItalic(font.Italic);
    initial.setUnderline(font.Underline);
    initial.setStrikeOut(font.StrikeOut);
    // The stored style names the face when the family has it; otherwise the
    // face that weight and slant select is preselected, not an oblique one.
    const QString styleName = FromCp1252(style);
    // This comes after family, weight and slant are set, because the fallback asks QFontInfo which
    // face those select.
    if (QFontDatabase::styles(initial.family()).contains(styleName)) {
        initial.setStyleName(styleName);
    } else {
        initial.setStyleName(QFontInfo(initial).styleName());
    }

    const std::optional<QFont> chosen = context_.Choosers.ChooseFont(initial, this);
    if (!chosen) {
        return;
    }
    // A font may carry no style name of its own; then the name of the face it resolves to is
    // stored.
    QString chosenStyle = chosen->styleName();
    if (chosenStyle.isEmpty()) {
        chosenStyle = QFontInfo(*chosen).styleName();
    }
    // Tenths are cut, not rounded: 10.57 points give 105. The tiny addend keeps a product such as
    // 104.9999999999 from dropping to 104.
    const int tenths = static_cast<int>(std::trunc(chosen->pointSizeF() * 10.0 + 1e-9));
    const std::string text = FontSettingText(
        ToCp1252(chosen->family()), ToCp1252(chosenStyle), tenths, chosen->italic(),
        chosen->underline(), chosen->strikeOut(), static_cast<int>(chosen->weight()));
    SetText(displayId, FontDisplayText(text));
    const IoResult written = context_.App.ApplyPrintFont(context_.Language, keyId, text);
    if (written.Message) {
        context_.Prompt.Ask(*written.Message);
    }
}

TDruckDialog::TDruckDialog(PrintDialogContext context, QWidget* parent)
    : TemplateDialog(DruckTemplate(), parent),
      context_(context),
      printer_(std::make_unique<QPrinter>(QPrinter::HighResolution)) {
    LocalizeDialog(*this, kLocalizationBlock, context_.Language);
    CentreOverParent(this);
    const SettingsStore& store = context_.App.Settings();
    const std::int16_t language = context_.Language;
    SetChecked(kIdMonthsCheck, store.ReadIntDefaulted(language, kDruckMonate) != 0);
    SetChecked(kIdLinesCheck, store.ReadIntDefaulted(language, kDruckLinien) != 0);
    SetText(kIdMarginEdit, store.ReadSetting(language, kDruckRand, kTextDefaultLeftMargin, 256));
    const QPrinterInfo standard = QPrinterInfo::defaultPrinter();
    if (!standard.isNull()) {
        printer_->setPrinterName(standard.printerName());
        // The queue's own paper, not the printer object's A4.
        if (const QPageSize paper = standard.defaultPageSize(); paper.isValid()) {
            printer_->setPageSize(paper);
        }
        // OnOk refuses to continue until this flag is set, here or by a confirmed choice in
        // PrinterSetup.
        hasPrinter_ = true;
    } else {
        context_.Prompt.Ask(NoPrinterMessage(context_.Language));
    }
}

// Defined here, where QPrinter is a complete type, as the unique_ptr needs in order to delete it.
TDruckDialog::~TDruckDialog() = default;

void TDruckDialog::PrinterSetup() {
    // The chooser works directly on printer_, so later checks see the choice. Cancelling leaves
    // hasPrinter_ as it was.
    if (context_.Choosers.ChoosePrinter(*printer_, this)) {
        hasPrinter_ = true;
    }
}

void TDruckDialog::Fonts() {
    TFontsDialog fonts(context_, this);
    fonts.exec();
}

void TDruckDialog::OnCommand(int id, int notification) {
    if (notification != kClicked) {
        return;
    }
    if (id == kIdPrinterSetupButton) {
        PrinterSetup();
    } else if (id == kIdFontsButton) {
        Fonts();
    }
}

// Each check that fails shows its message and returns false, which keeps the dialog open with
// nothing saved and choice_ unchanged.
bool TDruckDialog::OnOk() {
    const std::int16_t language = context_.Language;
    if (!hasPrinter_) {
        context_.Prompt.Ask(NoPrinterMessage(language));
        return false;
    }
    // A queue the print server does not know, or one that takes no jobs,
    // is told while the dialog can still choose another.
    if (const auto problem = PrinterProblem(*printer_, language)) {
        context_.Prompt.Ask(*problem);
        return false;
    }
    // 0 means neither report is selected, 1 reminders and 2 all events.
    std::int16_t choice = 0;
    if (IsChecked(kIdRemindersRadio)) {
        choice = 1;
    }
    if (IsChecked(kIdAllEventsRadio)) {
        choice = 2;
    }
    // The text is cut to 255 bytes once, so the margin that is checked is exactly the one that is
    // saved.
    const std::string marginText = ControlText(kIdMarginEdit).substr(0, 255);
    // The margin is tested only when a report is to be printed; with choice 0 it is saved
    // unchecked. The test uses the stored report settings with the margin from the dialog put in.
    if (choice != 0) {
        ReportSettings print = ReadReportSettings(context_.App.Settings(), language);
        print.MarginText = marginText;
        const ReportKind kind = choice == 1 ? ReportKind::Reminders : ReportKind::AllEvents;
        if (const auto problem = MarginProblem(*printer_, print, kind, language)) {
            context_.Prompt.Ask(*problem);
            return false;
        }
    }
    choice_ = choice;
    // A settings file that cannot be written is told once; the report
    // still prints.
    const PrintSettingsChange change{IsChecked(kIdMonthsCheck), IsChecked(kIdLinesCheck),
                                     marginText};
    if (const IoResult written = context_.App.ApplyPrintSettings(language, change);
        written.Message) {
        context_.Prompt.Ask(*written.Message);
    }
    return true;
}

}  // namespace novek
