/*
 * Keeps a form's drawings in an image and repaints the window from it. TCanvas drawing calls write
 * into that image, grow it where needed, and ask the surface to repaint just the pixels that
 * changed; the paint event then copies them to the window. A resize travels the other way, from
 * the surface to the form, which adjusts the canvas, then the controls, and then calls OnResize.
 * `extent_` and `image_` change together, since every image coordinate is a client coordinate
 * minus the extent's top left corner. Build creates the window and canvas that the other form
 * methods rely on.
 */
#include "form.h"

#include <QPaintEvent>
#include <QPainter>
#include <QRegion>
#include <QResizeEvent>
#include <QWidget>

#include <algorithm>
#include <cstring>
#include <vector>

namespace gridlet::toolkit {

// The window of a form: paints the canvas and reports its resizes.
class TFormSurface : public QWidget {
public:
    explicit TFormSurface(TForm& form) : form_(form) {
        // Qt then erases nothing before a paint event, so the two loops of paintEvent must between
        // them cover the whole exposed region.
        setAttribute(Qt::WA_OpaquePaintEvent);
    }

protected:
    void paintEvent(QPaintEvent* event) override {
        QPainter painter(this);
        const TCanvas& canvas = *form_.Canvas;
        const QRect extent = canvas.extent_;
        // The form's colour wherever nothing else was drawn; the kept image
        // where it was.
        for (const QRect& rect : event->region().subtracted(QRegion(extent)))
            painter.fillRect(rect, QColor::fromRgb(canvas.background_));
        for (const QRect& rect : event->region().intersected(extent))
            painter.drawImage(rect.topLeft(), canvas.image_, rect.translated(-extent.topLeft()));
    }

