/*
 * Edits a copy of the application's settings and hands back a SetupChange instead of applying it.
 * The constructor fills the controls from record_. OK first runs ValidateSetup, which settles the
 * calendar file on disk, and then TransferFromControls, which reads the controls into record_ and
 * change_. RunSetup wraps one modal run; RunSetupFrom saves the open calendar before it and passes
 * the result to ApplySetup.
 */
#include "dialogs/setup_dialog.hpp"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include <QFile>
#include <QLineEdit>
#include <QRegularExpressionValidator>

#include "app/calendar_file_messages.hpp"
#include "app/localize.hpp"
#include "dialog_templates.hpp"
#include "os/user_folders.hpp"
#include "platform/file_dialog.hpp"
#include "platform/qt_translations.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"
#include "text/str_to_num.hpp"
#include "text/text_ids.hpp"

namespace novek {

namespace {

// A path keeps every character the file system allows, up to its limit.
class PathValidator : public QValidator {
public:
    using QValidator::QValidator;
    // The limit counts encoded bytes, not characters: in UTF-8 an umlaut uses two. An empty name
    // is acceptable here and refused later by ValidateSetup.
    State validate(QString& input, int&) const override {
        return QFile::encodeName(input).size() <= static_cast<qsizetype>(kMaxPathLength)
                   ? Acceptable
                   : Invalid;
    }
};

}  // namespace

TSetupDialog::TSetupDialog(TTerminApp& app, Prompter& prompter, QWidget* parent, bool cancelEnabled)
    : TemplateDialog(SetupTemplate(), parent),
      app_(app),
      prompter_(prompter),
      record_(app.Setup()),
      cancelEnabled_(cancelEnabled) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(kFileEdit))) {
        // The edit is the validator's parent and deletes it.
        edit->setValidator(new PathValidator(edit));
    }
    // The erase check starts clear at each opening, so emptying a calendar has to be chosen anew.
    record_.EraseCalendar = false;
    TransferToControls();
    LocalizeDialog(*this, kLocalizationBlock, app_.Language());
    EnableControl(kIdCancelButton, cancelEnabled_);
}

// Without the edit control the result is empty, which ValidateSetup reports as a missing file
// name.
std::string TSetupDialog::FileNameText() const {
    const auto* edit = qobject_cast<const QLineEdit*>(Control(kFileEdit));
    return edit != nullptr ? QFile::encodeName(edit->text()).toStdString() : std::string();
}

void TSetupDialog::SetFileNameText(const std::string& path) {
    if (auto* edit = qobject_cast<QLineEdit*>(Control(kFileEdit))) {
        edit->setText(QFile::decodeName(QByteArray::fromStdString(path)));
    }
}

void TSetupDialog::TransferToControls() {
    const TSetupTransfer& s = record_;
    ComboSetItems(kLeadCombo, app_.Lists().Vorlauf);
    SetText(kLeadCombo, s.VorlaufText);
    ComboSetItems(kBackCombo, app_.Lists().Nachlauf);
    SetText(kBackCombo, s.NachlaufText);
    SetFileNameText(s.FileName);
    SetChecked(kEraseCheck, s.EraseCalendar);
    SetChecked(kUsDateCheck, s.UsDate);
    SetChecked(kCenterRadio, s.Center);
    SetChecked(kRememberRadio, s.RememberPosition);
    ListClear(kLanguageList);
    for (const std::string& name : app_.Lists().Languages) {
        ListAdd(kLanguageList, name);
    }
    // An index outside the list selects nothing: with two languages, 2 becomes -1.
    // TransferFromControls then keeps the language in the record.
    ListSetSelection(kLanguageList,
                     s.Language >= 0 && s.Language < ListCount(kLanguageList) ? s.Language : -1);
    SetChecked(kHolidayCheck, s.HolidayExtension);
    // The weekday checks have consecutive ids, so d = 0 is Sunday (814) and d = 6 is Saturday
    // (820).
    for (int d = 0; d < 7; ++d) {
        SetChecked(kSundayCheck + d, s.FreeWeekdays[static_cast<std::size_t>(d)]);
    }
    SetChecked(kRollingCheck, s.RollingToDo);
}

