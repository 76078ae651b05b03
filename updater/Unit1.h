#pragma once
// The update window: checks for a newer release of glimora on a worker
// thread, shows its notes, and installs it on request.
#include <QPixmap>
#include <QWidget>
#include <string>
#include <vector>

#include "platform/webupdate/WebUpdate.h"
#include "updater/ExclusiveThread.h"
#include "updater/UpdaterOptions.h"

class QLabel;
class QPlainTextEdit;
class QProgressBar;
class QPushButton;

class TGlimoraUpdate : public QWidget {
    Q_OBJECT
public:
    static constexpr int ClientWidth = 518;
    static constexpr int CheckingHeight = 65;
    static constexpr int ReleaseHeight = 532;

    explicit TGlimoraUpdate(TUpdaterOptions options, QWidget* parent = nullptr);
    ~TGlimoraUpdate() override;

    bool appstarted = false;                    // the check has finished: no further check
    QLabel* spSkinShadowLabel10 = nullptr;      // the status line
    QLabel* spSkinShadowLabel11 = nullptr;      // "Release Notes:"
    QPlainTextEdit* JvMemo1 = nullptr;          // the release notes
    QProgressBar* JvGIFAnimator1 = nullptr;     // busy sign while checking
    QLabel* Image1 = nullptr;                   // shown when a release is available
    QPushButton* spSkinXFormButton2 = nullptr;  // "Update and Restart"
    QProgressBar* spSkinGauge1 = nullptr;       // download progress
    webupdate::TWebUpdate WebUpdate1;
    TExclusiveThread JvThread1;  // the check

    void FormActivate();

signals:
    // The outcome of the update button, for whoever watches the window.
    void updateFinished(bool installed);

protected:
    void showEvent(QShowEvent* event) override;
    void changeEvent(QEvent* event) override;
    void paintEvent(QPaintEvent* event) override;

private:
    void buildControls();
    void FormCreate();
    void FormDestroy();
    void startUpdate();
    void JvThread1Finish();
    void spSkinXFormButton2Click();
    void WebUpdate1FileProgress(const std::string& fileName, int64_t position, int64_t size);
    void WebUpdate1AppRestart(bool& allow);
    void WebUpdate1DownloadedWhatsNew(const std::string& text, int& res);

    void showReleaseAvailable(const QString& version, const QString& notes);
    void showNothingToInstall(const QString& status);
    // From the update's thread: the window shows why the update failed.
    void showUpdateFailedLater(const QString& reason);
    void stopBusySign();
    void setStatus(const QString& text);
    void setWindowHeight(int height);
    void arrangeStatusLine();
    void bringToFront();
    void startGlimora();
    // Runs the step on this window's thread unless the window is going.
    void postToWindow(std::function<void()> step);

    TUpdaterOptions options_;
    bool tall_ = false;  // the release's size: the notes below the status line
    QPixmap mark_;  // the suite's mark, painted on the panel in every state
    TExclusiveThread updateThread_;
    std::atomic<bool> destroying_{false};
};
