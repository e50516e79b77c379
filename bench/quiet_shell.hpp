// What the screen benchmarks start the program with: a shell that asks
// nothing and answers Yes, and a wait until a dialog is shown and painted.
#pragma once

#include <QApplication>
#include <QWidget>

#include "app/terminapp.hpp"
#include "text/prompter.hpp"

namespace novek {

class YesPrompter : public Prompter {
public:
    int Ask(const UserMessage&) override { return kIdYes; }
};

class QuietShell : public AppShell {
public:
    bool AcquireSingleInstance() override { return true; }
    void RunWelcome() override {}
    SetupChange RunFirstSetup(TTerminApp&) override { return {}; }
    Prompter& Prompt() override { return prompter; }
    bool StopRequested() override { return false; }
    YesPrompter prompter;
};

// Shown and painted once: every event the showing posts has been handled.
inline void ShowAndWait(QWidget& w) {
    w.show();
    while (!w.isVisible()) {
        QApplication::processEvents();
    }
    QApplication::processEvents();
}

}  // namespace novek