void TSetupDialog::TransferFromControls() {
    TSetupTransfer& s = record_;
    s.VorlaufText = ControlText(kLeadCombo).substr(0, 3);
    s.NachlaufText = ControlText(kBackCombo).substr(0, 3);
    s.FileName = FileNameText();
    s.EraseCalendar = IsChecked(kEraseCheck);
    s.UsDate = IsChecked(kUsDateCheck);
    s.Center = IsChecked(kCenterRadio);
    s.RememberPosition = IsChecked(kRememberRadio);
    const int language = ListSelection(kLanguageList);
    if (language >= 0) {
        s.Language = static_cast<std::int16_t>(language);
    }
    s.HolidayExtension = IsChecked(kHolidayCheck);
    for (int d = 0; d < 7; ++d) {
        s.FreeWeekdays[static_cast<std::size_t>(d)] = IsChecked(kSundayCheck + d);
    }
    s.RollingToDo = IsChecked(kRollingCheck);
    // Setup is filled only here, after a successful validation, so a cancelled dialog returns a
    // change without it.
    change_.Setup = s;
}

// A number above the maximum is replaced in the combo too, so that TransferFromControls reads the
// capped text. With a maximum of 30, "45" becomes " 30" and the result is 30.
std::int16_t TSetupDialog::CapDays(int comboId, int maximum) {
    std::string text = ControlText(comboId).substr(0, 120);
    if (StrToNum(text) > maximum) {
        text = FormatInt("%3d", maximum);
        SetText(comboId, text);
    }
    return StrToNum(text);
}

