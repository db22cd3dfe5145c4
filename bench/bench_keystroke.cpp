// One keystroke in the window at version 40: the key reaches Edit1, the
// handler encodes, draws the preview and writes the listing; then the
// window repaints. It has to fit in one frame (16 ms) to keep up with typing.
// Further: a keystroke and the idle window after a 10 MB paste, and the
// resident size of the window at growing sizes.
#include "Form_main.h"

#include <QApplication>
#include <QClipboard>
#include <QCoreApplication>
#include <QEventLoop>
#include <QKeyEvent>
#include <QLineEdit>
#include <QTimer>

#include <benchmark/benchmark.h>

#include <fstream>
#include <memory>
#include <string>

#include <time.h>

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

namespace {

// Runs the event loop for `milliseconds`, timers and repaints included.
void RunEventLoopFor(int milliseconds) {
    QEventLoop loop;
    QTimer::singleShot(milliseconds, &loop, &QEventLoop::quit);
    loop.exec();
}

// The form shown, active and with Edit1 focused, so its cursor blinks as it
// does for the user; then a 10 MB text pasted into Edit1 with Ctrl+V.
std::unique_ptr<TForm1> FormAfterHugePaste() {
    QtApplication();
    auto form = std::make_unique<TForm1>(nullptr);
    form->Show();
    form->Widget()->activateWindow();
    auto* edit = static_cast<QLineEdit*>(form->Edit1->Widget());
    edit->setFocus();
    RunEventLoopFor(100);
    QApplication::clipboard()->setText(QString(10 * 1024 * 1024, QLatin1Char('g')));
    QKeyEvent paste(QEvent::KeyPress, Qt::Key_V, Qt::ControlModifier);
    QCoreApplication::sendEvent(edit, &paste);
    QCoreApplication::processEvents();
    return form;
}

// One keystroke at the end of what a 10 MB paste left in Edit1: the key,
// the handler and the repaint, as the user waits for them.
void BM_KeystrokeAfterHugePaste(benchmark::State& state) {
    const auto form = FormAfterHugePaste();
    auto* edit = static_cast<QLineEdit*>(form->Edit1->Widget());
    edit->end(false);
    bool grow = true;
    for (auto _ : state) {
        if (grow)
            SendKey(edit, Qt::Key_A, QStringLiteral("a"));
        else
            SendKey(edit, Qt::Key_Backspace, QString());
        grow = !grow;
        QCoreApplication::processEvents();
    }
    state.counters["field_chars"] = double(edit->text().size());
}
BENCHMARK(BM_KeystrokeAfterHugePaste)->Unit(benchmark::kMillisecond);

// The window left alone for two seconds after a 10 MB paste, its cursor
// blinking: cpu_share is the part of one core the process takes meanwhile.
void BM_IdleAfterHugePaste(benchmark::State& state) {
    const auto form = FormAfterHugePaste();
    double cpu_seconds = 0;
    double wall_seconds = 0;
    for (auto _ : state) {
        timespec cpu_start{}, cpu_end{}, wall_start{}, wall_end{};
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_start);
        clock_gettime(CLOCK_MONOTONIC, &wall_start);
        RunEventLoopFor(2000);
        clock_gettime(CLOCK_PROCESS_CPUTIME_ID, &cpu_end);
        clock_gettime(CLOCK_MONOTONIC, &wall_end);
        auto seconds = [](const timespec& from, const timespec& to) {
            return double(to.tv_sec - from.tv_sec) + double(to.tv_nsec - from.tv_nsec) / 1e9;
        };
        cpu_seconds += seconds(cpu_start, cpu_end);
        wall_seconds += seconds(wall_start, wall_end);
    }
    state.counters["cpu_share"] = wall_seconds > 0 ? cpu_seconds / wall_seconds : 0;
}
BENCHMARK(BM_IdleAfterHugePaste)->Unit(benchmark::kMillisecond)->Iterations(2)->UseRealTime();

// The process's resident size in MB, from /proc/self/status.
double ResidentMegabytes() {
    std::ifstream status("/proc/self/status");
    std::string line;
    while (std::getline(status, line))
        if (line.rfind("VmRSS:", 0) == 0)
            return std::stod(line.substr(6)) / 1024.0;
    return 0;
}

// The resident size with the window at width x height and a symbol on show:
// what the window holds beyond the platform's own image of the window
// should not grow with its size. Run one size per process
// (--benchmark_filter) for figures that carry nothing from the others.
void BM_ResidentSizeAtWindowSize(benchmark::State& state) {
    QtApplication();
    auto form = std::make_unique<TForm1>(nullptr);
    form->SetClientSize(int(state.range(0)), int(state.range(1)));
    form->Show();
    QCoreApplication::processEvents();
    auto* edit = static_cast<QLineEdit*>(form->Edit1->Widget());
    form->Edit1->SetText(QStringLiteral("Hello|Gridlet"));
    edit->end(false);
    SendKey(edit, Qt::Key_Exclam, QStringLiteral("!"));
    for (auto _ : state)
        QCoreApplication::processEvents();
    state.counters["VmRSS_MB"] = ResidentMegabytes();
    if (!form->Label2->Caption().startsWith(QStringLiteral("QR Code width:21 ")))
        state.SkipWithError("no symbol on show");
}
BENCHMARK(BM_ResidentSizeAtWindowSize)
    ->Args({588, 517})
    ->Args({4000, 4000})
    ->Args({20000, 20000})
    ->Iterations(1)
    ->Unit(benchmark::kMillisecond);

}  // namespace
