// The program as a whole: the Qt application, the application object, the
// single-instance lock, the signals that end it, and the dialogs that the
// start-up and the main dialog run.
#pragma once

#include <QObject>
#include <memory>
#include <string>
#include <vector>

#include "app/edit_journal.hpp"
#include "app/terminapp.hpp"
#include "platform/qt_prompter.hpp"

class QApplication;

namespace novek {

class SingleInstance;
class ShutdownSignals;
class TTermineDialog;

class NovekProgram : public QObject, public AppShell {
    Q_OBJECT

public:
    NovekProgram(int& argc, char** argv);
    ~NovekProgram() override;

    // Start-up, the main dialog, shutdown; returns the exit code.
    int Run();

    // AppShell
    bool AcquireSingleInstance() override;
    void RunWelcome() override;
    SetupChange RunFirstSetup(TTerminApp& app) override;
    Prompter& Prompt() override { return prompter_; }
    bool StopRequested() override { return stopRequested_; }

private:
    // The Qt application and what needs it: the display, the signals, the
    // session's end.
    void OpenDisplay();
    void OnStopRequested();
    // The shutdown without a box: its messages are kept for the next start.
    // True when the settings and the calendar were saved where they belong.
    bool UnattendedShutDown();
    // The shutdown after the main dialog was closed: boxes, until a signal
    // comes; from then on its messages are kept like those of an unattended end.
    bool ShutDownAsked();
    // Keeps the messages of an unattended end for the next start and prints
    // them on standard error.
    void KeepNotes(const std::vector<UserMessage>& messages);
    void OnActivationRequested(const QByteArray& token);

    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> qapp_;
    std::vector<std::string> args_;
    std::unique_ptr<ProfileFile> profile_;
    // Before app_, so that it outlives every change the application makes.
    std::unique_ptr<EditJournal> journal_;
    std::unique_ptr<TTerminApp> app_;
    std::unique_ptr<SingleInstance> instance_;
    std::unique_ptr<ShutdownSignals> signals_;
    QtPrompter prompter_;
    TTermineDialog* mainDialog_ = nullptr;
    bool stopRequested_ = false;
    bool endedUnsaved_ = false;  // the session's end could not save everything
};

}  // namespace novek
