// The description of the main window: the form's properties and its
// controls, in the order they are created. Positions are client-area pixels
// at 96 pixels per inch.
#include "Form_main.h"

#include "maker.h"
#include "text_input.h"

namespace gridlet::app {

namespace {

QString Maker(const char* path = "") {
    return QString::fromLatin1(MakerAddress) + QString::fromLatin1(path);
}

QString Host() { return QString::fromLatin1(MakerHost); }

// Every character is at least one byte of the encoder's input (a "|" one
// line feed, a character outside the BMP two UTF-16 units but four bytes)
// and no symbol holds more than QR_MAX_INPUT_BYTES, so every text that fits
// any symbol fits the edit box. Past that margin a text never encodes: one
// that stands at the limit was cut, and the window says so.
constexpr int EditMaxLength = 7200;
static_assert(EditMaxLength > QR_MAX_INPUT_BYTES);

const TFont FormFont{.Name = "Tahoma", .Height = -11, .Bold = false, .Color = clWindowText};
const TFont LinkFont{.Name = "Tahoma", .Height = -11, .Bold = true, .Color = clFuchsia};

QStringList HelpLines() {
    return {
        "Gridlet V1.0  (03.03.2018)",
        "----------------------------------",
        "A simple tool to generate QR-Codes. QR-Codes contain a selectable redundandcy, "
        "which influences the size.",
        "For most real life applications \"Medium\" is sufficient.The tool generates C Data, "
        "that can directly be used as bitmaps ",
        "in C style.",
        "(Hint: you can use '|' as newline char)",
        "",
        "Feel free to use this tool as you like. No warranty! ",
        "Source code and executable are available at " + Maker(),
        "",
        "I use this tool to:",
        "- Internet links: " + Maker("/products?id=42&lang=en") + " (also with parameters!)",
        "- WiFi access data: WIFI:S:MyNetwork;T:WEP;P:MyPassword;; "
        "(the two semicolons at the end are required)",
        ". Geo coordinates: GEO:40.1234,-70.332211,300  (last value: altitude (opt.))",
        "- E-Mail: MAILTO:info@" + Host(),
        "- Youtube: YOUTUBE://videoID",
        "etc...",
        "",
        "(More formats: " + Maker("/formats") + ")",
        "",
        "Data format is byteweise, Bit7..0, ...",
    };
}

}  // namespace

GRIDLET_FORM_DESCRIPTION_BEGIN
const TFormDescription<TForm1>& Form1Description() {
    using Kind = TControlKind;
    static const TFormDescription<TForm1> description{
        .Name = "Form1",
        .Caption = "Gridlet -  Enter Text: (NL: | )",
        .Left = 0,
        .Top = 0,
        .ClientWidth = 588,
        .ClientHeight = 517,
        .Color = clWhite,
        .Constraints = {.MinWidth = 400, .MinHeight = 400},
        .Font = FormFont,
        .Controls = {
            {.Kind = Kind::Label, .Name = "Label1",
             .Left = 8, .Top = 32, .Width = 321, .Height = 13, .Anchors = akLeft | akTop,
             .AutoSize = false, .EllipsisPosition = epMiddleEllipsis, .Caption = "."},
            {.Kind = Kind::Label, .Name = "Label2",
             .Left = 8, .Top = 51, .Width = 572, .Height = 13, .Anchors = akLeft | akTop,
             .AutoSize = false, .Caption = "."},
            {.Kind = Kind::Label, .Name = "Label3",
             .Left = 366, .Top = 35, .Width = 53, .Height = 13, .Anchors = akTop | akRight,
             .Caption = "Visit us at: "},
            {.Kind = Kind::Edit, .Name = "Edit1",
             .Left = 71, .Top = 8, .Width = 509, .Height = 21,
             .Anchors = akLeft | akTop | akRight, .TabOrder = 0,
             .Text = "", .MaxLength = EditMaxLength, .OnChange = &TForm1::Edit1Change},
            {.Kind = Kind::ComboBox, .Name = "ComboBox1",
             .Left = 8, .Top = 8, .Width = 57, .Height = 21, .Anchors = akLeft | akTop,
             .TabOrder = 1, .Text = "Medium", .Lines = {"Low", "Medium", "Quartile", "High"},
             .Style = csDropDownList, .ItemIndex = 1, .TextHint = "Error Correction Level",
             .ShowHint = true, .OnChange = &TForm1::Edit1Change},
            {.Kind = Kind::Memo, .Name = "Memo1",
             .Left = 5, .Top = 384, .Width = 572, .Height = 129,
             .Anchors = akLeft | akRight | akBottom, .TabOrder = 2,
             .Lines = {"(C Data)"}, .ScrollBars = ssVertical},
            {.Kind = Kind::Memo, .Name = "Memo2",
             .Left = 8, .Top = 72, .Width = 569, .Height = 306,
             .Anchors = akLeft | akTop | akBottom, .TabOrder = 3,
             .Lines = HelpLines(), .ScrollBars = ssNone, .Visible = true},
            {.Kind = Kind::Button, .Name = "Button1",
             .Left = 424, .Top = 33, .Width = 156, .Height = 20, .Anchors = akTop | akRight,
             .TabOrder = 4, .Caption = Host(), .ParentFont = false, .Font = LinkFont,
             .OnClick = &TForm1::Button1Click},
        },
        .OnResize = &TForm1::FormResize,
    };
    return description;
}
GRIDLET_FORM_DESCRIPTION_END

}  // namespace gridlet::app
