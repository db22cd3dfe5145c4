// The toolkit's promises to the form: no event while it is built or set
// from code, exactly one for each change the user makes, anchors that keep
// their distances, and a canvas that keeps what was drawn.
#include "application.h"
#include "display_probe.h"
#include "form.h"
#include "shell.h"

#include <QComboBox>
#include <QImage>
#include <QLabel>
#include <QLineEdit>
#include <QMessageBox>
#include <QPushButton>
#include <QScreen>
#include <QTest>

#include <QPlainTextEdit>
#include <QTimer>

#include <cstddef>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <stdexcept>
#include <string>

#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

using namespace gridlet::toolkit;

namespace {

class TTestForm : public TForm {
public:
    TEdit* Edit1 = Component<TEdit>("Edit1");
    TComboBox* ComboBox1 = Component<TComboBox>("ComboBox1");
    TMemo* Memo1 = Component<TMemo>("Memo1");
    TButton* Button1 = Component<TButton>("Button1");
    TLabel* Label1 = Component<TLabel>("Label1");

    void Changed(TObject* Sender) {
        ++changes;
        last_sender = Sender;
        switch (throw_next) {
        case Throw::Nothing: break;
        case Throw::ToolkitException: throw_next = Throw::Nothing; throw Exception(QStringLiteral("no room"));
        case Throw::StdException: throw_next = Throw::Nothing; throw std::runtime_error("bad length");
        case Throw::Other: throw_next = Throw::Nothing; throw 42;
        }
    }
    void Clicked(TObject* Sender) {
        ++clicks;
        last_sender = Sender;
    }

    explicit TTestForm(TComponent* owner);

    enum class Throw { Nothing, ToolkitException, StdException, Other };
    Throw throw_next = Throw::Nothing;
    int changes = 0;
    int clicks = 0;
    TObject* last_sender = nullptr;
};

GRIDLET_FORM_DESCRIPTION_BEGIN
const TFormDescription<TTestForm>& TestDescription() {
    using Kind = TControlKind;
    static const TFormDescription<TTestForm> description{
        .Name = "TestForm",
        .Caption = "Test form",
        .ClientWidth = 300,
        .ClientHeight = 200,
        .Color = clWhite,
        .Controls = {
            {.Kind = Kind::Label, .Name = "Label1", .Left = 10, .Top = 10, .Width = 50,
             .Height = 13, .Anchors = akTop | akRight, .AutoSize = false,
             .EllipsisPosition = epMiddleEllipsis, .Caption = "."},
            {.Kind = Kind::Edit, .Name = "Edit1", .Left = 10, .Top = 30, .Width = 200,
             .Height = 21, .Anchors = akLeft | akTop | akRight, .TabOrder = 0,
             .Text = "start", .OnChange = &TTestForm::Changed},
            {.Kind = Kind::ComboBox, .Name = "ComboBox1", .Left = 220, .Top = 30, .Width = 70,
             .Height = 21, .Anchors = akLeft | akTop, .TabOrder = 1,
             .Lines = {"Low", "Medium", "Quartile", "High"}, .Style = csDropDownList,
             .ItemIndex = 1, .OnChange = &TTestForm::Changed},
            {.Kind = Kind::Memo, .Name = "Memo1", .Left = 5, .Top = 120, .Width = 290,
             .Height = 70, .Anchors = akLeft | akRight | akBottom, .TabOrder = 2,
             .Lines = {"(first)", "(second)"}, .ScrollBars = ssVertical},
            {.Kind = Kind::Button, .Name = "Button1", .Left = 200, .Top = 60, .Width = 90,
             .Height = 20, .Anchors = akRight | akBottom, .TabOrder = 3, .Caption = "Go",
             .ParentFont = false, .Font = {.Name = "Tahoma", .Height = -11, .Bold = true,
                                           .Color = clFuchsia},
             .OnClick = &TTestForm::Clicked},
        },
    };
    return description;
}
GRIDLET_FORM_DESCRIPTION_END

TTestForm::TTestForm(TComponent* owner) : TForm(owner, TestDescription()) {}

// A form that asks for a control its description lacks.
class TBrokenForm : public TForm {
public:
    TEdit* Missing = Component<TEdit>("Edit2");
    explicit TBrokenForm(TComponent* owner) : TForm(owner, TestDescription()) {}
};

QRgb Pixel(const TForm& form, int x, int y) {
    return form.Widget()->grab().toImage().pixel(x, y);
}

}  // namespace

