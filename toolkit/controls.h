// The controls of a form, each a thin wrapper over one Qt widget that offers
// only the properties and events the form uses. Setting a property from code
// fires no change event; only the user's own edits and choices do.
#pragma once

#include "types.h"

#include <QStringList>

#include <memory>

class QComboBox;
class QLabel;
class QLineEdit;
class QPlainTextEdit;
class QPushButton;
class QWidget;

namespace gridlet::toolkit {

// A control placed on its parent at Left/Top with Width/Height. Anchors name
// the parent's edges to which the control keeps its distance on resize.
class TControl : public TComponent {
public:
    ~TControl() override;

    int Left() const;
    int Top() const;
    int Width() const;
    int Height() const;
    void SetBounds(int left, int top, int width, int height);

    // Records the distances to the anchored edges of a parent of this size.
    void SetAnchors(TAnchors anchors, int parent_width, int parent_height);
    // Moves and sizes the control for a parent that now has this size.
    void ParentResized(int parent_width, int parent_height);

    bool Visible() const;
    void SetVisible(bool visible);

    // A font of the control's own (ParentFont off), its colour included.
    void SetFont(const TFont& font);
    void SetHint(const QString& hint, bool show_hint);

    QWidget* Widget() const { return widget_; }

protected:
    explicit TControl(QWidget* widget);
    // Called after SetBounds changed the control's size.
    virtual void Resized() {}

private:
    QWidget* widget_;  // owned by the parent widget, as Qt does
    TAnchors anchors_ = akLeft | akTop;
    int right_distance_ = 0;
    int bottom_distance_ = 0;
};

// Where a label that is too narrow for its caption leaves text out.
enum TEllipsisPosition { epNone, epMiddleEllipsis };

class TLabel : public TControl {
public:
    explicit TLabel(QWidget* parent);

    // The caption as set, whole, however much of it is on show.
    QString Caption() const { return caption_; }
    void SetCaption(const QString& caption);
    // AutoSize on: the label takes the size of its caption.
    void SetAutoSize(bool auto_size);
    // epMiddleEllipsis: a caption too wide shows its start and its end with
    // "…" between (the label is clipped otherwise).
    void SetEllipsisPosition(TEllipsisPosition position);

protected:
    void Resized() override;

private:
    void ShowCaption();

    QLabel* label_;
    QString caption_;
    bool auto_size_ = true;
    TEllipsisPosition ellipsis_ = epNone;
};

// A single-line edit; OnChange fires once for each change the user makes.
class TEdit : public TControl {
public:
    explicit TEdit(QWidget* parent);

    QString Text() const;
    void SetText(const QString& text);

    // The most characters (UTF-16 code units) the edit holds; 0 for no
    // limit. Whatever is typed, pasted or set beyond it is left out before
    // it reaches the edit, so a huge paste never stands in it whole.
    int MaxLength() const { return max_length_; }
    void SetMaxLength(int max_length);

    TNotifyEvent OnChange;

private:
    QLineEdit* edit_;
    int max_length_ = 0;
};

// A drop-down list; in csDropDownList only the listed items can be chosen.
// OnChange fires once when the user picks another item.
class TComboBox : public TControl {
public:
    explicit TComboBox(QWidget* parent);

    void SetStyle(TComboBoxStyle style);
    void SetItems(const QStringList& items);
    int ItemIndex() const;
    void SetItemIndex(int index);
    QString Text() const;
    void SetTextHint(const QString& hint);

    TNotifyEvent OnChange;

private:
    QComboBox* combo_;
    bool changing_from_code_ = false;
};

class TMemo;

// The lines of a memo.
class TStrings {
public:
    explicit TStrings(TMemo& memo) : memo_(memo) {}
    // Adds one line at the end.
    void Add(const QString& line);
    int Count() const;
    // Between the two, added lines are collected and reach the memo in one
    // go at EndUpdate: a long listing lays the memo out once, not per line.
    // A memo cleared between the two gets its new text in one replacement.
    void BeginUpdate();
    void EndUpdate();

private:
    friend class TMemo;
    void Append(const QString& text);

    TMemo& memo_;
    int update_depth_ = 0;
    QStringList pending_;
    bool replace_ = false;  // cleared during the update
};

// A multi-line text box.
class TMemo : public TControl {
public:
    explicit TMemo(QWidget* parent);
    ~TMemo() override;

    void Clear();
    QString Text() const;
    void SetText(const QString& text);
    void SetScrollBars(TScrollStyle scroll_bars);

    std::unique_ptr<TStrings> Lines;

private:
    friend class TStrings;
    QPlainTextEdit* memo_;
};

class TButton : public TControl {
public:
    explicit TButton(QWidget* parent);

    QString Caption() const;
    void SetCaption(const QString& caption);

    TNotifyEvent OnClick;

private:
    QPushButton* button_;
};

}  // namespace gridlet::toolkit
