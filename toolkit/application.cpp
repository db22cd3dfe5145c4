#include "application.h"

#include <QApplication>
#include <QIcon>
#include <QFont>
#include <QMessageBox>

#include <exception>

namespace gridlet::toolkit {

TApplication* Application = nullptr;

TApplication::TApplication(int& argc, char** argv) : argc_(argc), argv_(argv) {
    Application = this;
}

TApplication::~TApplication() {
    forms_.clear();
    qt_.reset();
    if (Application == this)
        Application = nullptr;
}

void TApplication::Initialize() {
    if (!qt_ && !QApplication::instance())
        qt_ = std::make_unique<QApplication>(argc_, argv_);
    // Forms name the narrow desktop font they were laid out with; where it
    // is missing, a narrow face keeps captions inside their controls (the
    // default sans is too wide for "Medium" in a 57-pixel drop-down list).
    QFont::insertSubstitutions(QStringLiteral("Tahoma"),
                               {QStringLiteral("DejaVu Sans Condensed"),
                                QStringLiteral("Liberation Sans Narrow"),
                                QStringLiteral("Liberation Sans")});
}

void TApplication::SetProgram(const QString& name, const QString& version, const QIcon& icon) {
    QApplication::setApplicationName(name);
    QApplication::setApplicationVersion(version);
    QApplication::setDesktopFileName(name);
    QApplication::setWindowIcon(icon);
}

void TApplication::Run() {
    if (!main_form_)
        return;
    main_form_->Show();
    QApplication::exec();
}

namespace {

void ShowExceptionBox(const Exception& exception) {
    if (!QApplication::instance())
        return;
    QMessageBox::critical(nullptr, QApplication::applicationName(), exception.Message);
}

// The exception being handled as the toolkit's own: its message, the text of
// a standard exception, or no message for anything else.
Exception CurrentException() {
    try {
        throw;
    } catch (const Exception& exception) {
        return exception;
    } catch (const std::exception& exception) {
        return Exception(QString::fromLocal8Bit(exception.what()));
    } catch (...) {
        return Exception(QString());
    }
}

}  // namespace

void TApplication::ShowException(const Exception& exception) { ShowExceptionBox(exception); }

void TApplication::HandleException(TObject* sender) {
    const Exception exception = CurrentException();
    if (OnException)
        OnException(sender, exception);
    else
        ShowException(exception);
}

void CallEvent(const TNotifyEvent& event, TObject* sender) {
    if (!event)
        return;
    try {
        event(sender);
    } catch (...) {
        try {
            if (Application)
                Application->HandleException(sender);
            else
                ShowExceptionBox(CurrentException());
        } catch (...) {
            // Showing failed too (out of memory): the event is dropped, the
            // program goes on.
        }
    }
}

}  // namespace gridlet::toolkit