class ToolkitTest : public QObject {
    Q_OBJECT

private slots:
    void BuildingFromTheDescriptionFiresNoEvent();
    void SettingFromCodeFiresNoEvent();
    void TypingFiresOneEventPerChange();
    void PickingAnItemFiresOneEvent();
    void ButtonClickReachesItsHandler();
    void AnchorsKeepTheirDistances();
    void CanvasFillsLeftTopInclusiveRightBottomExclusive();
    void CanvasStretchDrawsWholeBlocks();
    void CanvasSurvivesResizeAndHideShow();
    void CanvasKeepsOnlyWhatIsDrawn();
    void TabMovesOnFromAMemo();
    void HandlerExceptionIsShownAndTheFormCarriesOn();
    void ShowExceptionUsesTheStandardBox();
    void MemoLinesAddOneLineEach();
    void MemoLinesInOneUpdate();
    void NarrowLabelElidesTheMiddleButKeepsItsCaption();
    void MissingControlThrows();
    void ShellOpenGoesThroughTheSeam();
    void DisplayIsDetectedFromTheEnvironment();
};

void ToolkitTest::BuildingFromTheDescriptionFiresNoEvent() {
    TTestForm form(nullptr);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
    QCoreApplication::processEvents();
    QCOMPARE(form.changes, 0);
    QCOMPARE(form.Edit1->Text(), QStringLiteral("start"));
    QCOMPARE(form.ComboBox1->ItemIndex(), 1);
    QCOMPARE(form.ComboBox1->Text(), QStringLiteral("Medium"));
    QCOMPARE(form.Memo1->Text(), QStringLiteral("(first)\n(second)"));
    QCOMPARE(form.Caption(), QStringLiteral("Test form"));
    QCOMPARE(form.Button1->Widget()->font().bold(), true);
    QCOMPARE(form.Edit1->Widget()->font().bold(), false);
}

void ToolkitTest::SettingFromCodeFiresNoEvent() {
    TTestForm form(nullptr);
    // Regression: Qt's default maximum of 32767 characters cut a long text short.
    const QString long_text(40000, QLatin1Char('q'));
    form.Edit1->SetText(long_text);
    QCOMPARE(form.Edit1->Text(), long_text);
    form.Edit1->SetText(QStringLiteral("from code"));
    form.ComboBox1->SetItemIndex(3);
    form.ComboBox1->SetItemIndex(0);
    QCOMPARE(form.changes, 0);
    QCOMPARE(form.ComboBox1->ItemIndex(), 0);
}

void ToolkitTest::TypingFiresOneEventPerChange() {
    TTestForm form(nullptr);
    form.Show();
    auto* edit = static_cast<QLineEdit*>(form.Edit1->Widget());
    edit->setFocus();
    edit->end(false);
    QTest::keyClicks(edit, QStringLiteral("A"));
    QCOMPARE(form.changes, 1);
    QCOMPARE(form.last_sender, static_cast<TObject*>(form.Edit1));
    QTest::keyClicks(edit, QStringLiteral("|b"));
    QCOMPARE(form.changes, 3);
    QCOMPARE(form.Edit1->Text(), QStringLiteral("startA|b"));
    // A key that changes nothing is no change.
    edit->home(false);
    QTest::keyClick(edit, Qt::Key_Backspace);
    QCOMPARE(form.changes, 3);
}

void ToolkitTest::PickingAnItemFiresOneEvent() {
    TTestForm form(nullptr);
    form.Show();
    auto* combo = static_cast<QComboBox*>(form.ComboBox1->Widget());
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(form.changes, 1);
    QCOMPARE(form.ComboBox1->ItemIndex(), 2);
    QCOMPARE(form.last_sender, static_cast<TObject*>(form.ComboBox1));
    QTest::keyClick(combo, Qt::Key_End);
    QCOMPARE(form.changes, 2);
    QCOMPARE(form.ComboBox1->Text(), QStringLiteral("High"));
    // Past the last item nothing changes, so no event.
    QTest::keyClick(combo, Qt::Key_Down);
    QCOMPARE(form.changes, 2);
    // Only listed items: typing picks no free text.
    QVERIFY(!combo->isEditable());
}

