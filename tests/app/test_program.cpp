// The program as a whole process: its version and help without a display, and one
// clear line instead of the toolkit's abort when there is no display.
#include <QProcess>
#include <QProcessEnvironment>
#include <QTest>

class ProgramTest : public QObject {
    Q_OBJECT

private slots:
    void VersionNeedsNoDisplay();
    void VersionThatCannotBeWrittenFails();
    void HelpNeedsNoDisplay();
    void NoDisplayGivesOneLineAndExitCode1();
    void UnreachableDisplayGivesOneLineAndExitCode1();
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

Run RunProgram(const QStringList& arguments, const QProcessEnvironment& environment = WithoutDisplay(),
               const QString& output_file = QString()) {
    QProcess process;
    process.setProcessEnvironment(environment);
    if (!output_file.isEmpty()) process.setStandardOutputFile(output_file);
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

// Regression: --version into a full disk exited 0 with no word.
void ProgramTest::VersionThatCannotBeWrittenFails() {
    const Run run = RunProgram({QStringLiteral("--version")}, WithoutDisplay(), QStringLiteral("/dev/full"));
    QCOMPARE(run.exit_code, 1);
    QCOMPARE(run.err.count('\n'), 1);
    QVERIFY2(run.err.contains("cannot write to standard output"), run.err.constData());
}

// Regression: --help opened the window (or, without a display, said there
// was none).
void ProgramTest::HelpNeedsNoDisplay() {
    for (const QString& option : {QStringLiteral("--help"), QStringLiteral("-h")}) {
        const Run run = RunProgram({option});
        QCOMPARE(run.exit_code, 0);
        QVERIFY2(run.out.startsWith("Usage: gridlet"), run.out.constData());
        QVERIFY2(run.out.contains("gridlet-cli --help"), run.out.constData());
        QCOMPARE(run.err, QByteArray());
    }
    const Run full = RunProgram({QStringLiteral("--help")}, WithoutDisplay(), QStringLiteral("/dev/full"));
    QCOMPARE(full.exit_code, 1);
    QVERIFY2(full.err.contains("cannot write to standard output"), full.err.constData());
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

// Regression: a DISPLAY or WAYLAND_DISPLAY that nothing answers (a session
// left behind, an ssh login without X forwarding) still let the toolkit
// abort the process.
void ProgramTest::UnreachableDisplayGivesOneLineAndExitCode1() {
    const struct {
        int line;
        const char* name;
        const char* value;
    } rows[] = {
        {__LINE__, "DISPLAY", ":4711"},
        {__LINE__, "DISPLAY", "unix:4711.0"},
        {__LINE__, "DISPLAY", "127.0.0.1:4711"},
        {__LINE__, "WAYLAND_DISPLAY", "gridlet-test-no-such-wayland"},
    };
    for (const auto& row : rows) {
        const QString context = QStringLiteral("row at line %1").arg(row.line);
        QProcessEnvironment environment = WithoutDisplay();
        environment.insert(QString::fromLatin1(row.name), QString::fromLatin1(row.value));
        environment.insert(QStringLiteral("XDG_RUNTIME_DIR"), QStringLiteral("/tmp"));
        const Run run = RunProgram({}, environment);
        QVERIFY2(run.exit_code == 1, qPrintable(context + QStringLiteral(": exit %1").arg(run.exit_code)));
        QVERIFY2(run.err.count('\n') == 1 && run.err.contains("no display"), qPrintable(context + QStringLiteral(": ") + QString::fromLocal8Bit(run.err)));
    }
}

QTEST_GUILESS_MAIN(ProgramTest)
#include "test_program.moc"
