// The main window driven as the user drives it: typed text and chosen level
// in; labels, listing and a preview that zbar and zxing-cpp read back out.
#include "Form_main.h"
#include "c_listing.h"
#include "decode.h"
#include "gray_image_qt.h"
#include "maker.h"
#include "shell.h"
#include "text_input.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QClipboard>
#include <QComboBox>
#include <QImage>
#include <QLineEdit>
#include <QProcess>
#include <QTest>
#include <QUrl>

#include <algorithm>
#include <array>
#include <memory>
#include <random>

using namespace gridlet::app;
using gridlet::test::GrayImage;

namespace {

constexpr int kPreviewLeft = 10;
constexpr int kPreviewTop = 80;

std::unique_ptr<TForm1> OpenForm() {
    auto form = std::make_unique<TForm1>(nullptr);
    form->Show();
    if (!QTest::qWaitForWindowExposed(form->Widget()))
        qWarning("the form was not exposed");
    return form;
}

QLineEdit* EditWidget(TForm1& form) { return static_cast<QLineEdit*>(form.Edit1->Widget()); }

// Leaves `text` in Edit1 with one keystroke of the user's: what comes before
// the last character stands there already, the last one is typed.
void TypeText(TForm1& form, const QString& text) {
    QLineEdit* edit = EditWidget(form);
    if (text.isEmpty()) {
        form.Edit1->SetText(QStringLiteral("x"));
        edit->end(false);
        QTest::keyClick(edit, Qt::Key_Backspace);
        return;
    }
    form.Edit1->SetText(text.chopped(1));
    edit->end(false);
    const QString last = text.right(1);
    if (last.front().unicode() < 128)
        QTest::keyClicks(edit, last);
    else  // a key of a non-Latin keyboard: no key code, only its text
        QTest::sendKeyEvent(QTest::Click, edit, Qt::Key_unknown, last, Qt::NoModifier);
}

QString WithLineBreaks(QString text) { return text.replace(QLatin1Char('|'), QLatin1Char('\n')); }

// The whole client area as the window system shows it: labels, edit and
// all, so the decoders see the preview with what surrounds it.
// `area`, when given, limits the grab to that part of the client area.
GrayImage GrabWindow(TForm1& form, const QRect& area = QRect(QPoint(0, 0), QSize(-1, -1))) {
    return gridlet::test::gray_image(form.Widget()->grab(area).toImage());
}

// The symbol the form should show for `text` at `level`, made independently.
struct Expected {
    gridlet::EncoderInput input;
    int width = -1;
    std::array<unsigned char, QR_BITMAP_BYTES> bitmap{};
};

Expected Encode(const QString& typed, int level) {
    Expected expected;
    const QByteArray utf8 = WithLineBreaks(typed).toUtf8();
    const gridlet::TextConversion conversion =
        gridlet::prepare_text(std::string_view(utf8.constData(), size_t(utf8.size())), level);
    if (!conversion.ok)
        return expected;
    expected.input = conversion.input;
    expected.width = gridlet::encode_input(expected.input, level, 0, expected.bitmap.data());
    return expected;
}

// Pixels per module by the preview's rule: six while the symbol fits with a
// margin of 10 px above Memo1 and inside the window, else the most that fits.
int ExpectedModuleSize(TForm1& form, int width) {
    const int room = std::min(form.Memo1->Top() - kPreviewTop - 10, form.ClientWidth() - kPreviewLeft - 10);
    return std::clamp(room / width, 1, 6);
}

QString Context(int line, const QString& text) {
    return QStringLiteral("row at line %1, text of %2 characters: '%3'")
        .arg(line)
        .arg(text.size())
        .arg(text.size() > 80 ? text.left(77) + QStringLiteral("...") : text);
}

// The drawn preview holds exactly the symbol: every module at its place,
// nothing else dark from y 80 down, and the whole square above Memo1 and
// inside the window.
QString CheckPreview(TForm1& form, const Expected& expected) {
    const TCanvas& canvas = *form.Canvas;
    const int m = ExpectedModuleSize(form, expected.width);
    const int side = m * expected.width;
    if (kPreviewTop + side > form.Memo1->Top() || kPreviewLeft + side > form.ClientWidth())
        return QStringLiteral("symbol of %1 px does not fit above Memo1").arg(side);
    for (int y = kPreviewTop; y < form.ClientHeight(); ++y) {
        for (int x = 0; x < form.ClientWidth(); ++x) {
            const bool inside = x >= kPreviewLeft && x < kPreviewLeft + side && y < kPreviewTop + side;
            const bool dark = inside && gridlet::test::bitmap_module(expected.bitmap.data(), expected.width,
                                                                     (x - kPreviewLeft) / m, (y - kPreviewTop) / m);
            const bool black = qGray(canvas.Pixel(x, y)) < 128;
            if (black != dark)
                return QStringLiteral("pixel (%1, %2) is %3 at %4 px a module")
                    .arg(x)
                    .arg(y)
                    .arg(black ? "dark" : "light")
                    .arg(m);
        }
    }
    return QString();
}

bool PreviewAreaIsWhite(TForm1& form) {
    for (int y = kPreviewTop; y < form.ClientHeight(); ++y)
        for (int x = 0; x < form.ClientWidth(); ++x)
            if (form.Canvas->Pixel(x, y) != qRgb(255, 255, 255))
                return false;
    return true;
}

// Both decoders read the grabbed window back as the bytes encoded and the
// text typed (with its "|" as line feeds).
enum class Decoders { Both, ZxingOnly };

QString CheckDecodes(TForm1& form, const Expected& expected, const QString& typed,
                     Decoders which = Decoders::Both, const QRect& area = QRect(QPoint(0, 0), QSize(-1, -1))) {
    const GrayImage image = GrabWindow(form, area);
    const std::string text = WithLineBreaks(typed).toStdString();
    for (const auto& decoder : gridlet::test::decoders) {
        if (which == Decoders::ZxingOnly && decoder.decode == gridlet::test::decode_zbar)
            continue;
        const auto decoded = decoder.decode(image);
        if (!decoded)
            return QStringLiteral("%1 found no symbol").arg(decoder.name);
        if (decoded->bytes != expected.input.bytes)
            return QStringLiteral("%1 read other bytes: '%2'")
                .arg(decoder.name, QString::fromStdString(decoded->bytes).left(60));
        if (decoded->text_utf8 != text)
            return QStringLiteral("%1 read other text: '%2'")
                .arg(decoder.name, QString::fromStdString(decoded->text_utf8).left(60));
    }
    return QString();
}

// The packed bitmap's bytes for a symbol of `width` modules: width x width
// bits rounded up.
int SizeFor(int width) { return width * width / 8 + (width * width % 8 ? 1 : 0); }

QStringList MemoLines(const TMemo& memo) { return memo.Text().split(QLatin1Char('\n')); }

// What gridlet-cli prints for the text; without the tool, the listing module.
QStringList CliListing(const QString& typed, int level, const Expected& expected) {
#ifdef GRIDLET_CLI_PATH
    (void)expected;
    QProcess cli;
    const QString letter = QString(QLatin1Char("LMQH"[level]));
    cli.start(QStringLiteral(GRIDLET_CLI_PATH),
              {QStringLiteral("-t"), QStringLiteral("c"), QStringLiteral("-l"), letter,
               QStringLiteral("--"), WithLineBreaks(typed)});
    if (!cli.waitForFinished(20000) || cli.exitCode() != 0)
        return {QStringLiteral("gridlet-cli failed: ") + QString::fromUtf8(cli.readAllStandardError())};
    QString out = QString::fromUtf8(cli.readAllStandardOutput());
    if (out.endsWith(QLatin1Char('\n')))
        out.chop(1);
    return out.split(QLatin1Char('\n'));
#else
    (void)typed;
    (void)level;
    QStringList lines;
    for (const std::string& line :
         gridlet::c_listing_lines(expected.width, SizeFor(expected.width), expected.bitmap.data()))
        lines << QString::fromStdString(line);
    return lines;
#endif
}

QString Label2For(int width, int level) {
    return QStringLiteral("QR Code width:%1 Pixel, size:%2 Byte, ECL:%3").arg(width).arg(SizeFor(width)).arg(level);
}

QString Repeat(const char* unit, int count) {
    QString text;
    while (text.size() < count)
        text += QLatin1String(unit);
    return text.left(count);
}

// Printable ASCII with a fixed seed, so a failure can be repeated.
QString RandomAscii(int count, unsigned seed) {
    std::mt19937 random(seed);
    std::uniform_int_distribution<int> printable(32, 126);
    QString text;
    for (int i = 0; i < count; ++i)
        text += QChar(printable(random));
    return text;
}

QRect Bounds(const TControl& control) {
    return QRect(control.Left(), control.Top(), control.Width(), control.Height());
}

}  // namespace