void ToolkitTest::ButtonClickReachesItsHandler() {
    TTestForm form(nullptr);
    form.Show();
    QTest::mouseClick(form.Button1->Widget(), Qt::LeftButton);
    QCOMPARE(form.clicks, 1);
    QCOMPARE(form.changes, 0);
    QCOMPARE(form.last_sender, static_cast<TObject*>(form.Button1));
}

void ToolkitTest::AnchorsKeepTheirDistances() {
    TTestForm form(nullptr);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
    form.SetClientSize(400, 260);  // 100 wider, 60 taller
    QCoreApplication::processEvents();
    struct Row {
        int line;
        TControl* control;
        QRect expected;
    };
    const Row rows[] = {
        {__LINE__, form.Label1, QRect(110, 10, 50, 13)},      // top, right: moves across
        {__LINE__, form.Edit1, QRect(10, 30, 300, 21)},       // left, top, right: widens
        {__LINE__, form.ComboBox1, QRect(220, 30, 70, 21)},   // left, top: stays
        {__LINE__, form.Memo1, QRect(5, 180, 390, 70)},       // left, right, bottom
        {__LINE__, form.Button1, QRect(300, 120, 90, 20)},    // right, bottom: moves both ways
    };
    for (const Row& row : rows) {
        const QRect actual(row.control->Left(), row.control->Top(), row.control->Width(),
                           row.control->Height());
        if (actual != row.expected)
            QFAIL(qPrintable(QStringLiteral("row at line %1: got %2,%3 %4x%5")
                                 .arg(row.line)
                                 .arg(actual.x())
                                 .arg(actual.y())
                                 .arg(actual.width())
                                 .arg(actual.height())));
    }
    // Back to the designed size: back to the designed places.
    form.SetClientSize(300, 200);
    QCoreApplication::processEvents();
    QCOMPARE(QRect(form.Memo1->Left(), form.Memo1->Top(), form.Memo1->Width(),
                   form.Memo1->Height()),
             QRect(5, 120, 290, 70));
}

void ToolkitTest::CanvasFillsLeftTopInclusiveRightBottomExclusive() {
    TTestForm form(nullptr);
    form.Show();
    form.Canvas->Brush->Color = clBlack;
    form.Canvas->FillRect({20, 90, 23, 92});
    const TCanvas& canvas = *form.Canvas;
    const QRgb black = qRgb(0, 0, 0);
    const QRgb white = qRgb(255, 255, 255);
    QCOMPARE(canvas.Pixel(20, 90), black);
    QCOMPARE(canvas.Pixel(22, 91), black);
    QCOMPARE(canvas.Pixel(23, 91), white);
    QCOMPARE(canvas.Pixel(22, 92), white);
    QCOMPARE(canvas.Pixel(19, 90), white);
    QCOMPARE(canvas.Pixel(20, 89), white);
    // Past the edges is clipped, not a fault.
    form.Canvas->FillRect({-5, -5, 1000, 3});
    QCOMPARE(canvas.Pixel(0, 0), black);
    QCOMPARE(canvas.Pixel(299, 2), black);
    QCOMPARE(canvas.Pixel(299, 3), white);
    // What the window shows is the canvas.
    QCOMPARE(Pixel(form, 21, 91), black);
    QCOMPARE(Pixel(form, 24, 91), white);
}

