#include "controls.h"

#include <QAbstractItemView>
#include <QApplication>
#include <QComboBox>
#include <QLabel>
#include <QLineEdit>
#include <QPalette>
#include <QPlainTextEdit>
#include <QPushButton>
#include <QTextBlock>
#include <QTextCursor>
#include <QTextDocument>

#include <algorithm>
#include <limits>

namespace gridlet::toolkit {

QColor ToQColor(TColor color) {
    switch (color) {
    case clWhite: return QColor(255, 255, 255);
    case clBlack: return QColor(0, 0, 0);
    case clFuchsia: return QColor(255, 0, 255);
    case clWindowText: return QApplication::palette().color(QPalette::WindowText);
    }
    return QColor(0, 0, 0);
}

QFont ToQFont(const TFont& font) {
    QFont result(font.Name);
    // A negative height is the character height in pixels; a positive one
    // includes the internal leading, which Qt's pixel size leaves out.
    result.setPixelSize(font.Height < 0 ? -font.Height : (font.Height * 4 + 2) / 5);
    result.setBold(font.Bold);
    return result;
}

// ---- TControl ----

TControl::TControl(QWidget* widget) : widget_(widget) {}

TControl::~TControl() = default;

int TControl::Left() const { return widget_->x(); }
int TControl::Top() const { return widget_->y(); }
int TControl::Width() const { return widget_->width(); }
int TControl::Height() const { return widget_->height(); }

void TControl::SetBounds(int left, int top, int width, int height) {
    const QSize before = widget_->size();
    widget_->setGeometry(left, top, width, height);
    if (widget_->size() != before)
        Resized();
}

void TControl::SetAnchors(TAnchors anchors, int parent_width, int parent_height) {
    anchors_ = anchors;
    right_distance_ = parent_width - (Left() + Width());
    bottom_distance_ = parent_height - (Top() + Height());
}

void TControl::ParentResized(int parent_width, int parent_height) {
    int left = Left();
    int top = Top();
    int width = Width();
    int height = Height();
    if (anchors_ & akRight) {
        if (anchors_ & akLeft)
            width = parent_width - right_distance_ - left;
        else
            left = parent_width - right_distance_ - width;
    }
    if (anchors_ & akBottom) {
        if (anchors_ & akTop)
            height = parent_height - bottom_distance_ - top;
        else
            top = parent_height - bottom_distance_ - height;
    }
    SetBounds(left, top, width < 0 ? 0 : width, height < 0 ? 0 : height);
}

bool TControl::Visible() const { return widget_->isVisibleTo(widget_->parentWidget()); }

void TControl::SetVisible(bool visible) { widget_->setVisible(visible); }

void TControl::SetFont(const TFont& font) {
    widget_->setFont(ToQFont(font));
    QPalette palette = widget_->palette();
    palette.setColor(QPalette::WindowText, ToQColor(font.Color));
    palette.setColor(QPalette::ButtonText, ToQColor(font.Color));
    widget_->setPalette(palette);
}

void TControl::SetHint(const QString& hint, bool show_hint) {
    widget_->setToolTip(show_hint ? hint : QString());
}

// ---- TLabel ----

TLabel::TLabel(QWidget* parent) : TControl(new QLabel(parent)) {
    label_ = static_cast<QLabel*>(Widget());
    label_->setAlignment(Qt::AlignLeft | Qt::AlignTop);
    label_->setTextFormat(Qt::PlainText);
}

void TLabel::SetCaption(const QString& caption) {
    caption_ = caption;
    ShowCaption();
}

void TLabel::SetAutoSize(bool auto_size) {
    auto_size_ = auto_size;
    ShowCaption();
}

void TLabel::SetEllipsisPosition(TEllipsisPosition position) {
    ellipsis_ = position;
    ShowCaption();
}

void TLabel::Resized() {
    if (!auto_size_ && ellipsis_ != epNone)
        ShowCaption();
}

void TLabel::ShowCaption() {
    if (auto_size_) {
        label_->setText(caption_);
        label_->resize(label_->sizeHint());
        return;
    }
    if (ellipsis_ == epNone) {
        label_->setText(caption_);
        return;
    }
    // No character is narrower than a pixel (bar the rare zero-width one),
    // so a label `width` pixels wide never shows more than `width`
    // characters from either end; only those are measured, which keeps a
    // caption of thousands of characters cheap to show on every keystroke.
    const int width = label_->width();
    QString measured = caption_;
    if (caption_.size() > 2 * qsizetype(width) + 1)
        measured = caption_.left(width) + QChar(0x2026) + caption_.right(width);
    label_->setText(label_->fontMetrics().elidedText(measured, Qt::ElideMiddle, width));
}

// ---- TEdit ----

TEdit::TEdit(QWidget* parent) : TControl(new QLineEdit(parent)) {
    edit_ = static_cast<QLineEdit*>(Widget());
    SetMaxLength(0);
    // textEdited, not textChanged: only the user's edits are changes.
    QObject::connect(edit_, &QLineEdit::textEdited, edit_,
                     [this](const QString&) { CallEvent(OnChange, this); });
}

QString TEdit::Text() const { return edit_->text(); }

void TEdit::SetText(const QString& text) { edit_->setText(text); }

void TEdit::SetMaxLength(int max_length) {
    max_length_ = std::max(max_length, 0);
    // No limit is Qt's largest: its default of 32767 would cut a text short.
    edit_->setMaxLength(max_length_ > 0 ? max_length_ : std::numeric_limits<int>::max());
}

// ---- TComboBox ----

namespace {

// A drop-down whose open list is at least as wide as its widest item, so a
// narrow control still shows every item whole when opened.
class DropDownList : public QComboBox {
public:
    using QComboBox::QComboBox;