class FormMainTest : public QObject {
    Q_OBJECT

private slots:
    void StartsWithNothingEncoded();
    void TypingAAtMedium();
    void TypedTextsReadBackFromThePreview();
    void EveryVersionReadsBackInTheDesignedWindow();
    void NothingEncodableShowsTheHelp();
    void ChangingTheLevelReEncodes();
    void PreviewSurvivesResizeAndHideShow();
    void AnchorsKeepTheirDistances();
    void TabGoesThroughTheControlsInOrder();
    void DropDownShowsEveryLevelWhole();
    void LinkButtonOpensTheMakersAddress();
    void LongTextIsReportedAndEncodedWhole();
    void HugePasteIsCutAtTheEditLimit();
    void HugeWindowKeepsTheCanvasToThePreview();
};

void FormMainTest::StartsWithNothingEncoded() {
    auto form = OpenForm();
    QCOMPARE(form->Caption(), QStringLiteral("Gridlet -  Enter Text: (NL: | )"));
    QCOMPARE(form->ClientWidth(), 588);
    QCOMPARE(form->ClientHeight(), 517);
    QCOMPARE(form->Label1->Caption(), QStringLiteral("."));
    QCOMPARE(form->Label2->Caption(), QStringLiteral("."));
    QCOMPARE(form->Label3->Caption(), QStringLiteral("Visit us at: "));
    QCOMPARE(form->Button1->Caption(), QStringLiteral("gridlet.example.org"));
    QCOMPARE(form->Edit1->Text(), QString());
    QCOMPARE(form->ComboBox1->ItemIndex(), 1);
    QCOMPARE(form->ComboBox1->Text(), QStringLiteral("Medium"));
    auto* combo = static_cast<QComboBox*>(form->ComboBox1->Widget());
    QCOMPARE(combo->count(), 4);
    QCOMPARE(combo->itemText(0), QStringLiteral("Low"));
    QCOMPARE(combo->itemText(3), QStringLiteral("High"));
    QVERIFY(!combo->isEditable());
    QCOMPARE(combo->placeholderText(), QStringLiteral("Error Correction Level"));
    QCOMPARE(form->Memo1->Text(), QStringLiteral("(C Data)"));
    QVERIFY(form->Memo2->Visible());
    QVERIFY(PreviewAreaIsWhite(*form));
    const QFont form_font = form->Widget()->font();
    QCOMPARE(form_font.family(), QStringLiteral("Tahoma"));
    QCOMPARE(form_font.pixelSize(), 11);
    QVERIFY(!form_font.bold());
    QCOMPARE(form->Edit1->Widget()->font(), form_font);
    QFont button_font = form->Button1->Widget()->font();
    QCOMPARE(button_font.family(), QStringLiteral("Tahoma"));
    QCOMPARE(button_font.pixelSize(), 11);
    QVERIFY(button_font.bold());
    QCOMPARE(form->Button1->Widget()->palette().color(QPalette::ButtonText), QColor(255, 0, 255));

    const QStringList help = MemoLines(*form->Memo2);
    QCOMPARE(help.size(), 21);
    const struct {
        int number;  // 1-based, as the help text is read
        const char* text;
    } fixed_lines[] = {
        {1, "Gridlet V1.0  (03.03.2018)"},
        {2, "----------------------------------"},
        {3, "A simple tool to generate QR-Codes. QR-Codes contain a selectable redundandcy, which "
            "influences the size."},
        {4, "For most real life applications \"Medium\" is sufficient.The tool generates C Data, that "
            "can directly be used as bitmaps "},
        {5, "in C style."},
        {6, "(Hint: you can use '|' as newline char)"},
        {7, ""},
        {8, "Feel free to use this tool as you like. No warranty! "},
        {10, ""},
        {11, "I use this tool to:"},
        {14, ". Geo coordinates: GEO:40.1234,-70.332211,300  (last value: altitude (opt.))"},
        {16, "- Youtube: YOUTUBE://videoID"},
        {17, "etc..."},
        {18, ""},
        {20, ""},
        {21, "Data format is byteweise, Bit7..0, ..."},
    };
    for (const auto& line : fixed_lines)
        QCOMPARE(help[line.number - 1], QString::fromUtf8(line.text));
    QCOMPARE(help[1].size(), 34);
    QVERIFY(help[8].contains(QLatin1String(MakerAddress)));
    QVERIFY(help[11].startsWith(QStringLiteral("- ")) && help[11].contains(QStringLiteral("://gridlet.example.org/")) &&
            help[11].endsWith(QStringLiteral("(also with parameters!)")));
    QVERIFY(help[12].startsWith(QStringLiteral("- ")) && help[12].contains(QStringLiteral("WIFI:S:")) &&
            help[12].contains(QStringLiteral(";T:WEP;P:")) && help[12].contains(QStringLiteral(";;")));
    QVERIFY(help[14].startsWith(QStringLiteral("- ")) && help[14].contains(QStringLiteral("MAILTO:")) &&
            help[14].contains(QStringLiteral("@gridlet.example.org")));
    QVERIFY(help[18].startsWith(QLatin1Char('(')) && help[18].endsWith(QLatin1Char(')')) &&
            help[18].contains(QLatin1String(MakerAddress)));

    const struct {
        int line;
        const TControl* control;
        QRect bounds;
    } places[] = {
        {__LINE__, form->Label1, QRect(8, 32, 321, 13)},  {__LINE__, form->Label2, QRect(8, 51, 572, 13)},
        {__LINE__, form->Edit1, QRect(71, 8, 509, 21)},   {__LINE__, form->ComboBox1, QRect(8, 8, 57, 21)},
        {__LINE__, form->Memo1, QRect(5, 384, 572, 129)}, {__LINE__, form->Memo2, QRect(8, 72, 569, 306)},
        {__LINE__, form->Button1, QRect(424, 33, 156, 20)},
    };
    for (const auto& place : places)
        QVERIFY2(Bounds(*place.control) == place.bounds, qPrintable(QStringLiteral("line %1").arg(place.line)));
    QCOMPARE(QPoint(form->Label3->Left(), form->Label3->Top()), QPoint(366, 35));

    // The constraints: never smaller than 400 x 400.
    form->SetClientSize(300, 250);
    QCoreApplication::processEvents();
    QCOMPARE(QSize(form->ClientWidth(), form->ClientHeight()), QSize(400, 400));
}