// Each image pixel becomes an exact block, and the window shows each new
// drawing whole, also where it only partly covers the one before.
void ToolkitTest::CanvasStretchDrawsWholeBlocks() {
    TTestForm form(nullptr);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
    const char* const rows[] = {
        "#.#",
        ".##",
    };
    QImage image(3, 2, QImage::Format_Mono);
    image.setColorTable({qRgb(255, 255, 255), qRgb(0, 0, 0)});
    for (int y = 0; y < 2; ++y)
        for (int x = 0; x < 3; ++x)
            image.setPixel(x, y, rows[y][x] == '#' ? 1 : 0);
    const struct {
        int line;
        TRect rect;
        int block;  // pixels per image pixel
    } draws[] = {
        {__LINE__, {20, 90, 32, 98}, 4},
        {__LINE__, {21, 90, 27, 94}, 2},  // over the one before, shifted
        {__LINE__, {-3, 194, 6, 200}, 3},  // clipped at the left and bottom
    };
    for (const auto& draw : draws) {
        const QString context = QStringLiteral("draw at line %1").arg(draw.line);
        form.Canvas->Brush->Color = clWhite;
        form.Canvas->FillRect({0, 0, 300, 200});
        QCoreApplication::processEvents();
        form.Canvas->StretchDraw(draw.rect, image);
        // The repaint the drawing asked for.
        QCoreApplication::processEvents();
        // What the window system was given, not a fresh rendering of the form.
        const QImage shown = form.Widget()->screen()->grabWindow(form.Widget()->winId()).toImage();
        const QRect memo(form.Memo1->Left(), form.Memo1->Top(), form.Memo1->Width(), form.Memo1->Height());
        for (int y = 80; y < 200; ++y) {
            for (int x = 0; x < 60; ++x) {
                if (memo.contains(x, y))
                    continue;
                const int column = x - draw.rect.Left;
                const int row = y - draw.rect.Top;
                const bool inside = column >= 0 && row >= 0 && column < 3 * draw.block && row < 2 * draw.block;
                const bool dark = inside && rows[row / draw.block][column / draw.block] == '#';
                const bool black = qGray(shown.pixel(x, y)) < 128;
                QVERIFY2(black == dark, qPrintable(context + QStringLiteral(": pixel (%1, %2)").arg(x).arg(y)));
                QVERIFY2(shown.pixel(x, y) == form.Canvas->Pixel(x, y), qPrintable(context));
            }
        }
    }
}

void ToolkitTest::CanvasSurvivesResizeAndHideShow() {
    TTestForm form(nullptr);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
    form.Canvas->Brush->Color = clBlack;
    form.Canvas->FillRect({40, 95, 60, 110});
    form.SetClientSize(350, 250);
    QCoreApplication::processEvents();
    QCOMPARE(Pixel(form, 50, 100), qRgb(0, 0, 0));
    QCOMPARE(Pixel(form, 340, 240) & 0xffffff, qRgb(255, 255, 255) & 0xffffffu);
    form.Hide();
    QCoreApplication::processEvents();
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
    QCOMPARE(Pixel(form, 50, 100), qRgb(0, 0, 0));
    form.SetClientSize(300, 200);
    QCoreApplication::processEvents();
    QCOMPARE(Pixel(form, 59, 109), qRgb(0, 0, 0));
}

// Regression: the canvas was as large as the client area, so a window of
// 20000 x 20000 pixels took 1.6 GB for it though little was ever drawn.
void ToolkitTest::CanvasKeepsOnlyWhatIsDrawn() {
    TTestForm form(nullptr);
    form.Show();
    QVERIFY(QTest::qWaitForWindowExposed(form.Widget()));
    form.SetClientSize(4000, 3000);
    QCoreApplication::processEvents();
    QCOMPARE(QSize(form.ClientWidth(), form.ClientHeight()), QSize(4000, 3000));
    TCanvas& canvas = *form.Canvas;
    // The form's own colour over everything costs nothing.
    canvas.Brush->Color = clWhite;
    canvas.FillRect({0, 0, 4000, 3000});
    QVERIFY(canvas.Image().isNull());
    // Drawings take the rectangle that holds them, and no more.
    canvas.Brush->Color = clBlack;
    canvas.FillRect({3000, 2000, 3010, 2004});
    QCOMPARE(canvas.Image().size(), QSize(10, 4));
    QImage dots(2, 1, QImage::Format_RGB32);
    dots.setPixel(0, 0, qRgb(0, 0, 255));
    dots.setPixel(1, 0, qRgb(255, 255, 255));
    canvas.StretchDraw({2996, 2002, 3000, 2006}, dots);
    QCOMPARE(canvas.Extent(), QRect(2996, 2000, 14, 6));
    QCOMPARE(canvas.Image().size(), QSize(14, 6));
    // The window shows the drawings in place and the form's colour around
    // them; the canvas answers the same for every pixel.
    // x from 2993, y from 1999; '#' black, 'b' blue, '.' white.
    const char* const rows[] = {
        "..........",
        ".......###",
        ".......###",
        "...bb..###",
        "...bb..###",
        "...bb.....",
        "...bb.....",
    };
    const auto check = [&](const char* const* expected, int row_count, int line) {
        QCoreApplication::processEvents();
        const QImage shown = form.Widget()->grab(QRect(2993, 1999, 10, row_count)).toImage();
        for (int y = 0; y < row_count; ++y) {
            for (int x = 0; x < 10; ++x) {
                const char c = expected[y][x];
                const QRgb want = c == '#' ? qRgb(0, 0, 0) : c == 'b' ? qRgb(0, 0, 255) : qRgb(255, 255, 255);
                const QString context = QStringLiteral("line %1, pixel (%2, %3)").arg(line).arg(2993 + x).arg(1999 + y);
                QVERIFY2((shown.pixel(x, y) & 0xffffff) == (want & 0xffffff), qPrintable(context));
                QVERIFY2(canvas.Pixel(2993 + x, 1999 + y) == want, qPrintable(context));
            }
        }
    };
    check(rows, 7, __LINE__);
    if (QTest::currentTestFailed())
        return;
    // A smaller window drops what falls outside it; growing again brings
    // back the form's colour there, not the old drawing.
    form.SetClientSize(3001, 2003);
    QCoreApplication::processEvents();
    QCOMPARE(canvas.Extent(), QRect(2996, 2000, 5, 3));
    form.SetClientSize(4000, 3000);
    const char* const cropped[] = {
        "..........",
        ".......#..",
        ".......#..",
        "...bb..#..",
        "..........",
    };
    check(cropped, 5, __LINE__);
    if (QTest::currentTestFailed())
        return;
    // Only the form's colour left: the drawing goes, the image stays small.
    canvas.Brush->Color = clWhite;
    canvas.FillRect({0, 0, 4000, 3000});
    QCOMPARE(canvas.Pixel(3000, 2001), qRgb(255, 255, 255));
    QVERIFY(canvas.Image().width() <= 14 && canvas.Image().height() <= 6);
}

