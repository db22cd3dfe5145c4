#include "Form_main.h"

#include "c_listing.h"
#include "maker.h"
#include "shell.h"
#include "symbol.h"
#include "text_input.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <string_view>

namespace gridlet::app {

TForm1* Form1 = nullptr;

namespace {

// The preview's top-left module sits here, six pixels a module, whenever
// the symbol fits; the white form around it is its quiet zone.
constexpr int PreviewLeft = 10;
constexpr int PreviewTop = 80;
constexpr int PreferredModuleSize = 6;
// White kept between the symbol and the listing memo or the window's right
// edge, as wide as the margin at the left.
constexpr int PreviewMargin = PreviewLeft;

}  // namespace

TForm1::TForm1(TComponent* Owner) : TForm(Owner, Form1Description()) {}

int TForm1::PreviewModuleSize(int width) const {
    const int room_across = ClientWidth() - PreviewLeft - PreviewMargin;
    const int room_down = Memo1->Top() - PreviewTop - PreviewMargin;
    int module_size = PreferredModuleSize;
    while (module_size > 1 && (module_size * width > room_across || module_size * width > room_down))
        --module_size;
    return module_size;
}

void TForm1::ClearPreview() {
    // To the window's outer size: past the client area's edges, so nothing
    // drawn below y 80 is left over.
    Canvas->Brush->Color = clWhite;
    Canvas->FillRect({0, PreviewTop, Width(), Height()});
}

void TForm1::Edit1Change(TObject* /*Sender*/) {
    // The text as typed.
    const QString typed = Edit1->Text();
    // The item index is the error correction level.
    const int level = ComboBox1->ItemIndex();
    // "|" stands for a line break; the text module then picks the bytes
    // under which the symbol reads back as the very characters typed.
    QString text = typed;
    text.replace(QLatin1Char('|'), QLatin1Char('\n'));
    const QByteArray utf8 = text.toUtf8();
    const TextConversion conversion =
        prepare_text(std::string_view(utf8.constData(), size_t(utf8.size())), level);
    // Label1 shows the text as typed and the bytes that are encoded.
    const qsizetype byte_count =
        conversion.ok ? qsizetype(conversion.input.bytes.size()) : utf8.size();
    Label1->SetCaption(
        QStringLiteral("QR Text: '%1', %2 Bytes").arg(typed, QString::number(byte_count)));
    // Encode into a cleared bitmap.
    preview_ = conversion.ok ? encode_symbol(conversion.input, level, 0) : no_symbol(level);
    const int width = preview_.width;
    // The packed bitmap's length: width x width bits in whole bytes.
    const int size = preview_.bitmap_size();
    ClearPreview();
    // Width, size and level, before the branch, so a failure shows -1 and 1.
    Label2->SetCaption(QStringLiteral("QR Code width:%1 Pixel, size:%2 Byte, ECL:%3")
                           .arg(QString::number(width), QString::number(size),
                                QString::number(level)));
    // Nothing encoded: the help text and the listing's placeholder.
    if (width < 2) {
        Memo2->SetVisible(true);
        // A text that stands at Edit1's limit had what went past it left out.
        if (Edit1->MaxLength() > 0 && typed.size() >= Edit1->MaxLength())
            Memo1->SetText(QStringLiteral("(C Data)\n(Text cut to %1 characters: the most the edit box holds)")
                               .arg(Edit1->MaxLength()));
        else
            Memo1->SetText(QStringLiteral("(C Data)"));
        return;
    }
    // The symbol.
    Memo2->SetVisible(false);
    DrawPreview();
    // The C data listing.
    Memo1->Lines->BeginUpdate();
    Memo1->Clear();
    for (const std::string& line : c_listing_lines(width, size, preview_.bitmap.data()))
        Memo1->Lines->Add(QString::fromStdString(line));
    Memo1->Lines->EndUpdate();
}

void TForm1::DrawPreview() {
    const int width = preview_.width;
    const int side = PreviewModuleSize(width) * width;
    // One pixel a module, colour 0 light and 1 dark, drawn in one go at the
    // module size: thousands of dark modules cost one draw.
    QImage symbol(width, width, QImage::Format_Mono);
    symbol.setColorTable({ToQColor(clWhite).rgb(), ToQColor(clBlack).rgb()});
    symbol.fill(0);
    for (int row = 0; row < width; ++row)
        for (int column = 0; column < width; ++column)
            if (preview_.module(column, row)) symbol.setPixel(column, row, 1);
    Canvas->StretchDraw({PreviewLeft, PreviewTop, PreviewLeft + side, PreviewTop + side}, symbol);
}

void TForm1::FormResize(TObject* /*Sender*/) {
    // The room above Memo1 changes with the window; lay the symbol out anew
    // so it stays whole and clear of the memo.
    if (preview_.width < 2)
        return;
    ClearPreview();
    DrawPreview();
}

void TForm1::Button1Click(TObject* /*Sender*/) { ShellOpen(QString::fromLatin1(MakerAddress)); }

}  // namespace gridlet::app