void FormMainTest::TypingAAtMedium() {
    auto form = OpenForm();
    TypeText(*form, QStringLiteral("A"));
    QCOMPARE(form->Label1->Caption(), QStringLiteral("QR Text: 'A', 1 Bytes"));
    QCOMPARE(form->Label2->Caption(), QStringLiteral("QR Code width:21 Pixel, size:56 Byte, ECL:1"));
    QVERIFY(!form->Memo2->Visible());
    const Expected expected = Encode(QStringLiteral("A"), QR_LEVEL_M);
    QCOMPARE(MemoLines(*form->Memo1), CliListing(QStringLiteral("A"), QR_LEVEL_M, expected));
    QCOMPARE(MemoLines(*form->Memo1).first(), QStringLiteral("#define QR_WIDTH 21"));
    const QString preview = CheckPreview(*form, expected);
    QVERIFY2(preview.isEmpty(), qPrintable(preview));
    // The finder pattern at six pixels a module: 10..51 across, 80..121 down.
    const TCanvas& canvas = *form->Canvas;
    QCOMPARE(canvas.Pixel(10, 80), qRgb(0, 0, 0));
    QCOMPARE(canvas.Pixel(51, 121), qRgb(0, 0, 0));
    QCOMPARE(canvas.Pixel(52, 80), qRgb(255, 255, 255));
    QCOMPARE(canvas.Pixel(10, 122), qRgb(255, 255, 255));
    QCOMPARE(canvas.Pixel(9, 80), qRgb(255, 255, 255));
    const QString decoded = CheckDecodes(*form, expected, QStringLiteral("A"));
    QVERIFY2(decoded.isEmpty(), qPrintable(decoded));
}

