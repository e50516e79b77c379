// A Prompter for tests: answers from a script and remembers what it was asked.
#pragma once

#include <deque>
#include <vector>

#include "text/prompter.hpp"

namespace novek::testing {

class ScriptedPrompter : public Prompter {
public:
    // Answers in turn; when the script runs out, the fallback answer.
    explicit ScriptedPrompter(std::deque<int> answers = {}, int fallback = kIdOk)
        : answers_(std::move(answers)), fallback_(fallback) {}

    int Ask(const UserMessage& message) override {
        Asked.push_back(message);
        if (answers_.empty()) {
            return fallback_;
        }
        const int answer = answers_.front();
        answers_.pop_front();
        return answer;
    }

    std::vector<UserMessage> Asked;

private:
    std::deque<int> answers_;
    int fallback_;
};

}  // namespace novek::testing