// Regression: Tab in a memo typed a tab character into it, so the tab order
// stopped at the first memo.
void ToolkitTest::TabMovesOnFromAMemo() {
    TTestForm form(nullptr);
    form.Show();
    QVERIFY(QTest::qWaitForWindowActive(form.Widget()));
    const struct {
        int line;
        TControl* from;
        Qt::KeyboardModifiers modifiers;
        TControl* to;
    } rows[] = {
        {__LINE__, form.Edit1, Qt::NoModifier, form.ComboBox1},
        {__LINE__, form.ComboBox1, Qt::NoModifier, form.Memo1},
        {__LINE__, form.Memo1, Qt::NoModifier, form.Button1},
        {__LINE__, form.Memo1, Qt::ShiftModifier, form.ComboBox1},
    };
    for (const auto& row : rows) {
        row.from->Widget()->setFocus(Qt::OtherFocusReason);
        QTest::keyClick(row.from->Widget(), Qt::Key_Tab, row.modifiers);
        QVERIFY2(QApplication::focusWidget() == row.to->Widget(), qPrintable(QStringLiteral("row at line %1").arg(row.line)));
    }
    QCOMPARE(form.Memo1->Text(), QStringLiteral("(first)\n(second)"));
    QCOMPARE(form.changes, 0);
}

// Regression: an exception from a handler went through Qt's event loop,
// which does not allow it, and ended the program; a handler's exception is
// shown and the form goes on.
void ToolkitTest::HandlerExceptionIsShownAndTheFormCarriesOn() {
    int argc = 1;
    char name[] = "toolkit_test";
    char* argv[] = {name, nullptr};
    TApplication application(argc, argv);
    QStringList shown;
    QList<TObject*> senders;
    application.OnException = [&](TObject* Sender, const Exception& E) {
        senders << Sender;
        shown << E.Message;
    };
    TTestForm form(nullptr);
    form.Show();
    auto* edit = static_cast<QLineEdit*>(form.Edit1->Widget());
    edit->end(false);
    const struct {
        int line;
        TTestForm::Throw kind;
        QString message;
    } rows[] = {
        {__LINE__, TTestForm::Throw::ToolkitException, QStringLiteral("no room")},
        {__LINE__, TTestForm::Throw::StdException, QStringLiteral("bad length")},
        {__LINE__, TTestForm::Throw::Other, QString()},
    };
    for (const auto& row : rows) {
        const QString context = QStringLiteral("row at line %1").arg(row.line);
        form.throw_next = row.kind;
        shown.clear();
        senders.clear();
        QTest::keyClicks(edit, QStringLiteral("x"));
        QVERIFY2(shown == QStringList{row.message}, qPrintable(context + QStringLiteral(": ") + shown.join(u'|')));
        QVERIFY2(senders == QList<TObject*>{form.Edit1}, qPrintable(context));
        // The next change reaches the handler as before.
        QTest::keyClicks(edit, QStringLiteral("y"));
        QVERIFY2(shown.size() == 1, qPrintable(context));
    }
    QCOMPARE(form.changes, 6);
    QCOMPARE(form.Edit1->Text(), QStringLiteral("startxyxyxy"));
}

