// The print dialog "Druck" (which report, month names, lines, the left margin,
// the printer) and the dialog of the three print fonts.
#pragma once

#include <QFont>
#include <cstdint>
#include <memory>
#include <optional>

#include "app/terminapp.hpp"
#include "platform/template_dialog.hpp"
#include "text/prompter.hpp"

class QFontDialog;
class QPrinter;

namespace novek {

// Controls of the print dialog "Druck".
enum DruckControl : int {
    kIdPrinterSetupButton = 102,
    kIdRemindersRadio = 103,
    kIdAllEventsRadio = 104,
    kIdFontsButton = 105,
    kIdMonthsCheck = 106,
    kIdLinesCheck = 107,
    kIdMarginEdit = 108,
};

// Controls of the fonts dialog: a button and the line that shows its font,
// for the title, date and description fonts.
enum FontsControl : int {
    kIdTitleFontButton = 101,
    kIdDateFontButton = 102,
    kIdDescFontButton = 103,
    kIdTitleFontText = 104,
    kIdDateFontText = 105,
    kIdDescFontText = 106,
};

// The choices that Qt's own dialogs make; tests script them.
class PrintChoosers {
public:
    virtual ~PrintChoosers() = default;
    // Qt's print dialog on `printer`: true when the user confirmed a choice.
    virtual bool ChoosePrinter(QPrinter& printer, QWidget* parent);
    // Qt's font dialog, preselecting `initial`: the font chosen, or nothing.
    virtual std::optional<QFont> ChooseFont(const QFont& initial, QWidget* parent);
};

// The choosers of the program: Qt's own dialogs.
PrintChoosers& QtPrintChoosers();

// Lets the size field of Qt's font dialog take "10.5" (kept as 10 points, as
// the font setting keeps sizes) instead of reading it as 105.
void AcceptDecimalPointSizes(QFontDialog& dialog);

// The application whose settings the print dialogs show and change, and
// the texts they work with. `Language` is the language they speak, and
// whose key names their settings are read and written under.
struct PrintDialogContext {
    TTerminApp& App;
    Prompter& Prompt;
    PrintChoosers& Choosers;
    std::int16_t Language;
};

class TFontsDialog : public TemplateDialog {
    Q_OBJECT

public:
    static constexpr std::uint16_t kLocalizationBlock = 2;

    TFontsDialog(PrintDialogContext context, QWidget* parent);

    // Lets the user choose the font of `keyId` (default text `defaultId`),
    // has the application store the choice at once, and shows it.
    virtual void ChooseFontFor(int displayId, std::uint16_t keyId, std::uint16_t defaultId);

protected:
    void OnCommand(int id, int notification) override;

private:
    PrintDialogContext context_;
};

class TDruckDialog : public TemplateDialog {
    Q_OBJECT

public:
    static constexpr std::uint16_t kLocalizationBlock = 3;

    // Starts with the print server's default printer; without one, shows
    // that no printer can be reached.
    TDruckDialog(PrintDialogContext context, QWidget* parent);
    ~TDruckDialog() override;

    // 0 none, 1 the current reminders, 2 all events; set by OK.
    std::int16_t Choice() const { return choice_; }

    // The printer chosen, valid after OK; the dialog keeps it.
    QPrinter& Printer() { return *printer_; }
    bool HasPrinter() const { return hasPrinter_; }

    void PrinterSetup();  // button 102
    void Fonts();         // button 105

protected:
    void OnCommand(int id, int notification) override;
    bool OnOk() override;

private:
    PrintDialogContext context_;
    std::unique_ptr<QPrinter> printer_;
    bool hasPrinter_ = false;
    std::int16_t choice_ = 0;
};

}  // namespace novek
