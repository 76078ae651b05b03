#pragma once
// The message boxes and file dialogs the template and batch windows ask
// through, so that tests can answer them.
#include <QString>

#include <optional>

class QWidget;

namespace glimora {

class IuserPrompts {
public:
    virtual ~IuserPrompts() = default;
    virtual void showError(const QString& text) = 0;
    // A warning question with Yes and No; true on Yes.
    virtual bool askYesNo(const QString& text) = 0;
    // A file to read; none on cancel.
    virtual std::optional<QString> chooseOpenFile(const QString& filter) = 0;
    // A file to create, suggested by name; none on cancel. The dialog asks
    // no overwrite question: the caller never overwrites.
    virtual std::optional<QString> chooseSaveFile(const QString& suggestedName, const QString& filter) = 0;
};

// Modal message boxes and file dialogs over a parent window.
class TwidgetPrompts : public IuserPrompts {
public:
    explicit TwidgetPrompts(QWidget* parent) : parent_(parent) {}
    void showError(const QString& text) override;
    bool askYesNo(const QString& text) override;
    std::optional<QString> chooseOpenFile(const QString& filter) override;
    std::optional<QString> chooseSaveFile(const QString& suggestedName, const QString& filter) override;

private:
    QWidget* parent_;
};

}  // namespace glimora
