// One keystroke in the window at version 40: the key reaches Edit1, the
// handler encodes, draws the preview and writes the listing; then the
// window repaints. It has to fit in one frame (16 ms) to keep up with typing.
#include "Form_main.h"

#include <QApplication>
#include <QCoreApplication>
#include <QKeyEvent>
#include <QLineEdit>

#include <benchmark/benchmark.h>

#include <memory>

namespace {

using gridlet::app::TForm1;

QApplication& Qt() {
    static int argc = 1;
    static char name[] = "gridlet-bench";
    static char* argv[] = {name, nullptr};
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM"))
        qputenv("QT_QPA_PLATFORM", "offscreen");
    // Never destroyed: Qt's own statics may be gone by the time a static
    // QApplication would be torn down at exit.
    static QApplication* application = new QApplication(argc, argv);
    return *application;
}

void SendKey(QWidget* widget, int key, const QString& text) {
    QKeyEvent press(QEvent::KeyPress, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &press);
    QKeyEvent release(QEvent::KeyRelease, key, Qt::NoModifier, text);
    QCoreApplication::sendEvent(widget, &release);
}

// 2952 bytes at level L: version 40 both with and without the typed key.
void BM_KeystrokeAtVersion40(benchmark::State& state) {
    Qt();
    auto form = std::make_unique<TForm1>(nullptr);
    form->Show();
    QCoreApplication::processEvents();
    form->ComboBox1->SetItemIndex(QR_LEVEL_L);
    form->Edit1->SetText(QString(2952, QLatin1Char('g')));
    auto* edit = static_cast<QLineEdit*>(form->Edit1->Widget());
    edit->end(false);
    bool grow = true;
    for (auto _ : state) {
        if (grow)
            SendKey(edit, Qt::Key_A, QStringLiteral("a"));
        else
            SendKey(edit, Qt::Key_Backspace, QString());
        grow = !grow;
        // The repaint of the window, as the event loop does it next.
        QCoreApplication::processEvents();
    }
    if (!form->Label2->Caption().startsWith(QStringLiteral("QR Code width:177 ")))
        state.SkipWithError("the text did not give a version 40 symbol");
}
BENCHMARK(BM_KeystrokeAtVersion40)->Unit(benchmark::kMillisecond);

}  // namespace
