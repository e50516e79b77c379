// A temporary home for dialog tests: its own settings file and calendar
// folder, an application object started on a fixed day.
#pragma once

#include <unistd.h>

#include <filesystem>
#include <functional>
#include <memory>
#include <string>
#include <utility>
#include <vector>

#include "app/terminapp.hpp"
#include "platform/template_dialog.hpp"
#include "support/scripted_prompter.hpp"
#include "text/catalogue.hpp"
#include "text/cp1252.hpp"

namespace novek::testing {

class DialogFixture {
public:
    DialogFixture() {
        static int serial = 0;
        dir = std::filesystem::temp_directory_path() /
              ("novek-dialog-test-" + std::to_string(::getpid()) + "-" + std::to_string(++serial));
        std::filesystem::create_directories(dir);
        profile = std::make_unique<ProfileFile>((dir / "novek.ini").string());
        app = std::make_unique<TTerminApp>(
            *profile, (dir / "data").string(),
            [this](int code, int info) { listErrors.emplace_back(code, info); });
    }
    ~DialogFixture() { std::filesystem::remove_all(dir); }

    // Starts the application object on `today` with a calendar file that
    // exists, so that no dialog runs during the start.
    void Start(const TodayDate& today) {
        const std::string file = Path("kalender.kal");
        TTerminDatei empty;
        empty.SaveFile(file);
        profile->WriteProfileString("Novek", "Dateiname", &file, ValueEncoding::Native);
        ScriptedPrompter prompter;
        class Shell : public AppShell {
        public:
            explicit Shell(Prompter& p) : p_(p) {}
            bool AcquireSingleInstance() override { return true; }
            void RunWelcome() override {}
            SetupChange RunFirstSetup(TTerminApp&) override { return {}; }
            Prompter& Prompt() override { return p_; }
            bool StopRequested() override { return false; }

        private:
            Prompter& p_;
        } shell(prompter);
        app->StartUp({}, today, shell);
    }

    // Changes the application's settings as an OK in the setup dialog does.
    void ChangeSetup(const std::function<void(TSetupTransfer&)>& edit) {
        SetupChange change;
        change.Setup = app->Setup();
        edit(*change.Setup);
        app->ApplySetup(std::move(change));
    }

    std::string Path(const std::string& name) const { return (dir / name).string(); }

    void AddEvent(int day, int month, const char* description, const char* year = "jedes") {
        auto t = std::make_unique<TTermin>(kDeutsch);
        t->DayIndex = static_cast<std::int16_t>(day - 1);
        t->MonthIndex = static_cast<std::int16_t>(month - 1);
        t->YearText.Set(year);
        t->Description.Set(*Utf8ToCp1252(description));
        app->AddEvent(std::move(t));
    }
    void AddToDo(const char* text) { app->AddToDo(*Utf8ToCp1252(text)); }

    // Opens `document` in place of the calendar, as a setup does that opened
    // another file.
    void OpenCalendar(std::unique_ptr<TTerminDatei> document) {
        SetupChange change;
        change.Document = std::move(document);
        app->ApplySetup(std::move(change));
    }

    std::filesystem::path dir;
    std::unique_ptr<ProfileFile> profile;
    std::unique_ptr<TTerminApp> app;
    // The lists' own errors, as the program would show them: code and info.
    std::vector<std::pair<int, int>> listErrors;
};

// The lines of a list box, in UTF-8.
inline std::vector<std::string> Lines(const TemplateDialog& d, int id) {
    std::vector<std::string> lines;
    for (int i = 0; i < d.ListCount(id); ++i) {
        lines.push_back(Cp1252ToUtf8(d.ListText(id, i)));
    }
    return lines;
}

}  // namespace novek::testing