    void resizeEvent(QResizeEvent* event) override {
        QWidget::resizeEvent(event);
        form_.SurfaceResized(event->size().width(), event->size().height());
    }

private:
    TForm& form_;
};

// ---- TCanvas ----

TCanvas::TCanvas(TFormSurface& surface) : surface_(surface) {}

QRect TCanvas::Clip(const TRect& rect) const {
    const int left = std::max(rect.Left, 0);
    const int top = std::max(rect.Top, 0);
    const int right = std::min(rect.Right, client_.width());
    const int bottom = std::min(rect.Bottom, client_.height());
    if (left >= right || top >= bottom)
        return QRect();
    // QRect takes a width and height because its own right() and bottom() are inclusive, unlike
    // those of TRect.
    return QRect(left, top, right - left, bottom - top);
}

QRgb TCanvas::Pixel(int x, int y) const {
    if (!extent_.contains(x, y))
        return background_;
    return image_.pixel(x - extent_.left(), y - extent_.top());
}

// The new extent is the bounding box of both rectangles. With an extent of 20x20 at (10, 10) and a
// `rect` of 5x5 at (0, 5), it becomes 30x25 at (0, 5), and the old rows are copied in at offset
// (10, 5). A null `rect` changes nothing, and an image still empty has no rows to copy.
void TCanvas::Cover(const QRect& rect) {
    const QRect covered = extent_ | rect;
    if (covered == extent_)
        return;
    QImage grown(covered.size(), QImage::Format_RGB32);
    grown.fill(background_);
    const int offset_x = extent_.left() - covered.left();
    const int offset_y = extent_.top() - covered.top();
    for (int y = 0; y < image_.height(); ++y)
        std::memcpy(reinterpret_cast<QRgb*>(grown.scanLine(y + offset_y)) + offset_x, image_.constScanLine(y),
                    size_t(image_.width()) * sizeof(QRgb));
    image_ = std::move(grown);
    extent_ = covered;
}

// Dropped pixels are gone for good: enlarging the client area again shows the form's colour there.
void TCanvas::Crop(const QRect& rect) {
    const QRect kept = extent_ & rect;
    if (kept == extent_)
        return;
    if (kept.isEmpty()) {
        image_ = QImage();
        extent_ = QRect();
        return;
    }
    image_ = image_.copy(kept.translated(-extent_.topLeft()));
    extent_ = kept;
}

// Filling with the form's colour never enlarges the image, but does not shrink it either: the
// extent stays as it was and its pixels are overwritten.
void TCanvas::FillRect(const TRect& rect) {
    QRect clipped = Clip(rect);
    const QRgb colour = ToQColor(Brush->Color).rgb();
    // Outside the extent the canvas has the form's colour already.
    if (colour == background_)
        clipped &= extent_;
    else
        Cover(clipped);
    if (clipped.isEmpty())
        return;
    const std::vector<QRgb> row(size_t(clipped.width()), colour);
    QRect changed;
    // `<=` because QRect::bottom() is the last row inside the rectangle.
    for (int y = clipped.top(); y <= clipped.bottom(); ++y)
        WriteRun(clipped.left(), y, row.data(), clipped.width(), changed);
    // Qt merges the requests made before it is back in its event loop into
    // one paint event.
    surface_.update(changed);
}

void TCanvas::StretchDraw(const TRect& rect, const QImage& image) {
    const int target_width = rect.Right - rect.Left;
    const int target_height = rect.Bottom - rect.Top;
    if (image.isNull() || target_width <= 0 || target_height <= 0)
        return;
    const QRect clipped = Clip(rect);
    if (clipped.isEmpty())
        return;
    Cover(clipped);
    const QImage source = image.convertToFormat(QImage::Format_RGB32);
    const int left = clipped.left();
    const int top = clipped.top();
    const int right = left + clipped.width();
    const int bottom = top + clipped.height();
    // Nearest pixel of the image for each canvas column: whole blocks, the
    // same for every row.
    std::vector<int> source_column(size_t(right - left));
    // Counts from the unclipped left edge, so a partly hidden image keeps its scale and position.
    // With rect.Left = -20, a target width of 100 and an image 10 pixels wide, canvas column 0
    // takes image column 20 * 10 / 100 = 2. The product is 64-bit so large sizes cannot overflow
    // it, and the result stays below the image's width because x is left of rect.Right.
    for (int x = left; x < right; ++x)
        source_column[size_t(x - left)] = int(qint64(x - rect.Left) * source.width() / target_width);
    std::vector<QRgb> row(size_t(right - left));
    QRect changed;
    // No image row has this number, so the first pass always fills `row`.
    int row_of = -1;
    for (int y = top; y < bottom; ++y) {
        const int source_row = int(qint64(y - rect.Top) * source.height() / target_height);
        // Canvas rows that fall in the same image row reuse the pixels already looked up.
        if (source_row != row_of) {
            const auto* pixels = reinterpret_cast<const QRgb*>(source.constScanLine(source_row));
            for (size_t i = 0; i < row.size(); ++i)
                row[i] = pixels[source_column[i]];
            row_of = source_row;
        }
        WriteRun(left, y, row.data(), right - left, changed);
    }
    surface_.update(changed);
}

// Trims equal pixels from both ends and writes what lies between, including equal pixels in the
// middle. If 8 pixels differ only at indices 2 and 5, indices 2 to 5 are written and `changed`
// grows by a strip 4 wide.
void TCanvas::WriteRun(int x, int y, const QRgb* row, int count, QRect& changed) {
    auto* line = reinterpret_cast<QRgb*>(image_.scanLine(y - extent_.top())) + (x - extent_.left());
    int first = 0;
    while (first < count && line[first] == row[first])
        ++first;
    if (first == count)
        return;
    int last = count;
    // Needs no lower bound: the pixel at `first` is known to differ and stops the loop.
    while (line[last - 1] == row[last - 1])
        --last;
    std::copy(row + first, row + last, line + first);
    changed |= QRect(x + first, y, last - first, 1);
}

// Pixels already in the image are not recoloured. The form passes `color_`, which is set only in
// Build, so the image and its surroundings agree.
void TCanvas::Resize(int width, int height, TColor background) {
    client_ = QSize(std::max(width, 0), std::max(height, 0));
    background_ = ToQColor(background).rgb();
    Crop(QRect(QPoint(0, 0), client_));
}

// ---- TForm ----

TForm::~TForm() {
    // The widgets go first, so no signal reaches a control wrapper that is
    // already gone.
    delete surface_;
    // Canvas and `controls_` are members and are destroyed after this body, so they briefly
    // outlive the window.
    surface_ = nullptr;
}

void TForm::Build(const Common& common) {
    surface_ = new TFormSurface(*this);
    surface_->setObjectName(QString::fromLatin1(common.name));
    surface_->setWindowTitle(common.caption);
    color_ = common.color;
    QPalette palette = surface_->palette();
    palette.setColor(QPalette::Window, ToQColor(common.color));
    palette.setColor(QPalette::WindowText, ToQColor(common.font.Color));
    surface_->setPalette(palette);
    surface_->setFont(ToQFont(common.font));
    surface_->setMinimumSize(common.constraints.MinWidth, common.constraints.MinHeight);
    // The canvas must exist before a resize event can arrive, because SurfaceResized uses it
    // unchecked. It is sized here directly since Qt holds back the resize event of a hidden window
    // until it is shown.
    Canvas = std::make_unique<TCanvas>(*surface_);
    Canvas->Resize(common.client_width, common.client_height, color_);
    surface_->move(common.left, common.top);
    surface_->resize(common.client_width, common.client_height);
}

TControl* TForm::Add(TControlKind kind, const char* name) {
    std::unique_ptr<TControl> control;
    switch (kind) {
    case TControlKind::Label: control = std::make_unique<TLabel>(surface_); break;
    case TControlKind::Edit: control = std::make_unique<TEdit>(surface_); break;
    case TControlKind::ComboBox: control = std::make_unique<TComboBox>(surface_); break;
    case TControlKind::Memo: control = std::make_unique<TMemo>(surface_); break;
    case TControlKind::Button: control = std::make_unique<TButton>(surface_); break;
    }
    control->Widget()->setObjectName(QString::fromLatin1(name));
    // The vector owns the controls through pointers, so the returned address stays valid as more
    // are added.
    controls_.emplace_back(name, std::move(control));
    return controls_.back().second.get();
}

// Links neighbours in ascending order, as QWidget::setTabOrder expects of a chain: orders 2, 0, 1
// give the calls (0, 1) and (1, 2). Equal numbers keep the order of the description.
void TForm::SetTabOrder(const std::vector<std::pair<int, TControl*>>& order) {
    auto sorted = order;
    std::stable_sort(sorted.begin(), sorted.end(),
                     [](const auto& a, const auto& b) { return a.first < b.first; });
    for (size_t i = 1; i < sorted.size(); ++i)
        QWidget::setTabOrder(sorted[i - 1].second->Widget(), sorted[i].second->Widget());
}

// The handler runs last, so it can draw on a canvas of the new size and read controls already
// moved.
void TForm::SurfaceResized(int width, int height) {
    Canvas->Resize(width, height, color_);
    for (auto& [name, control] : controls_)
        control->ParentResized(width, height);
    CallEvent(OnResize, this);
}

// With duplicate names the control added first is found.
TControl* TForm::FindComponent(const char* name) const {
    for (const auto& [control_name, control] : controls_)
        if (control_name == name)
            return control.get();
    return nullptr;
}

int TForm::Width() const { return surface_->frameGeometry().width(); }
int TForm::Height() const { return surface_->frameGeometry().height(); }
int TForm::ClientWidth() const { return surface_->width(); }
int TForm::ClientHeight() const { return surface_->height(); }

// Qt keeps the size within the minimum set in Build, so the client area can end up larger than
// asked.
void TForm::SetClientSize(int width, int height) { surface_->resize(width, height); }

QString TForm::Caption() const { return surface_->windowTitle(); }

void TForm::Show() { surface_->show(); }
void TForm::Hide() { surface_->hide(); }

QWidget* TForm::Widget() const { return surface_; }

}  // namespace gridlet::toolkit