void FormMainTest::TypedTextsReadBackFromThePreview() {
    const QString largest_bytes_at_l = Repeat("gridlet", 2953);  // version 40-L holds 2953 bytes
    const QString largest_digits_at_l = Repeat("0123456789", 7089);
    const struct {
        int line;
        int level;
        QString typed;
        int bytes;  // what Label1 reports
        // Version 40 gets one pixel a module in the window as designed;
        // zbar reads some of those, zxing-cpp all. Both must read it once
        // the window is made this large.
        QSize both_read_at = QSize();
    } rows[] = {
        {__LINE__, QR_LEVEL_M, QStringLiteral("a|b"), 3},
        {__LINE__, QR_LEVEL_M, QStringLiteral("|"), 1},
        {__LINE__, QR_LEVEL_M, QStringLiteral("https://gridlet.example.org/products?id=42&lang=en"), 50},
        {__LINE__, QR_LEVEL_Q, QStringLiteral("WIFI:S:MyNetwork;T:WEP;P:MyPassword;;"), 37},
        {__LINE__, QR_LEVEL_M, QStringLiteral("Grüße aus Köln, naïve café"), 31},  // UTF-8
        {__LINE__, QR_LEVEL_H, QStringLiteral("Ελληνικά και русский текст"), 49},
        {__LINE__, QR_LEVEL_Q, QStringLiteral("日本語のテキスト"), 16},  // Shift JIS: 2 bytes each
        {__LINE__, QR_LEVEL_M, QStringLiteral("Preis: 5 € – ✓ 🙂 ok"), 28},
        {__LINE__, QR_LEVEL_M, RandomAscii(1000, 20261222), 1000},
        {__LINE__, QR_LEVEL_L, largest_bytes_at_l, 2953, QSize(800, 760)},
        {__LINE__, QR_LEVEL_L, largest_digits_at_l, 7089, QSize(800, 760)},
    };
    for (const auto& row : rows) {
        const QString context = Context(row.line, row.typed);
        auto form = OpenForm();
        form->ComboBox1->SetItemIndex(row.level);
        TypeText(*form, row.typed);
        const Expected expected = Encode(row.typed, row.level);
        QVERIFY2(expected.width > 0, qPrintable(context));
        QVERIFY2(form->Label1->Caption() ==
                     QStringLiteral("QR Text: '%1', %2 Bytes").arg(row.typed, QString::number(row.bytes)),
                 qPrintable(context));
        QVERIFY2(form->Label2->Caption() == Label2For(expected.width, row.level), qPrintable(context));
        QVERIFY2(!form->Memo2->Visible(), qPrintable(context));
        const QString preview = CheckPreview(*form, expected);
        QVERIFY2(preview.isEmpty(), qPrintable(context + QStringLiteral(": ") + preview));
        const bool one_pixel = ExpectedModuleSize(*form, expected.width) == 1;
        const QString decoded =
            CheckDecodes(*form, expected, row.typed, one_pixel ? Decoders::ZxingOnly : Decoders::Both);
        QVERIFY2(decoded.isEmpty(), qPrintable(context + QStringLiteral(": ") + decoded));
        QVERIFY2(MemoLines(*form->Memo1) == CliListing(row.typed, row.level, expected), qPrintable(context));
        QVERIFY2(one_pixel == row.both_read_at.isValid(), qPrintable(context));
        if (row.both_read_at.isValid()) {
            form->SetClientSize(row.both_read_at.width(), row.both_read_at.height());
            QCoreApplication::processEvents();
            QVERIFY2(ExpectedModuleSize(*form, expected.width) == 3, qPrintable(context));
            const QString larger = CheckPreview(*form, expected);
            QVERIFY2(larger.isEmpty(), qPrintable(context + QStringLiteral(": ") + larger));
            const QString both = CheckDecodes(*form, expected, row.typed);
            QVERIFY2(both.isEmpty(), qPrintable(context + QStringLiteral(": ") + both));
        }
    }
}

