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

QApplication& QtApplication() {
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

// A form on `level` holding `text`, which must make a version 40 symbol,
// typed into at its end: `key` appended, then taken back, in turn.
void TypeAtVersion40(benchmark::State& state, int level, const QString& text, int key,
                     const QString& key_text) {
    QtApplication();
    auto form = std::make_unique<TForm1>(nullptr);
    form->Show();
    QCoreApplication::processEvents();
    form->ComboBox1->SetItemIndex(level);
    form->Edit1->SetText(text);
    auto* edit = static_cast<QLineEdit*>(form->Edit1->Widget());
    edit->end(false);
    bool grow = true;
    for (auto _ : state) {
        if (grow)
            SendKey(edit, key, key_text);
        else
            SendKey(edit, Qt::Key_Backspace, QString());
        grow = !grow;
        // The repaint of the window, as the event loop does it next.
        QCoreApplication::processEvents();
    }
    if (!form->Label2->Caption().startsWith(QStringLiteral("QR Code width:177 ")))
        state.SkipWithError("the text did not give a version 40 symbol");
}

// 2952 bytes at level L: version 40 both with and without the typed key.
void BM_KeystrokeAtVersion40(benchmark::State& state) {
    TypeAtVersion40(state, QR_LEVEL_L, QString(2952, QLatin1Char('g')), Qt::Key_A,
                    QStringLiteral("a"));
}
BENCHMARK(BM_KeystrokeAtVersion40)->Unit(benchmark::kMillisecond);

// Japanese text that goes as Shift JIS Kanji: choosing between that form and
// UTF-8 behind an ECI header comes on top of the encoding. 1400 kanji fill
// version 40 at level M; one more still fits.
void BM_KanjiKeystrokeAtVersion40(benchmark::State& state) {
    const QString kanji = QString::fromUtf8("\u6f22");  // 漢
    TypeAtVersion40(state, QR_LEVEL_M, kanji.repeated(1400), 0, kanji);
}
BENCHMARK(BM_KanjiKeystrokeAtVersion40)->Unit(benchmark::kMillisecond);

}  // namespace
