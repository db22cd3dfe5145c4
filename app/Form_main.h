// The main window: text and level in, symbol, reports and C listing out.
#pragma once

#include "application.h"
#include "form.h"
#include "symbol.h"

namespace gridlet::app {

using namespace gridlet::toolkit;

class TForm1 : public TForm {
public:
    TEdit* Edit1 = Component<TEdit>("Edit1");
    TLabel* Label1 = Component<TLabel>("Label1");
    TLabel* Label2 = Component<TLabel>("Label2");
    TComboBox* ComboBox1 = Component<TComboBox>("ComboBox1");
    TMemo* Memo1 = Component<TMemo>("Memo1");
    TMemo* Memo2 = Component<TMemo>("Memo2");
    TLabel* Label3 = Component<TLabel>("Label3");
    TButton* Button1 = Component<TButton>("Button1");

    // Re-encodes the text at the chosen level and shows the result; the
    // change event of both Edit1 and ComboBox1.
    void Edit1Change(TObject* Sender);
    // Opens the maker's web site in the default browser.
    void Button1Click(TObject* Sender);
    // Lays the last symbol out again for the new room above Memo1.
    void FormResize(TObject* Sender);

    explicit TForm1(TComponent* Owner);

private:
    // Pixels a module takes for a symbol of `width` modules in the current
    // window: six while the symbol fits above Memo1 and across the window,
    // else the most that fit, at least one.
    int PreviewModuleSize(int width) const;
    // Whites out everything from y 80 down, where the symbol goes.
    void ClearPreview();
    // Draws the symbol on show onto the cleared preview area.
    void DrawPreview();

    // The symbol on show: kept so that a resize can lay it out again.
    Symbol preview_;
};

// The window's description: its properties and the controls in the order
// they are created.
const TFormDescription<TForm1>& Form1Description();

extern TForm1* Form1;

}  // namespace gridlet::app