// Versions 1 to 8 get six pixels a module at (10, 80), where the white
// margin is 10 px at the left and the labels sit 16 px above; larger ones
// get fewer pixels, down to one. zxing-cpp must read every one of them off
// the window; zbar every one that has at least two pixels a module.
void FormMainTest::EveryVersionReadsBackInTheDesignedWindow() {
    auto form = OpenForm();
    const auto text_of = [](int length) {
        QString text;
        for (int i = 0; i < length; ++i)
            text += QChar('a' + (i * 7) % 26);
        return text;
    };
    int shortest = 1;
    for (int version = 1; version <= 40; ++version) {
        const int width = 4 * version + 17;
        // The shortest text of this version at level M.
        int low = shortest;
        int high = 2331;
        while (low < high) {
            const int middle = (low + high) / 2;
            if (Encode(text_of(middle), QR_LEVEL_M).width >= width)
                high = middle;
            else
                low = middle + 1;
        }
        shortest = low;
        const QString typed = text_of(shortest);
        const QString context = QStringLiteral("version %1: %2").arg(version).arg(Context(__LINE__, typed));
        const Expected expected = Encode(typed, QR_LEVEL_M);
        QVERIFY2(expected.width == width, qPrintable(context));
        TypeText(*form, typed);
        const int module_size = ExpectedModuleSize(*form, width);
        QVERIFY2((version <= 8) == (module_size == 6), qPrintable(context));
        const QString preview = CheckPreview(*form, expected);
        QVERIFY2(preview.isEmpty(), qPrintable(context + QStringLiteral(": ") + preview));
        const QString decoded =
            CheckDecodes(*form, expected, typed, module_size >= 2 ? Decoders::Both : Decoders::ZxingOnly);
        QVERIFY2(decoded.isEmpty(), qPrintable(context + QStringLiteral(": ") + decoded));
    }
}