    void showPopup() override {
        QAbstractItemView* list = view();
        list->setMinimumWidth(list->sizeHintForColumn(0) + 2 * list->frameWidth());
        QComboBox::showPopup();
    }
};

}  // namespace

TComboBox::TComboBox(QWidget* parent) : TControl(new DropDownList(parent)) {
    combo_ = static_cast<QComboBox*>(Widget());
    // Lists are laid out for a slim arrow button and little padding; the
    // default style's wider ones would cut short items in narrow lists.
    combo_->setStyleSheet(QStringLiteral(
        "QComboBox { padding: 1px 0px 1px 3px; } QComboBox::drop-down { width: 13px; }"));
    QObject::connect(combo_, &QComboBox::currentIndexChanged, combo_, [this](int) {
        if (!changing_from_code_)
            CallEvent(OnChange, this);
    });
}

void TComboBox::SetStyle(TComboBoxStyle style) { combo_->setEditable(style == csDropDown); }

void TComboBox::SetItems(const QStringList& items) {
    changing_from_code_ = true;
    combo_->clear();
    combo_->addItems(items);
    combo_->setCurrentIndex(-1);
    changing_from_code_ = false;
}

int TComboBox::ItemIndex() const { return combo_->currentIndex(); }

void TComboBox::SetItemIndex(int index) {
    changing_from_code_ = true;
    combo_->setCurrentIndex(index);
    changing_from_code_ = false;
}

QString TComboBox::Text() const { return combo_->currentText(); }

void TComboBox::SetTextHint(const QString& hint) { combo_->setPlaceholderText(hint); }

// ---- TMemo ----

void TStrings::Add(const QString& line) {
    if (update_depth_ > 0)
        pending_ << line;
    else
        Append(line);
}

void TStrings::Append(const QString& text) {
    QPlainTextEdit* memo = memo_.memo_;
    // A memo that holds nothing has no line yet: the first line goes into
    // the empty first block instead of below it.
    if (memo->document()->isEmpty())
        memo->setPlainText(text);
    else
        memo->appendPlainText(text);
}

void TStrings::BeginUpdate() { ++update_depth_; }

void TStrings::EndUpdate() {
    if (update_depth_ == 0 || --update_depth_ > 0)
        return;
    const bool added = !pending_.isEmpty();
    const QString text = pending_.join(QLatin1Char('\n'));
    pending_.clear();
    if (replace_) {
        // One change of the document: laid out and repainted once.
        replace_ = false;
        memo_.memo_->setPlainText(text);
    } else if (added) {
        Append(text);
    }
}

int TStrings::Count() const {
    const QTextDocument* document = memo_.memo_->document();
    const int shown = replace_ || document->isEmpty() ? 0 : document->blockCount();
    return shown + int(pending_.size());
}

TMemo::TMemo(QWidget* parent) : TControl(new QPlainTextEdit(parent)) {
    memo_ = static_cast<QPlainTextEdit*>(Widget());
    Lines = std::make_unique<TStrings>(*this);
    // Tab moves on to the next control, as in every other control of a form.
    memo_->setTabChangesFocus(true);
    SetScrollBars(ssNone);
}

TMemo::~TMemo() = default;

void TMemo::Clear() {
    if (Lines->update_depth_ > 0) {
        Lines->pending_.clear();
        Lines->replace_ = true;
    } else {
        memo_->clear();
    }
}

QString TMemo::Text() const { return memo_->toPlainText(); }

void TMemo::SetText(const QString& text) { memo_->setPlainText(text); }

void TMemo::SetScrollBars(TScrollStyle scroll_bars) {
    memo_->setHorizontalScrollBarPolicy(Qt::ScrollBarAlwaysOff);
    memo_->setVerticalScrollBarPolicy(scroll_bars == ssVertical ? Qt::ScrollBarAlwaysOn
                                                                : Qt::ScrollBarAlwaysOff);
}

// ---- TButton ----

TButton::TButton(QWidget* parent) : TControl(new QPushButton(parent)) {
    button_ = static_cast<QPushButton*>(Widget());
    QObject::connect(button_, &QPushButton::clicked, button_,
                     [this](bool) { CallEvent(OnClick, this); });
}

QString TButton::Caption() const { return button_->text(); }

void TButton::SetCaption(const QString& caption) { button_->setText(caption); }

}  // namespace gridlet::toolkit
