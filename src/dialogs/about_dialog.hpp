// The about box: the version line, the author lines and a greeting line that
// moves on to the next acknowledgement every 1.2 seconds.
#pragma once

#include <cstdint>

#include "platform/template_dialog.hpp"

class QTimerEvent;
class QWidget;

namespace novek {

class TAboutDialog : public TemplateDialog {
    Q_OBJECT

public:
    // The controls of the template ABOUT that the code or the relabelling uses.
    enum ControlId : int {
        kAuthorLine = 1000,
        kPurposeLines = 1001,
        kGreetingLabel = 1002,
        kVersionLine = 1005,
        kGreetingLine = 901,
    };
    static constexpr std::uint16_t kLocalizationBlock = 4;

    static constexpr int kTimerPeriodMs = 1200;
    static constexpr int kFirstGreeting = 69;
    static constexpr int kGreetingCount = 71;

    TAboutDialog(std::int16_t language, QWidget* parent);
    ~TAboutDialog() override;

    // One timer period: the next greeting line.
    void Tick();
    int GreetingIndex() const { return greetingIndex_; }

protected:
    void timerEvent(QTimerEvent* event) override;

private:
    void ShowGreeting();

    std::int16_t language_;
    std::int16_t greetingIndex_ = kFirstGreeting;
    int timerId_ = 0;
};

// Shows the about box in `language` modally over `parent`.
void RunAbout(std::int16_t language, QWidget* parent);

}  // namespace novek