void FormMainTest::NothingEncodableShowsTheHelp() {
    const struct {
        int line;
        int level;
        QString typed;
    } rows[] = {
        {__LINE__, QR_LEVEL_M, QString()},
        {__LINE__, QR_LEVEL_L, Repeat("gridlet", 2954)},  // one byte past 40-L
        {__LINE__, QR_LEVEL_L, Repeat("0123456789", 7090)},
        {__LINE__, QR_LEVEL_H, Repeat("gridlet", 1274)},  // one byte past 40-H
    };
    for (const auto& row : rows) {
        const QString context = Context(row.line, row.typed);
        auto form = OpenForm();
        form->ComboBox1->SetItemIndex(row.level);
        // A symbol first, so the failure has something to clear away.
        TypeText(*form, QStringLiteral("A"));
        QVERIFY2(!form->Memo2->Visible() && !PreviewAreaIsWhite(*form), qPrintable(context));
        TypeText(*form, row.typed);
        QVERIFY2(form->Memo2->Visible(), qPrintable(context));
        QVERIFY2(form->Memo1->Text() == QStringLiteral("(C Data)"), qPrintable(context));
        QVERIFY2(form->Label2->Caption() == QStringLiteral("QR Code width:-1 Pixel, size:1 Byte, ECL:%1").arg(row.level),
                 qPrintable(context));
        QVERIFY2(form->Label1->Caption() ==
                     QStringLiteral("QR Text: '%1', %2 Bytes").arg(row.typed).arg(row.typed.size()),
                 qPrintable(context));
        QVERIFY2(PreviewAreaIsWhite(*form), qPrintable(context));
        QVERIFY2(!gridlet::test::decode_zxing(GrabWindow(*form)), qPrintable(context));
    }
}

void FormMainTest::ChangingTheLevelReEncodes() {
    auto form = OpenForm();
    const QString typed = QStringLiteral("HELLO WORLD 2026");
    TypeText(*form, typed);
    QCOMPARE(form->Label2->Caption(), Label2For(Encode(typed, QR_LEVEL_M).width, QR_LEVEL_M));
    auto* combo = static_cast<QComboBox*>(form->ComboBox1->Widget());
    for (const int level : {QR_LEVEL_L, QR_LEVEL_M, QR_LEVEL_Q, QR_LEVEL_H}) {
        // One keystroke on the list from where it stands.
        const int from = level == QR_LEVEL_L ? QR_LEVEL_M : level - 1;
        form->ComboBox1->SetItemIndex(from);
        QTest::keyClick(combo, level == QR_LEVEL_L ? Qt::Key_Up : Qt::Key_Down);
        QCOMPARE(form->ComboBox1->ItemIndex(), level);
        const Expected expected = Encode(typed, level);
        QCOMPARE(form->Label1->Caption(), QStringLiteral("QR Text: 'HELLO WORLD 2026', 16 Bytes"));
        QCOMPARE(form->Label2->Caption(), Label2For(expected.width, level));
        QCOMPARE(MemoLines(*form->Memo1), CliListing(typed, level, expected));
        const QString preview = CheckPreview(*form, expected);
        QVERIFY2(preview.isEmpty(), qPrintable(preview));
        const QString decoded = CheckDecodes(*form, expected, typed);
        QVERIFY2(decoded.isEmpty(), qPrintable(decoded));
    }
}

// Regression: the preview was drawn outside any paint event, so covering,
// minimising or resizing the window wiped it until the next keystroke.
void FormMainTest::PreviewSurvivesResizeAndHideShow() {
    auto form = OpenForm();
    const QString typed = Repeat("survives ", 140);  // version 8 at M: 49 modules, 6 px fit
    TypeText(*form, typed);
    const Expected expected = Encode(typed, QR_LEVEL_M);
    QCOMPARE(expected.width, 49);
    QCOMPARE(ExpectedModuleSize(*form, expected.width), 6);
    const struct {
        int line;
        QSize client;  // {} : hide and show again
        int module_size;
    } steps[] = {
        {__LINE__, QSize(700, 600), 6},
        {__LINE__, QSize(), 6},
        {__LINE__, QSize(400, 400), 3},  // Memo1 moves up to 267: 3 px a module still fit
        {__LINE__, QSize(), 3},
        {__LINE__, QSize(588, 517), 6},
    };
    for (const auto& step : steps) {
        const QString context = QStringLiteral("step at line %1").arg(step.line);
        if (step.client.isValid()) {
            form->SetClientSize(step.client.width(), step.client.height());
        } else {
            form->Hide();
            QCoreApplication::processEvents();
            form->Show();
            QVERIFY(QTest::qWaitForWindowExposed(form->Widget()));
        }
        QCoreApplication::processEvents();
        QVERIFY2(ExpectedModuleSize(*form, expected.width) == step.module_size, qPrintable(context));
        const QString preview = CheckPreview(*form, expected);
        QVERIFY2(preview.isEmpty(), qPrintable(context + QStringLiteral(": ") + preview));
        const QString decoded = CheckDecodes(*form, expected, typed);
        QVERIFY2(decoded.isEmpty(), qPrintable(context + QStringLiteral(": ") + decoded));
    }
}

