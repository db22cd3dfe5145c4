// A form: a top-level window with a persistent canvas and the controls of
// its form description. The canvas keeps what was drawn on it and is painted
// on every repaint, so a drawing survives covering, minimising and resizing.
#pragma once

#include "controls.h"

#include <QImage>
#include <QRect>
#include <QStringList>

#include <memory>
#include <string>
#include <vector>

namespace gridlet::toolkit {

class TFormSurface;

struct TBrush {
    TColor Color = clWhite;
};

// The drawing surface of a form's client area. It keeps only what was drawn
// in colours other than the form's own: its image covers the smallest
// rectangle that holds those drawings, and everywhere else the client area
// shows the form's colour. A large window thus costs the canvas nothing
// beyond what is drawn on it.
class TCanvas {
public:
    explicit TCanvas(TFormSurface& surface);

    std::unique_ptr<TBrush> Brush = std::make_unique<TBrush>();

    // Fills left/top inclusive, right/bottom exclusive with the brush colour,
    // clipped to the client area.
    void FillRect(const TRect& rect);
    // Draws `image` scaled to `rect` (left/top inclusive, right/bottom
    // exclusive), each pixel of the image becoming a whole block of canvas
    // pixels (no smoothing), clipped to the client area.
    void StretchDraw(const TRect& rect, const QImage& image);

    // The pixel at (x, y) of the client area, as the window shows it.
    QRgb Pixel(int x, int y) const;
    // What the canvas holds: Image() is the part of the client area that
    // Extent() names (empty while only the form's colour was drawn).
    const QImage& Image() const { return image_; }
    QRect Extent() const { return extent_; }
    // The client area's new size and the form's colour; what was drawn
    // outside the new size is dropped.
    void Resize(int width, int height, TColor background);

private:
    friend class TFormSurface;

    // `rect` (right/bottom exclusive) within the client area; empty when
    // nothing is left.
    QRect Clip(const TRect& rect) const;
    // Makes the image cover `rect` too; new parts take the form's colour.
    void Cover(const QRect& rect);
    // Keeps the part of the image within `rect`.
    void Crop(const QRect& rect);
    // Writes `count` pixels of `row` at (x, y), client-area coordinates
    // within the extent, and widens `changed` to the pixels that differ from
    // what was there: only those are repainted, so a fill over pixels that
    // already have its colour costs the window nothing.
    void WriteRun(int x, int y, const QRgb* row, int count, QRect& changed);

    TFormSurface& surface_;
    QSize client_;
    QRgb background_ = 0xffffffff;
    QImage image_;
    QRect extent_;
};

// A form description names only the properties that differ from the
// defaults; g++ warns of every member left out, even those with a default.
#define GRIDLET_FORM_DESCRIPTION_BEGIN \
    _Pragma("GCC diagnostic push") _Pragma("GCC diagnostic ignored \"-Wmissing-field-initializers\"")
#define GRIDLET_FORM_DESCRIPTION_END _Pragma("GCC diagnostic pop")

enum class TControlKind { Label, Edit, ComboBox, Memo, Button };

// One control of a form description. `Form` is the form class whose member
// functions handle the control's events.
template <class Form>
struct TControlDescription {
    using Handler = void (Form::*)(TObject* Sender);

    TControlKind Kind;
    const char* Name;
    int Left = 0;
    int Top = 0;
    int Width = 0;
    int Height = 0;
    TAnchors Anchors = akLeft | akTop;
    int TabOrder = -1;  // -1: not a tab stop of the form's order
    bool AutoSize = true;
    TEllipsisPosition EllipsisPosition = epNone;
    QString Caption = {};
    QString Text = {};
    int MaxLength = 0;  // an edit's most characters; 0: no limit
    // Memo lines or list items. No default member initializer: g++ 12 fails
    // on one of this type here; a description leaves it out under
    // GRIDLET_FORM_DESCRIPTION_BEGIN.
    QStringList Lines;
    TComboBoxStyle Style = csDropDown;
    int ItemIndex = -1;
    QString TextHint = {};
    bool ShowHint = false;
    QString Hint = {};
    TScrollStyle ScrollBars = ssNone;
    bool Visible = true;
    bool ParentFont = true;
    TFont Font = {};  // used when ParentFont is off
    Handler OnChange = nullptr;
    Handler OnClick = nullptr;
};

template <class Form>
struct TFormDescription {
    using Handler = void (Form::*)(TObject* Sender);

    const char* Name;
    QString Caption = {};
    int Left = 0;
    int Top = 0;
    int ClientWidth = 0;
    int ClientHeight = 0;
    TColor Color = clWhite;
    TSizeConstraints Constraints = {};
    TFont Font = {};
    std::vector<TControlDescription<Form>> Controls = {};
    Handler OnResize = nullptr;
};

class TForm : public TComponent {
public:
    ~TForm() override;

    std::unique_ptr<TCanvas> Canvas;