void ToolkitTest::ShowExceptionUsesTheStandardBox() {
    int argc = 1;
    char name[] = "toolkit_test";
    char* argv[] = {name, nullptr};
    TApplication application(argc, argv);
    application.Initialize();
    QString text;
    bool critical = false;
    // The box is modal: read it and close it from inside its own loop.
    QTimer::singleShot(0, [&] {
        if (auto* box = qobject_cast<QMessageBox*>(QApplication::activeModalWidget())) {
            text = box->text();
            critical = box->icon() == QMessageBox::Critical;
            box->accept();
        }
    });
    application.ShowException(Exception(QStringLiteral("The form has no control Edit2 of that kind.")));
    QCOMPARE(text, QStringLiteral("The form has no control Edit2 of that kind."));
    QVERIFY(critical);
}

void ToolkitTest::MemoLinesAddOneLineEach() {
    TTestForm form(nullptr);
    form.Memo1->Clear();
    QCOMPARE(form.Memo1->Lines->Count(), 0);
    form.Memo1->Lines->Add(QStringLiteral("one"));
    form.Memo1->Lines->Add(QString());
    form.Memo1->Lines->Add(QStringLiteral("three"));
    QCOMPARE(form.Memo1->Lines->Count(), 3);
    QCOMPARE(form.Memo1->Text(), QStringLiteral("one\n\nthree"));
    form.Memo1->SetText(QStringLiteral("(C Data)"));
    QCOMPARE(form.Memo1->Text(), QStringLiteral("(C Data)"));
}

void ToolkitTest::MemoLinesInOneUpdate() {
    TTestForm form(nullptr);
    form.Memo1->Clear();
    form.Memo1->Lines->BeginUpdate();
    form.Memo1->Lines->Add(QStringLiteral("one"));
    form.Memo1->Lines->Add(QStringLiteral("two"));
    QCOMPARE(form.Memo1->Lines->Count(), 2);
    form.Memo1->Lines->EndUpdate();
    form.Memo1->Lines->Add(QStringLiteral("three"));
    QCOMPARE(form.Memo1->Text(), QStringLiteral("one\ntwo\nthree"));
    QCOMPARE(form.Memo1->Lines->Count(), 3);
    // Cleared inside an update: the new lines replace all the old ones.
    const struct {
        int line;
        QStringList added;
    } rows[] = {
        {__LINE__, {QStringLiteral("#define QR_WIDTH 21"), QStringLiteral("uchar qr[56]={0};")}},
        {__LINE__, {QString()}},
        {__LINE__, {}},
    };
    for (const auto& row : rows) {
        const QString context = QStringLiteral("row at line %1").arg(row.line);
        form.Memo1->SetText(QStringLiteral("(C Data)\ntyped by the user"));
        form.Memo1->Lines->BeginUpdate();
        form.Memo1->Clear();
        for (const QString& line : row.added)
            form.Memo1->Lines->Add(line);
        QVERIFY2(form.Memo1->Lines->Count() == row.added.size(), qPrintable(context));
        form.Memo1->Lines->EndUpdate();
        QVERIFY2(form.Memo1->Text() == row.added.join(QLatin1Char('\n')), qPrintable(context + QStringLiteral(": ") + form.Memo1->Text()));
    }
    // An empty line added alone is still a line.
    form.Memo1->Clear();
    form.Memo1->Lines->Add(QStringLiteral("one"));
    form.Memo1->Lines->BeginUpdate();
    form.Memo1->Lines->Add(QString());
    form.Memo1->Lines->EndUpdate();
    QCOMPARE(form.Memo1->Lines->Count(), 2);
}