void FormMainTest::AnchorsKeepTheirDistances() {
    auto form = OpenForm();
    form->SetClientSize(588 + 112, 517 + 83);
    QCoreApplication::processEvents();
    const struct {
        int line;
        const TControl* control;
        QRect bounds;
    } places[] = {
        {__LINE__, form->Label1, QRect(8, 32, 321, 13)},                // left, top
        {__LINE__, form->Label2, QRect(8, 51, 572, 13)},                // left, top
        {__LINE__, form->Edit1, QRect(71, 8, 509 + 112, 21)},           // left, top, right
        {__LINE__, form->ComboBox1, QRect(8, 8, 57, 21)},               // left, top
        {__LINE__, form->Memo1, QRect(5, 384 + 83, 572 + 112, 129)},    // left, right, bottom
        {__LINE__, form->Memo2, QRect(8, 72, 569, 306 + 83)},           // left, top, bottom
        {__LINE__, form->Button1, QRect(424 + 112, 33, 156, 20)},       // top, right
    };
    for (const auto& place : places)
        QVERIFY2(Bounds(*place.control) == place.bounds, qPrintable(QStringLiteral("line %1").arg(place.line)));
    QCOMPARE(QPoint(form->Label3->Left(), form->Label3->Top()), QPoint(366 + 112, 35));
}

void FormMainTest::TabGoesThroughTheControlsInOrder() {
    auto form = OpenForm();
    QVERIFY(QTest::qWaitForWindowActive(form->Widget()));
    form->Edit1->Widget()->setFocus(Qt::OtherFocusReason);
    const TControl* order[] = {form->Edit1, form->ComboBox1, form->Memo1, form->Memo2, form->Button1, form->Edit1};
    for (size_t i = 1; i < std::size(order); ++i) {
        QTest::keyClick(QApplication::focusWidget(), Qt::Key_Tab);
        QVERIFY2(QApplication::focusWidget() == order[i]->Widget(), qPrintable(QStringLiteral("Tab number %1").arg(i)));
    }
    // Tab typed nothing on the way and encoded nothing.
    QCOMPARE(form->Memo1->Text(), QStringLiteral("(C Data)"));
    QCOMPARE(MemoLines(*form->Memo2).size(), 21);
    QCOMPARE(form->Label2->Caption(), QStringLiteral("."));
}

// Regression: the list opened as narrow as the 57-pixel control and cut
// "Medium" and "Quartile" to "M...m" and "Qu...le".
void FormMainTest::DropDownShowsEveryLevelWhole() {
    auto form = OpenForm();
    auto* combo = static_cast<QComboBox*>(form->ComboBox1->Widget());
    combo->showPopup();
    QAbstractItemView* view = combo->view();
    QVERIFY(QTest::qWaitForWindowExposed(view->window()));
    for (int row = 0; row < combo->count(); ++row) {
        const QModelIndex index = view->model()->index(row, 0);
        const int needed = view->sizeHintForIndex(index).width();
        QVERIFY2(needed <= view->viewport()->width(),
                 qPrintable(QStringLiteral("%1 needs %2 px, the list has %3")
                                .arg(combo->itemText(row)).arg(needed).arg(view->viewport()->width())));
    }
    combo->hidePopup();
    QCOMPARE(form->ComboBox1->ItemIndex(), 1);
    QCOMPARE(form->Label2->Caption(), QStringLiteral("."));
}

void FormMainTest::LinkButtonOpensTheMakersAddress() {
    auto form = OpenForm();
    QStringList opened;
    const TShellOpener previous = SetShellOpener([&](const QString& address) { opened << address; });
    QTest::mouseClick(form->Button1->Widget(), Qt::LeftButton);
    SetShellOpener(previous);
    QCOMPARE(opened, QStringList{QStringLiteral("https://gridlet.example.org")});
    QCOMPARE(QUrl(opened.first()).host(), form->Button1->Caption());
    QCOMPARE(form->Label2->Caption(), QStringLiteral("."));  // the link encodes nothing
}

// Regression: a 256-character line buffer overflowed once Label1's text
// passed 255 characters (233 typed) and cut every longer text short.
void FormMainTest::LongTextIsReportedAndEncodedWhole() {
    auto form = OpenForm();
    const QString typed = RandomAscii(234, 233);
    TypeText(*form, typed);
    const QString label = form->Label1->Caption();
    QCOMPARE(label.size(), 19 + 234 + 3);
    QCOMPARE(label, QStringLiteral("QR Text: '%1', 234 Bytes").arg(typed));
    const QString decoded = CheckDecodes(*form, Encode(typed, QR_LEVEL_M), typed);
    QVERIFY2(decoded.isEmpty(), qPrintable(decoded));
}

