// The application object: initialises the toolkit, creates the forms, runs
// the message loop and shows an exception in the standard message box.
#pragma once

#include "form.h"

#include <QString>

#include <functional>
#include <memory>
#include <vector>

class QApplication;
class QIcon;

namespace gridlet::toolkit {

class TApplication : public TComponent {
public:
    // Keeps the command line for Initialize; creates no window system yet.
    TApplication(int& argc, char** argv);
    ~TApplication() override;

    void Initialize();

    // The program's name, version and icon, as the desktop shows them.
    void SetProgram(const QString& name, const QString& version, const QIcon& icon);

    // The main form owns the task-bar button; on this desktop every
    // top-level window has its own entry, so it is kept as a setting only.
    bool MainFormOnTaskBar = false;

    // Creates a form of class Form, owned by the application, into `form`;
    // the first form created is the main form.
    template <class Form>
    void CreateForm(Form*& form) {
        auto created = std::make_unique<Form>(this);
        form = created.get();
        if (!main_form_)
            main_form_ = created.get();
        forms_.push_back(std::move(created));
    }

    // Shows the main form and runs the message loop until it is closed.
    void Run();

    // The exception's message in the standard message box.
    void ShowException(const Exception& exception);

    // For an exception that escapes an event handler, called from inside the
    // catch: OnException when set, else ShowException. Its message is the
    // toolkit exception's, a standard exception's what(), or empty.
    void HandleException(TObject* Sender);
    std::function<void(TObject* Sender, const Exception& E)> OnException;

private:
    int& argc_;
    char** argv_;
    std::unique_ptr<QApplication> qt_;
    std::vector<std::unique_ptr<TForm>> forms_;  // destroyed before qt_
    TForm* main_form_ = nullptr;
};

// The one application object, set while a TApplication exists.
extern TApplication* Application;

}  // namespace gridlet::toolkit
