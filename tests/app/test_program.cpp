// The program as a whole process: its version without a display, and one
// clear line instead of the toolkit's abort when there is no display.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void VersionNeedsNoDisplay();
    void NoDisplayGivesOneLineAndExitCode1();
};

namespace {

QProcessEnvironment WithoutDisplay() {
    QProcessEnvironment environment = QProcessEnvironment::systemEnvironment();
    for (const char* name : {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"})
        environment.remove(QString::fromLatin1(name));
    return environment;
}

struct Run {
    int exit_code;
    QByteArray out;
    QByteArray err;
};

Run RunProgram(const QStringList& arguments) {
    QProcess process;
    process.setProcessEnvironment(WithoutDisplay());
    process.start(QStringLiteral(GRIDLET_PROGRAM_PATH), arguments);
    if (!process.waitForFinished(20000)) {
        process.kill();
        process.waitForFinished();
        return {-1, {}, "did not finish"};
    }
    return {process.exitStatus() == QProcess::NormalExit ? process.exitCode() : -2,
            process.readAllStandardOutput(), process.readAllStandardError()};
}

}  // namespace

void ProgramTest::VersionNeedsNoDisplay() {
    const Run run = RunProgram({QStringLiteral("--version")});
    QCOMPARE(run.exit_code, 0);
    QCOMPARE(run.out, QByteArray("gridlet 1.0.0\n"));
    QCOMPARE(run.err, QByteArray());
}

// Regression: without a display the toolkit aborted the process with its own
// diagnostics instead of saying what to do.
void ProgramTest::NoDisplayGivesOneLineAndExitCode1() {
    const Run run = RunProgram({});
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.out, QByteArray());
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY(run.err.endsWith('\n'));
    QVERIFY2(run.err.contains("no display"), run.err.constData());
    QVERIFY2(run.err.contains("xvfb-run"), run.err.constData());
    QVERIFY2(run.err.contains("gridlet-cli"), run.err.constData());
}

QTEST_GUILESS_MAIN(ProgramTest)
#include "test_program.moc"