    // Outer size of the window, frame included.
    int Width() const;
    int Height() const;
    int ClientWidth() const;
    int ClientHeight() const;
    void SetClientSize(int width, int height);

    QString Caption() const;

    void Show();
    void Hide();

    // The control of that name and kind; throws Exception when the form
    // description has none, so a broken description fails at start-up.
    template <class Control>
    Control* Component(const char* name) const {
        if (auto* control = dynamic_cast<Control*>(FindComponent(name)))
            return control;
        throw Exception(QStringLiteral("The form has no control %1 of that kind.").arg(QLatin1String(name)));
    }

    // Called after the client area changed size and the anchors were applied.
    TNotifyEvent OnResize;

    QWidget* Widget() const;

protected:
    // Builds the window and its controls from `description`, firing no
    // event on the way, and hooks the handlers of `Form` to the controls.
    // The owner is kept by whoever creates the form (TApplication::CreateForm),
    // so the form needs nothing of it.
    template <class Form>
    TForm(TComponent* owner, const TFormDescription<Form>& description);

private:
    friend class TFormSurface;

    struct Common {
        const char* name;
        QString caption;
        int left, top, client_width, client_height;
        TColor color;
        TSizeConstraints constraints;
        TFont font;
    };
    void Build(const Common& common);
    // The control of that name, or nullptr.
    TControl* FindComponent(const char* name) const;
    TControl* Add(TControlKind kind, const char* name);
    void SetTabOrder(const std::vector<std::pair<int, TControl*>>& order);
    void SurfaceResized(int width, int height);

    template <class Form>
    void Apply(TControl& control, const TControlDescription<Form>& row);

    TColor color_ = clWhite;
    std::vector<std::pair<std::string, std::unique_ptr<TControl>>> controls_;
    TFormSurface* surface_ = nullptr;  // deleted first by ~TForm
};

template <class Form>
TForm::TForm(TComponent* /*owner*/, const TFormDescription<Form>& description) {
    Build({description.Name, description.Caption, description.Left, description.Top,
           description.ClientWidth, description.ClientHeight, description.Color,
           description.Constraints, description.Font});
    std::vector<std::pair<int, TControl*>> tab_order;
    for (const TControlDescription<Form>& row : description.Controls) {
        TControl* control = Add(row.Kind, row.Name);
        control->SetBounds(row.Left, row.Top, row.Width, row.Height);
        Apply(*control, row);
        // Distances to the anchored edges as the control stands once built
        // (an auto-sized label has taken its caption's width by now).
        control->SetAnchors(row.Anchors, description.ClientWidth, description.ClientHeight);
        if (row.TabOrder >= 0)
            tab_order.emplace_back(row.TabOrder, control);
    }
    SetTabOrder(tab_order);
    if (description.OnResize) {
        // The form is fully built by the time any event arrives.
        OnResize = [this, handler = description.OnResize](TObject* sender) {
            (static_cast<Form*>(this)->*handler)(sender);
        };
    }
}

template <class Form>
void TForm::Apply(TControl& control, const TControlDescription<Form>& row) {
    auto bind = [this](typename TControlDescription<Form>::Handler handler) -> TNotifyEvent {
        if (!handler)
            return nullptr;
        return [this, handler](TObject* sender) { (static_cast<Form*>(this)->*handler)(sender); };
    };
    if (!row.ParentFont)
        control.SetFont(row.Font);
    control.SetHint(row.Hint, row.ShowHint);
    control.SetVisible(row.Visible);
    const QStringList& lines = row.Lines;
    switch (row.Kind) {
    case TControlKind::Label: {
        auto& label = static_cast<TLabel&>(control);
        label.SetAutoSize(row.AutoSize);
        label.SetEllipsisPosition(row.EllipsisPosition);
        label.SetCaption(row.Caption);
        break;
    }
    case TControlKind::Edit: {
        auto& edit = static_cast<TEdit&>(control);
        edit.SetMaxLength(row.MaxLength);
        edit.SetText(row.Text);
        edit.OnChange = bind(row.OnChange);
        break;
    }
    case TControlKind::ComboBox: {
        auto& combo = static_cast<TComboBox&>(control);
        combo.SetStyle(row.Style);
        combo.SetItems(lines);
        combo.SetItemIndex(row.ItemIndex);
        combo.SetTextHint(row.TextHint);
        combo.OnChange = bind(row.OnChange);
        break;
    }
    case TControlKind::Memo: {
        auto& memo = static_cast<TMemo&>(control);
        memo.SetScrollBars(row.ScrollBars);
        memo.SetText(lines.join(QLatin1Char('\n')));
        break;
    }
    case TControlKind::Button: {
        auto& button = static_cast<TButton&>(control);
        button.SetCaption(row.Caption);
        button.OnClick = bind(row.OnClick);
        break;
    }
    }
}

}  // namespace gridlet::toolkit
