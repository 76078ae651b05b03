#pragma once
// Answers for the windows' message boxes and file dialogs, given by the
// test in advance; what was shown is recorded.
#include <QString>

#include <deque>
#include <optional>
#include <vector>

#include "app/windows/userPrompts.h"

namespace glimoratest {

class ScriptedPrompts : public glimora::IuserPrompts {
public:
    void showError(const QString& text) override { errors.push_back(text); }
    bool askYesNo(const QString& text) override {
        questions.push_back(text);
        return yes;
    }
    std::optional<QString> chooseOpenFile(const QString&) override { return take(); }
    std::optional<QString> chooseSaveFile(const QString& suggested, const QString&) override {
        suggestions.push_back(suggested);
        return take();
    }

    bool yes = true;
    std::deque<std::optional<QString>> files;  // the next dialogs' choices
    std::vector<QString> errors;
    std::vector<QString> questions;
    std::vector<QString> suggestions;

private:
    std::optional<QString> take() {
        if (files.empty()) return std::nullopt;
        auto next = files.front();
        files.pop_front();
        return next;
    }
};

}  // namespace glimoratest