// Regression: the edit box took any length, so a 10 MB paste stood in it
// whole; every keystroke then took seconds and the blinking cursor kept a
// core busy.
void FormMainTest::HugePasteIsCutAtTheEditLimit() {
    const struct {
        int line;
        int level;
        QString pasted;
        bool cut;
    } rows[] = {
        {__LINE__, QR_LEVEL_M, QString(10 * 1024 * 1024, QLatin1Char('g')), true},
        {__LINE__, QR_LEVEL_M, Repeat("Grüße|", 3 * 1024 * 1024), true},
        // The most characters any symbol holds still fit whole.
        {__LINE__, QR_LEVEL_L, Repeat("0123456789", QR_MAX_INPUT_BYTES), false},
    };
    for (const auto& row : rows) {
        const QString context = Context(row.line, row.pasted);
        auto form = OpenForm();
        form->ComboBox1->SetItemIndex(row.level);
        QLineEdit* edit = EditWidget(*form);
        QApplication::clipboard()->setText(row.pasted);
        QTest::keySequence(edit, QKeySequence::Paste);
        const QString held = form->Edit1->Text();
        QVERIFY2(held == row.pasted.left(held.size()), qPrintable(context));
        if (!row.cut) {
            QVERIFY2(held == row.pasted, qPrintable(context));
            const Expected expected = Encode(row.pasted, row.level);
            QVERIFY2(form->Label2->Caption() == Label2For(expected.width, row.level), qPrintable(context));
            const QString decoded = CheckDecodes(*form, expected, row.pasted, Decoders::ZxingOnly);
            QVERIFY2(decoded.isEmpty(), qPrintable(context + QStringLiteral(": ") + decoded));
            continue;
        }
        // Cut at once to a length that no symbol holds, and said so.
        QVERIFY2(held.size() > QR_MAX_INPUT_BYTES && held.size() < 2 * QR_MAX_INPUT_BYTES,
                 qPrintable(context + QStringLiteral(": %1 characters held").arg(held.size())));
        QVERIFY2(form->Memo2->Visible(), qPrintable(context));
        const QStringList said = {
            QStringLiteral("(C Data)"),
            QStringLiteral("(Text cut to %1 characters: the most the edit box holds)").arg(held.size())};
        QVERIFY2(MemoLines(*form->Memo1) == said, qPrintable(context + QStringLiteral(": ") + form->Memo1->Text()));
        QVERIFY2(form->Label1->Caption() ==
                     QStringLiteral("QR Text: '%1', %2 Bytes").arg(held).arg(held.toUtf8().size()),
                 qPrintable(context));
        // More typed is left out too; taking a character back ends the note.
        QTest::keyClicks(edit, QStringLiteral("x"));
        QVERIFY2(form->Edit1->Text() == held, qPrintable(context));
        QTest::keyClick(edit, Qt::Key_Backspace);
        QVERIFY2(form->Memo1->Text() == QStringLiteral("(C Data)"), qPrintable(context));
    }
}

// Regression: the canvas was as large as the window, so a window of
// 20000 x 20000 pixels held 1.6 GB for it though only the preview is drawn.
void FormMainTest::HugeWindowKeepsTheCanvasToThePreview() {
    auto form = OpenForm();
    form->SetClientSize(5000, 5000);
    QCoreApplication::processEvents();
    QCOMPARE(QSize(form->ClientWidth(), form->ClientHeight()), QSize(5000, 5000));
    const QString typed = Repeat("gridlet", 2953);  // version 40 at L
    form->ComboBox1->SetItemIndex(QR_LEVEL_L);
    TypeText(*form, typed);
    const Expected expected = Encode(typed, QR_LEVEL_L);
    QCOMPARE(expected.width, 177);
    QCOMPARE(ExpectedModuleSize(*form, expected.width), 6);
    // The preview area reaches from the form's corner to the far edges of
    // the largest symbol at six pixels a module.
    const QSize preview(kPreviewLeft + 6 * 177, kPreviewTop + 6 * 177);
    const QSize held = form->Canvas->Image().size();
    QVERIFY2(held.width() <= preview.width() && held.height() <= preview.height(),
             qPrintable(QStringLiteral("the canvas holds %1 x %2 pixels").arg(held.width()).arg(held.height())));
    const QString drawn = CheckPreview(*form, expected);
    QVERIFY2(drawn.isEmpty(), qPrintable(drawn));
    const QString decoded =
        CheckDecodes(*form, expected, typed, Decoders::Both, QRect(QPoint(0, 0), preview + QSize(40, 40)));
    QVERIFY2(decoded.isEmpty(), qPrintable(decoded));
}

QTEST_MAIN(FormMainTest)
#include "test_form_main.moc"