// There are three ways through: a missing file is created, an existing one is emptied when the
// erase check is set, and otherwise it is loaded. The document goes into change_ just before
// success, so a refusal on the way leaves the open calendar in use.
bool TSetupDialog::ValidateSetup() {
    const std::int16_t lead = CapDays(kLeadCombo, MaxLeadDays);
    const std::int16_t back = CapDays(kBackCombo, MaxBackDays);
    // This comes before the file checks, so the days are returned even if one of them fails and
    // the user then cancels.
    change_.ValidatedDays = ReminderDays{lead, back};
    if (FileNameText().empty()) {
        prompter_.Ask({MessageText(app_.Language(), kTextFileNameMissing),
                       MessageText(app_.Language(), kTextNoFileNameCaption), kMbIconExclamation});
        return false;
    }
    // The name is kept as an absolute path, resolved now: a later start from
    // another folder (the autostart runs in the home folder) must find the
    // same file.
    const std::string name = AbsolutePath(FileNameText());
    // TransferFromControls takes the name from the edit, so the absolute path has to be written
    // back there.
    SetFileNameText(name);
    // Only a name that leads to nothing is offered as a new calendar; a file
    // that exists but cannot be read must never be saved over unasked.
    const int fd = ::open(name.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
    // ENOTDIR means that a part of the path is not a folder. Other errors, such as EACCES, count
    // as an existing file and lead on to the erase question or the load.
    const bool missing = fd < 0 && (errno == ENOENT || errno == ENOTDIR);
    if (fd >= 0) {
        ::close(fd);
    }
    if (missing) {
        const UserMessage ask{MessageText(app_.Language(), kTextCreateCalendarStart) + name +
                                  MessageText(app_.Language(), kTextCreateCalendarEnd),
                              MessageText(app_.Language(), kTextFileMissingCaption),
                              kMbOkCancel | kMbIconQuestion};
        if (prompter_.Ask(ask) != kIdOk) {
            return false;
        }
        auto document = IsChecked(kEraseCheck) ? std::make_unique<TTerminDatei>() : nullptr;
        // Without the check the new file receives a copy of the open calendar.
        const IoResult saved =
            document ? SaveCalendar(*document, name, app_.Language()) : app_.SaveDocumentAs(name);
        if (!saved.Ok()) {
            // The new file does not exist; the dialog stays open on the old calendar.
            prompter_.Ask(*saved.Message);
            return false;
        }
        // In the copy case there is nothing to hand over, because the application saved its own
        // document.
        if (document) {
            change_.Document = std::move(document);
        }
        return true;
    }
    if (IsChecked(kEraseCheck)) {
        const UserMessage warn{MessageText(app_.Language(), kTextEraseCalendarStart) + name +
                                   MessageText(app_.Language(), kTextEraseCalendarEnd),
                               MessageText(app_.Language(), kTextWarningCaption),
                               kMbYesNo | kMbIconStop | kMbDefButton2};
        // The second button, No, is the default, so a hasty Enter does not empty the file.
        if (prompter_.Ask(warn) != kIdYes) {
            return false;
        }
        auto empty = std::make_unique<TTerminDatei>();
        const IoResult saved = SaveCalendar(*empty, name, app_.Language());
        if (!saved.Ok()) {
            prompter_.Ask(*saved.Message);
            return false;
        }
        // Emptying a hard-linked calendar splits the link now; the later saves
        // of the new document find nothing left to tell.
        if (saved.Notice) {
            prompter_.Ask(*saved.Notice);
        }
        change_.Document = std::move(empty);
        return true;
    }
    // The file is read into a separate document, so a failed load leaves the open calendar
    // untouched.
    auto loaded = std::make_unique<TTerminDatei>();
    const IoResult result = LoadCalendar(*loaded, name, app_.Today(), app_.Language());
    // The message is shown whether or not the load succeeded; only the test below decides if the
    // dialog may close.
    if (result.Message) {
        prompter_.Ask(*result.Message);
    }
    if (!result.Ok() || !loaded->IsUsable()) {
        return false;
    }
    change_.Document = std::move(loaded);
    return true;
}

void TSetupDialog::OnCommand(int id, int notification) {
    if (id == kFileButton && notification == kClicked) {
        // When no path comes back, the edit keeps its text. A chosen path is only entered here;
        // ValidateSetup opens it on OK.
        if (const auto path = ChooseCalendarFile(
                this, LoadText(app_.Language(), kTextChooseCalendarFile, 31), FileNameText(),
                LoadText(app_.Language(), kTextCalendarFileType, 255))) {
            SetFileNameText(*path);
        }
    }
}

// Validation goes first because it rewrites the day counts and the path in the controls that the
// transfer reads.
bool TSetupDialog::OnOk() {
    if (!ValidateSetup()) {
        return false;
    }
    TransferFromControls();
    return true;
}

bool TSetupDialog::OnCancel() {
    return cancelEnabled_ || forced_;
}

void TSetupDialog::ForceClose() {
    // The flag must be set before reject, since OnCancel refuses to close a first-run dialog
    // without it.
    forced_ = true;
    reject();
}

SetupChange RunSetup(TTerminApp& app, Prompter& prompter, QWidget* parent, bool cancelEnabled) {
    TSetupDialog dialog(app, prompter, parent, cancelEnabled);
    if (parent == nullptr) {
        // The first run's setup follows the welcome, alone on the screen.
        dialog.CenterOnScreen();
    }
    dialog.exec();
    // The result of exec is not needed: the change itself shows whether settings were accepted.
    return dialog.TakeChange();
}

bool RunSetupFrom(TTerminApp& app, Prompter& prompter, QWidget* parent) {
    app.SaveDocument(prompter);
    // The change is applied after a cancel as well, so day counts that were read before a refusal
    // still reach the application.
    const bool languageChanged = app.ApplySetup(RunSetup(app, prompter, parent, true));
    UseQtTranslations(app.Language());
    return languageChanged;
}

}  // namespace novek
