#include "application.h"

#include <QApplication>
#include <QIcon>
#include <QFont>
#include <QMessageBox>

#include <cstdlib>

namespace gridlet::toolkit {

TApplication* Application = nullptr;

bool HasDisplay() {
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"}) {
        const char* value = std::getenv(name);
        if (value && *value)
            return true;
    }
    return false;
}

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

void TApplication::ShowException(const Exception& exception) {
    if (!QApplication::instance())
        return;
    QMessageBox::critical(nullptr, QApplication::applicationName(), exception.Message);
}

}  // namespace gridlet::toolkit