void ToolkitTest::NarrowLabelElidesTheMiddleButKeepsItsCaption() {
    TTestForm form(nullptr);
    form.Show();
    const QString caption = QStringLiteral("start:") + QString(5000, QLatin1Char('x')) + QStringLiteral(":end");
    form.Label1->SetCaption(caption);
    QCOMPARE(form.Label1->Caption(), caption);
    const auto* label = static_cast<QLabel*>(form.Label1->Widget());
    const QString shown = label->text();
    // Label1 is 50 pixels wide: a few characters from each end.
    QVERIFY2(shown.size() < 40 && shown.startsWith(QStringLiteral("st")) &&
                 shown.endsWith(QStringLiteral("nd")) && shown.contains(QChar(0x2026)),
             qPrintable(shown));
    QVERIFY(label->fontMetrics().horizontalAdvance(shown) <= form.Label1->Width());
    // A caption that fits is shown as it is.
    form.Label1->SetCaption(QStringLiteral("ok"));
    QCOMPARE(label->text(), QStringLiteral("ok"));
}

void ToolkitTest::MissingControlThrows() {
    bool thrown = false;
    try {
        TBrokenForm form(nullptr);
    } catch (const Exception& exception) {
        thrown = exception.Message.contains(QStringLiteral("Edit2"));
    }
    QVERIFY(thrown);
}

void ToolkitTest::ShellOpenGoesThroughTheSeam() {
    QStringList opened;
    TShellOpener previous = SetShellOpener([&](const QString& address) { opened << address; });
    ShellOpen(QStringLiteral("https://gridlet.example.org"));
    SetShellOpener(previous);
    QCOMPARE(opened, QStringList{QStringLiteral("https://gridlet.example.org")});
}

// Listens on the abstract socket of X display `number`, as a local X server
// does, for as long as it lives.
class FakeXServer {
public:
    explicit FakeXServer(int number) {
        const std::string path = "/tmp/.X11-unix/X" + std::to_string(number);
        sockaddr_un address{};
        address.sun_family = AF_UNIX;
        std::memcpy(address.sun_path + 1, path.data(), path.size());
        fd_ = ::socket(AF_UNIX, SOCK_STREAM, 0);
        const auto length = socklen_t(offsetof(sockaddr_un, sun_path) + 1 + path.size());
        listening_ = fd_ >= 0 && ::bind(fd_, reinterpret_cast<const sockaddr*>(&address), length) == 0 &&
                     ::listen(fd_, 4) == 0;
    }
    ~FakeXServer() {
        if (fd_ >= 0)
            ::close(fd_);
    }
    bool Listening() const { return listening_; }

private:
    int fd_ = -1;
    bool listening_ = false;
};

void ToolkitTest::DisplayIsDetectedFromTheEnvironment() {
    const char* names[] = {"DISPLAY", "WAYLAND_DISPLAY", "QT_QPA_PLATFORM"};
    QByteArray saved[3];
    for (int i = 0; i < 3; ++i)
        saved[i] = qgetenv(names[i]);
    for (const char* name : names)
        qunsetenv(name);
    const bool without = HasDisplay();
    auto server = std::make_unique<FakeXServer>(4712);
    const bool listening = server->Listening();
    qputenv("DISPLAY", ":4712");
    const bool with_x = HasDisplay();
    qputenv("DISPLAY", ":4712.0");
    const bool with_x_screen = HasDisplay();
    server.reset();
    // Regression: a DISPLAY that nothing answers let Qt abort the process.
    const bool with_x_gone = HasDisplay();
    qunsetenv("DISPLAY");
    qputenv("WAYLAND_DISPLAY", "");
    const bool with_empty = HasDisplay();
    qputenv("QT_QPA_PLATFORM", "offscreen");
    const bool with_platform = HasDisplay();
    for (int i = 0; i < 3; ++i) {
        if (saved[i].isNull())
            qunsetenv(names[i]);
        else
            qputenv(names[i], saved[i]);
    }
    QVERIFY(listening);
    QVERIFY(!without);
    QVERIFY(with_x);
    QVERIFY(with_x_screen);
    QVERIFY(!with_x_gone);
    QVERIFY(!with_empty);
    QVERIFY(with_platform);
}

QTEST_MAIN(ToolkitTest)
#include "test_toolkit.moc"
