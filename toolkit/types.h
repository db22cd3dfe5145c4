// The small vocabulary shared by every class of the form toolkit: objects,
// colours, fonts, anchors, rectangles and events.
#pragma once

#include <QColor>
#include <QFont>
#include <QString>

#include <exception>
#include <functional>
#include <string>

namespace gridlet::toolkit {

// Base of everything that can be the sender of an event.
class TObject {
public:
    TObject() = default;
    TObject(const TObject&) = delete;
    TObject& operator=(const TObject&) = delete;
    virtual ~TObject() = default;
};

// What can own a form: the application object or another component.
class TComponent : public TObject {};

// The toolkit's exception class: a message for the user.
class Exception : public std::exception {
public:
    explicit Exception(QString message) : Message(std::move(message)), utf8_(Message.toStdString()) {}
    const char* what() const noexcept override { return utf8_.c_str(); }

    QString Message;

private:
    std::string utf8_;
};

using TNotifyEvent = std::function<void(TObject* Sender)>;

// Calls `event` (when set) for `sender`. Qt lets no exception through its
// event loop, so one that escapes the handler stops here and goes to the
// application object (see TApplication::OnException), and the program
// carries on with the next event.
void CallEvent(const TNotifyEvent& event, TObject* sender);

// The named colours the form uses; clWindowText follows the desktop's palette.
enum TColor { clWhite, clBlack, clFuchsia, clWindowText };

QColor ToQColor(TColor color);

struct TFont {
    QString Name = QStringLiteral("Tahoma");
    // Negative: the character height in pixels without internal leading.
    int Height = -11;
    bool Bold = false;
    TColor Color = clWindowText;
};

QFont ToQFont(const TFont& font);

enum TAnchorKind : unsigned { akLeft = 1, akTop = 2, akRight = 4, akBottom = 8 };
using TAnchors = unsigned;

// Left and top inclusive, right and bottom exclusive.
struct TRect {
    int Left = 0;
    int Top = 0;
    int Right = 0;
    int Bottom = 0;
};

struct TSizeConstraints {
    int MinWidth = 0;
    int MinHeight = 0;
};

enum TComboBoxStyle { csDropDown, csDropDownList };
enum TScrollStyle { ssNone, ssVertical };

}  // namespace gridlet::toolkit
