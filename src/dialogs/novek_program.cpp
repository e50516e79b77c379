#include "dialogs/novek_program.hpp"
#include "printing/progress_dialog.hpp"

#include <QApplication>
#include <QDialog>
#include <QSessionManager>

#include <cstdio>

#include "app/calendar_file_messages.hpp"
#include "app/shutdown_notes.hpp"
#include "dialog_templates.hpp"
#include "dialogs/main_dialog.hpp"
#include "dialogs/program_icon.hpp"
#include "dialogs/setup_dialog.hpp"
#include "os/user_folders.hpp"
#include "platform/qt_translations.hpp"
#include "platform/shutdown_signals.hpp"
#include "platform/single_instance.hpp"
#include "platform/template_dialog.hpp"

namespace novek {

NovekProgram::NovekProgram(int& argc, char** argv) : argc_(argc), argv_(argv) {
    profile_ = std::make_unique<ProfileFile>(ProfileFile::DefaultPath());
    // A list's own error (an index out of range, a full list) is shown over
    // the dialog in which it happened, as every message is.
    app_ = std::make_unique<TTerminApp>(
        *profile_, UserFolder(UserFolderKind::Data), [this](int code, int info) {
            QtPrompter().Ask(ListErrorMessage(code, info, app_->Language()));
        });
    // Each edit goes to the journal that novek-ical sync reads.
    journal_ =
        std::make_unique<EditJournal>([this] { return AbsolutePath(app_->Setup().FileName); });
    app_->AddObserver(*journal_);
}

void NovekProgram::OpenDisplay() {
    qapp_ = std::make_unique<QApplication>(argc_, argv_);
    // The command line without what Qt took for itself.
    for (int i = 1; i < argc_; ++i) {
        args_.emplace_back(argv_[i]);
    }
    QApplication::setApplicationName(QStringLiteral("Novek"));
    QApplication::setDesktopFileName(QStringLiteral("novek"));
    // Every window of the program, message boxes and the file chooser
    // included, shows the icon in its title bar and in task switchers.
    QApplication::setWindowIcon(ProgramIcon());
    signals_ = std::make_unique<ShutdownSignals>();
    connect(signals_.get(), &ShutdownSignals::shutdownRequested, this,
            [this](int) { OnStopRequested(); });
    // At the end of the session everything is saved as at a normal end, but
    // nobody may be left to answer a box. When the saves succeed the session
    // may still go on, so the program keeps running; when one fails, what
    // happened is kept for the next start and the program ends at once.
    connect(qapp_.get(), &QGuiApplication::commitDataRequest, this, [this](QSessionManager&) {
        if (mainDialog_ != nullptr && !UnattendedShutDown()) {
            endedUnsaved_ = true;
            OnStopRequested();
        }
    });
}

NovekProgram::~NovekProgram() = default;

int NovekProgram::Run() {
    // A later start is refused before it connects to the display: it needs
    // none then, and a display that takes no more clients cannot make it fail.
    instance_ = std::make_unique<SingleInstance>(SingleInstance::DefaultRuntimeDir());
    if (!instance_->Acquire()) {
        return kExitDeclined;
    }
    OpenDisplay();
    instance_->Serve();
    // Qt's own texts speak the language of the settings from the first box
    // on, and follow every change of it.
    UseQtTranslations(ReadLanguageSetting(app_->Settings()));
    const auto code = app_->StartUp(args_, TodayDate::FromSystemClock(), *this);
    UseQtTranslations(app_->Language());
    if (code) {
        return *code;
    }
    {
        TTermineDialog dialog(*app_, prompter_);
        mainDialog_ = &dialog;
        if (!stopRequested_) {
            dialog.exec();
        }
        mainDialog_ = nullptr;
    }
    CloseProgress();
    if (endedUnsaved_) {
        // The session's end has already saved what could be saved and kept
        // the rescue file; a second try would only make another one.
        return kExitNotSaved;
    }
    // Ended from outside (a signal): no box may hold the end up. A signal
    // that comes while a box of the shutdown is open closes that box, and
    // every later message of it is kept as well.
    const bool saved = stopRequested_ ? UnattendedShutDown() : ShutDownAsked();
    return saved ? kExitNormal : kExitNotSaved;
}

bool NovekProgram::ShutDownAsked() {
    class UntilStopped : public Prompter {
    public:
        UntilStopped(QtPrompter& boxes, const bool& stopped) : boxes_(boxes), stopped_(stopped) {}
        int Ask(const UserMessage& message) override {
            if (stopped_) {
                return Kept.Ask(message);
            }
            const int answer = boxes_.Ask(message);
            if (stopped_) {
                Kept.Ask(message);  // the signal closed it before it was read
            }
            return answer;
        }
        RecordingPrompter Kept;

    private:
        QtPrompter& boxes_;
        const bool& stopped_;
    };
    UntilStopped prompter(prompter_, stopRequested_);
    const bool saved = app_->ShutDown(prompter);
    KeepNotes(prompter.Kept.Messages);
    return saved;
}

bool NovekProgram::UnattendedShutDown() {
    RecordingPrompter recorder;
    const bool saved = app_->ShutDown(recorder);
    KeepNotes(recorder.Messages);
    return saved;
}

void NovekProgram::KeepNotes(const std::vector<UserMessage>& messages) {
    // For the next start, in the first place that takes them; and at once on
    // standard error, for whoever started the program from a terminal or
    // reads the session's log, and in case no place took them. The exit
    // code says that the run did not end well.
    AppendShutdownNotes(app_->NotesPaths(), messages);
    for (const UserMessage& m : messages) {
        const std::string line = "novek: " + TerminalText(m.Text) + "\n";
        std::fwrite(line.data(), 1, line.size(), stderr);
    }
}

bool NovekProgram::AcquireSingleInstance() {
    // Run took the lock before it opened the display.
    if (!instance_->Acquire()) {
        return false;
    }
    connect(instance_.get(), &SingleInstance::activationRequested, this,
            &NovekProgram::OnActivationRequested);
    return true;
}

void NovekProgram::RunWelcome() {
    TemplateDialog welcome(WelcomeTemplate(), nullptr);
    welcome.CenterOnScreen();
    if (!stopRequested_) {
        welcome.exec();
    }
}

SetupChange NovekProgram::RunFirstSetup(TTerminApp& app) {
    if (stopRequested_) {
        return {};
    }
    SetupChange change = RunSetup(app, prompter_, nullptr, false);
    if (change.Setup) {
        UseQtTranslations(change.Setup->Language);
    }
    return change;
}

void NovekProgram::OnActivationRequested(const QByteArray& token) {
    if (mainDialog_ == nullptr) {
        return;  // still starting: there is no main dialog to show yet
    }
    if (!token.isEmpty()) {
        qputenv("XDG_ACTIVATION_TOKEN", token);
    }
    mainDialog_->showNormal();
    mainDialog_->raise();
    mainDialog_->activateWindow();
}

void NovekProgram::OnStopRequested() {
    if (stopRequested_) {
        return;
    }
    stopRequested_ = true;
    // Close every open dialog, innermost or not: each modal loop then ends,
    // and the main dialog's end runs the ordinary shutdown.
    for (QWidget* w : QApplication::topLevelWidgets()) {
        if (auto* setup = qobject_cast<TSetupDialog*>(w)) {
            setup->ForceClose();
        } else if (auto* dialog = qobject_cast<QDialog*>(w); dialog && dialog->isVisible()) {
            dialog->reject();
        }
    }
}

}  // namespace novek
