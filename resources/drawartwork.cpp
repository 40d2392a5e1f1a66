// orvale-artwork: draws every picture in resources/ with QPainter, so the
// artwork can be regenerated and reviewed like code. Writes PNG files into the
// folder given as the only argument:
//
//   QT_QPA_PLATFORM=offscreen build/<dir>/bin/orvale-artwork resources
//
// The toolbar strips are drawn antialiased and then laid onto the exact texture
// pixels that will lie behind each image on the toolbar (the layout of toolbar
// 128), so their soft edges meet the texture; only fully transparent pixels
// are left magenta for the toolbar to replace. Fonts: DejaVu Serif and Noto
// Serif CJK JP (Debian packages fonts-dejavu-core and fonts-noto-cjk).
#include <QDir>
#include <QFont>
#include <QGuiApplication>
#include <QImage>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <cmath>
#include <cstdint>
#include <cstdio>
#include <vector>

#include "panel/scrolltoolbar.h"
#include "resources/artworkpalette.h"
#include "resources/drawpictures.h"
#include "widgets/imagestrip.h"

namespace artwork {

namespace {

// Warm silk: fine horizontal threads, a faint weave and a soft fold of light,
// all periodic across the width so the texture tiles without a seam.
QImage DrawTexture(int width, int height) {
    // Format_RGB888 holds three bytes per pixel in red, green, blue order, which the writes below
    // rely on.
    QImage image(width, height, QImage::Format_RGB888);
    for (int y = 0; y < height; ++y) {
        // One tone for the whole row, so the threads read as horizontal bands.
        const double threadTone = PeriodicNoise(y * 13.0, width, 11) * 5.0;
        // Darkens toward the bottom by up to a tenth: factor 1.0 on row 0 and 0.9 on the last row.
        // The division needs a height of at least 2.
        const double vertical = 1.0 - 0.10 * std::pow(static_cast<double>(y) / (height - 1), 2.0);
        for (int x = 0; x < width; ++x) {
            // Adding y * 37 to x gives each row its own phase while staying periodic in x over
            // width; the seed also changes per row.
            const double thread = PeriodicNoise(x + y * 37.0, width, 100 + y) * 4.0;
            // A checkerboard of ±1.5 plus a darker column every third pixel. With the 600-pixel
            // width used by WriteArtwork, both periods divide the width, so the weave tiles too.
            const double weave = ((x + y) % 2 == 0 ? 1.5 : -1.5) + (x % 3 == 0 ? -1.0 : 0.5);
            const double fibre = (Hash(x, y, 3) - 0.5) * 6.0;
            // Broad variation along x, the same on every row.
            const double cloud = PeriodicNoise(x, width, 5) * 6.0;
            const double tone = threadTone + thread + weave + fibre + cloud;
            // With tone 0 on row 0 the base is 231, 218, 190, and the lit edge below raises it to
            // 245, 232, 202.
            double r = (231 + tone) * vertical;
            double g = (218 + tone * 0.95) * vertical;
            double b = (190 + tone * 0.85) * vertical;
            if (y == 0) r += 14, g += 14, b += 12;  // a lit upper edge
            if (y >= height - 2) {                  // a darker lower edge
                // Applied after the vertical factor: the last row keeps 72 percent, the row above
                // it 86 percent.
                const double shade = y == height - 1 ? 0.72 : 0.86;
                r *= shade, g *= shade, b *= shade;
            }
            uchar* pixel = image.scanLine(y) + 3 * x;
            pixel[0] = static_cast<uchar>(Clamp255(r));
            pixel[1] = static_cast<uchar>(Clamp255(g));
            pixel[2] = static_cast<uchar>(Clamp255(b));
        }
    }
    return image;
}

// The three states of the toolbar strips, drawn by WriteArtwork as bmp172, bmp173 and bmp174.
enum class Look { Normal, Disabled, Hot };

// ink outlines the shapes, accent colours the marks, and fill paints the surfaces.
struct Pens {
    QColor ink;
    QColor accent;
    QColor fill;
};

Pens PensFor(Look look) {
    switch (look) {
        case Look::Disabled:
            // The disabled fill has alpha 150, so the texture shows through the faded shapes.
            return {kFaded, QColor(170, 150, 136), QColor(236, 230, 218, 150)};
        case Look::Hot:
            return {kInkHot, kVermilionHot, QColor(255, 251, 240)};
        case Look::Normal:
        default:
            return {kInk, kVermilion, kPaper};
    }
}

// Round caps and joins, with width in pixels of the 40-pixel icons.
QPen Stroke(const QColor& colour, double width = 2.2) {
    return QPen(colour, width, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin);
}

// A leaf of paper with a folded corner.
void Leaf(QPainter& p, const QRectF& r, const Pens& pens, bool lines = true) {
    // The folded corner takes 28 percent of the width: 4.48 px for a 16-pixel leaf.
    const double fold = r.width() * 0.28;
    QPainterPath path;
    path.moveTo(r.topLeft());
    path.lineTo(r.right() - fold, r.top());
    path.lineTo(r.right(), r.top() + fold);
    path.lineTo(r.bottomRight());
    path.lineTo(r.bottomLeft());
    path.closeSubpath();
    p.setPen(Stroke(pens.ink, 1.8));
    p.setBrush(pens.fill);
    p.drawPath(path);
    QPainterPath corner;
    corner.moveTo(r.right() - fold, r.top());
    corner.lineTo(r.right() - fold, r.top() + fold);
    corner.lineTo(r.right(), r.top() + fold);
    // The crease is stroked with no brush, so only its two lines show over the leaf.
    p.setBrush(Qt::NoBrush);
    p.drawPath(corner);
    if (!lines) return;
    // Vertical lines of text, read from the right.
    p.setPen(Stroke(pens.ink, 1.2));
    // For the leaf at 12,9 of width 16, lines fall at x 20.52 and 16.92; 13.32 is past left + 2.5
    // = 14.5, so two lines are drawn.
    for (double x = r.right() - fold - 3; x > r.left() + 2.5; x -= 3.6) {
        p.drawLine(QPointF(x, r.top() + fold + 2), QPointF(x, r.bottom() - 3));
    }
}

// A thread-bound volume: cover, title slip and stitching on the right.
void Volume(QPainter& p, const QRectF& r, const Pens& pens) {
    p.setPen(Stroke(pens.ink, 1.8));
    p.setBrush(pens.fill);
    // The back cover, shifted 2.5 px left and down, is drawn first so the front cover hides all of
    // it but an edge.
    p.drawRoundedRect(r.translated(-2.5, 2.5), 1.5, 1.5);
    p.drawRoundedRect(r, 1.5, 1.5);
    p.setPen(Stroke(pens.ink, 1.3));
    // Spine 4 px inside the right edge, with four stitches at fifths of the height running out to
    // the edge.
    const double spine = r.right() - 4;
    p.drawLine(QPointF(spine, r.top() + 1), QPointF(spine, r.bottom() - 1));
    for (int i = 1; i <= 4; ++i) {
        const double y = r.top() + r.height() * i / 5.0;
        p.drawLine(QPointF(spine, y), QPointF(r.right(), y));
    }
    p.setPen(Qt::NoPen);
    p.setBrush(pens.accent);
    p.drawRect(QRectF(r.left() + 3, r.top() + 3, 4, r.height() * 0.42));
}

// Strokes an open V with its point at tip. left puts the arms to the right of tip, so it points
// left; size is half its height, and the arms reach 0.6 × size across. A halo with alpha above 0
// is stroked 2.4 px wider first, so 1.2 px of it shows on each side.
void Chevron(QPainter& p, QPointF tip, double size, bool left, const QColor& colour,
             double width = 2.6, const QColor& halo = Qt::transparent) {
    const double dx = left ? size * 0.6 : -size * 0.6;
    QPainterPath path;
    path.moveTo(tip.x() + dx, tip.y() - size);
    path.lineTo(tip);
    path.lineTo(tip.x() + dx, tip.y() + size);
    p.setBrush(Qt::NoBrush);
    if (halo.alpha() > 0) {
        // A paper-coloured edge keeps the mark apart from what lies under it.
        p.setPen(Stroke(halo, width + 2.4));
        p.drawPath(path);
    }
    p.setPen(Stroke(colour, width));
    p.setBrush(Qt::NoBrush);
    p.drawPath(path);
}

// Fixed coordinates in the 40-pixel icon: a lens holding three strokes of text, and a thick handle
// to its lower right.
void Magnifier(QPainter& p, const Pens& pens) {
    p.setPen(Stroke(pens.ink, 2.4));
    p.setBrush(pens.fill);
    p.drawEllipse(QPointF(16, 17), 8.5, 8.5);
    p.setPen(Stroke(pens.ink, 1.2));
    p.drawLine(QPointF(13, 13.5), QPointF(13, 21));
    p.drawLine(QPointF(16.5, 12.5), QPointF(16.5, 22));
    p.drawLine(QPointF(20, 14.5), QPointF(20, 20));
    p.setPen(Stroke(pens.ink, 4.0));
    p.drawLine(QPointF(22.5, 23.5), QPointF(29.5, 30.5));
}

// up puts the point size above centre and the base 0.6 × size below it; down mirrors this.
void Triangle(QPainter& p, QPointF centre, double size, bool up, const QColor& colour) {
    QPainterPath path;
    const double s = up ? -1 : 1;
    path.moveTo(centre.x(), centre.y() + s * size);
    path.lineTo(centre.x() - size, centre.y() - s * size * 0.6);
    path.lineTo(centre.x() + size, centre.y() - s * size * 0.6);
    path.closeSubpath();
    p.setPen(Stroke(colour, 1.2));
    p.setBrush(colour);
    p.drawPath(path);
}

// index is the image's place in the strip, 0 to 9; any other value draws nothing.
void DrawToolbarIcon(QPainter& p, int index, Look look) {
    const Pens pens = PensFor(look);
    switch (index) {
        case 0: {  // select all: a page inside selection corners
            Leaf(p, QRectF(12, 9, 16, 22), pens);
            p.setPen(Stroke(pens.accent, 2.0));
            const QRectF box(6, 4, 28, 32);
            // Each corner mark has two arms 6 px long.
            const double c = 6;
            p.drawPolyline(QList<QPointF>{
                {box.left(), box.top() + c}, box.topLeft(), {box.left() + c, box.top()}});
            p.drawPolyline(QList<QPointF>{
                {box.right() - c, box.top()}, box.topRight(), {box.right(), box.top() + c}});
            p.drawPolyline(QList<QPointF>{
                {box.left(), box.bottom() - c}, box.bottomLeft(), {box.left() + c, box.bottom()}});
            p.drawPolyline(QList<QPointF>{{box.right() - c, box.bottom()},
                                          box.bottomRight(),
                                          {box.right(), box.bottom() - c}});
            break;
        }
        case 1:  // copy: two leaves
            Leaf(p, QRectF(7, 5, 17, 23), pens, false);
            Leaf(p, QRectF(15, 12, 17, 23), pens);
            break;
        case 2: {  // print
            p.setPen(Stroke(pens.ink, 1.8));
            p.setBrush(pens.fill);
            p.drawRect(QRectF(12, 5, 16, 10));
            p.setBrush(pens.ink);
            p.drawRoundedRect(QRectF(5, 14, 30, 13), 2.5, 2.5);
            p.setBrush(pens.fill);
            p.drawRect(QRectF(11, 22, 18, 13));
            p.setPen(Stroke(pens.ink, 1.2));
            p.drawLine(QPointF(14, 26), QPointF(26, 26));
            p.drawLine(QPointF(14, 29), QPointF(26, 29));
            p.drawLine(QPointF(14, 32), QPointF(22, 32));
            p.setPen(Qt::NoPen);
            p.setBrush(pens.accent);
            p.drawEllipse(QPointF(30, 18), 1.6, 1.6);
            break;
        }
        case 3:  // previous volume
            Volume(p, QRectF(14, 6, 19, 27), pens);
            // Two chevrons 6 px apart, with a halo in the fill colour so they stand clear of the
            // volume behind them.
            Chevron(p, QPointF(4.5, 26), 5.5, true, pens.accent, 2.8, pens.fill);
            Chevron(p, QPointF(10.5, 26), 5.5, true, pens.accent, 2.8, pens.fill);
            break;
        case 4:  // previous page
            Leaf(p, QRectF(13, 6, 19, 28), pens);
            Chevron(p, QPointF(6, 20), 6.5, true, pens.accent, 3.0);
            break;
        case 5:  // next page
            Leaf(p, QRectF(8, 6, 19, 28), pens);
            Chevron(p, QPointF(34, 20), 6.5, false, pens.accent, 3.0);
            break;
        case 6:  // next volume
            Volume(p, QRectF(9, 6, 19, 27), pens);
            Chevron(p, QPointF(29.5, 26), 5.5, false, pens.accent, 2.8, pens.fill);
            Chevron(p, QPointF(35.5, 26), 5.5, false, pens.accent, 2.8, pens.fill);
            break;
        case 7:  // previous hit
            Magnifier(p, pens);
            Triangle(p, QPointF(31, 10), 5, true, pens.accent);
            break;
        case 8:  // next hit
            Magnifier(p, pens);
            Triangle(p, QPointF(31, 11), 5, false, pens.accent);
            break;
        case 9: {  // about: a round seal with a serif i
            p.setPen(Stroke(pens.accent, 2.2));
            p.setBrush(pens.fill);
            p.drawEllipse(QPointF(20, 20), 14, 14);
            p.setPen(Stroke(pens.accent, 1.0));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(20, 20), 11, 11);
            // Needs the DejaVu Serif font to be installed; the italic bold i is centred inside the
            // inner ring.
            QFont font(QStringLiteral("DejaVu Serif"));
            font.setPixelSize(20);
            font.setBold(true);
            font.setItalic(true);
            p.setFont(font);
            p.setPen(pens.ink);
            p.drawText(QRectF(6, 6, 28, 28), Qt::AlignCenter, QStringLiteral("i"));
            break;
        }
        default:
            break;
    }
}

// Lays an antialiased icon over the texture pixels behind it; fully
// transparent pixels stay magenta. A covered pixel that happens to equal
// magenta is nudged so that the toolbar does not replace it.
void PlaceOnStrip(QImage& strip, int stripLeft, const QImage& icon, const QImage& texture,
                  int textureLeft, int textureTop) {
    // icon must be premultiplied ARGB32, since its scan lines are read as QRgb.
    for (int y = 0; y < icon.height(); ++y) {
        const auto* source = reinterpret_cast<const QRgb*>(icon.constScanLine(y));
        for (int x = 0; x < icon.width(); ++x) {
            const QRgb c = source[x];
            const int alpha = qAlpha(c);
            QRgb out = widgets::kMaskMagenta;
            if (alpha > 0) {
                const int tx = textureLeft + x;
                const int ty = textureTop + y;
                // Background used for icon pixels that lie outside the texture.
                QRgb back = qRgb(212, 208, 200);
                if (tx >= 0 && tx < texture.width() && ty >= 0 && ty < texture.height()) {
                    back = texture.pixel(tx, ty);
                }
                // Premultiplied source over opaque background.
                const auto over = [&](int s, int b) { return s + b * (255 - alpha) / 255; };
                out = qRgb(over(qRed(c), qRed(back)), over(qGreen(c), qGreen(back)),
                           over(qBlue(c), qBlue(back)));
                // Compared on the colour channels alone; dropping red to 254 keeps the pixel's
                // look.
                if ((out & 0xFFFFFF) == widgets::kMaskMagenta) out = qRgb(254, 0, 255);
            }
            // strip is RGB888, so each pixel takes three bytes, at column stripLeft + x.
            uchar* pixel = strip.scanLine(y) + 3 * (stripLeft + x);
            pixel[0] = static_cast<uchar>(qRed(out));
            pixel[1] = static_cast<uchar>(qGreen(out));
            pixel[2] = static_cast<uchar>(qBlue(out));
        }
    }
}

QImage DrawToolbarStrip(Look look, const QImage& texture) {
    constexpr int kSize = 40;
    constexpr int kCount = 10;
    QImage strip(kSize * kCount, kSize, QImage::Format_RGB888);
    // Copies the layout of toolbar 128 into the vector that StripImageOrigins takes.
    const std::vector<int> items(panel::kToolbar128Items.begin(), panel::kToolbar128Items.end());
    // origins[i] is the texture x that the strip's image i is laid over.
    const std::vector<int> origins = widgets::StripImageOrigins(items, kCount, kSize);
    // Image row k from the bottom lies on texture row k + 4 from the bottom.
    const int textureTop = texture.height() - widgets::kStripVerticalOffset - kSize;
    for (int i = 0; i < kCount; ++i) {
        // Premultiplied ARGB, as PlaceOnStrip expects, cleared so that untouched pixels stay fully
        // transparent and become magenta.
        QImage icon(kSize, kSize, QImage::Format_ARGB32_Premultiplied);
        icon.fill(Qt::transparent);
        QPainter p(&icon);
        p.setRenderHint(QPainter::Antialiasing);
        p.setRenderHint(QPainter::TextAntialiasing);
        if (look == Look::Hot) {
            // The hot glow is painted before the icon, so it lies under it.
            QRadialGradient glow(QPointF(20, 20), 19);
            glow.setColorAt(0.0, QColor(255, 250, 232, 140));
            glow.setColorAt(0.7, QColor(255, 246, 220, 55));
            glow.setColorAt(1.0, QColor(255, 246, 220, 0));
            p.setPen(Qt::NoPen);
            p.setBrush(glow);
            p.drawEllipse(QPointF(20, 20), 19, 19);
        }
        // Fades the whole disabled icon on top of its already faded pens.
        if (look == Look::Disabled) p.setOpacity(0.75);
        DrawToolbarIcon(p, i, look);
        // Ends the painting before PlaceOnStrip reads the icon's pixels.
        p.end();
        PlaceOnStrip(strip, i * kSize, icon, texture, origins[static_cast<size_t>(i)], textureTop);
    }
    return strip;
}

// The "<" and ">" result-paging buttons: normal, pressed, hover, disabled.
QImage DrawPagingStrip(bool left) {
    // Four 32-pixel frames side by side on a transparent 128x32 strip: normal, pressed, hover and
    // disabled.
    constexpr int kSize = 32;
    QImage strip(kSize * 4, kSize, QImage::Format_ARGB32_Premultiplied);
    strip.fill(Qt::transparent);
    QPainter p(&strip);
    p.setRenderHint(QPainter::Antialiasing);
    for (int frame = 0; frame < 4; ++frame) {
        const bool pressed = frame == 1;
        const bool hover = frame == 2;
        const bool disabled = frame == 3;
        // A pressed button moves 0.6 px right and down, as if pushed in.
        const QPointF centre(frame * kSize + 16 + (pressed ? 0.6 : 0), 16 + (pressed ? 0.6 : 0));
        if (!disabled) {  // soft shadow
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(60, 40, 20, pressed ? 20 : 45));
            // The shadow sits 0.8 px right and 1.4 px below the face; pressed frames get a lighter
            // one, disabled frames none.
            p.drawEllipse(centre + QPointF(0.8, 1.4), 13.2, 13.2);
        }
        QLinearGradient face(centre.x(), centre.y() - 13, centre.x(), centre.y() + 13);
        if (disabled) {
            face.setColorAt(0, QColor(238, 234, 226));
            face.setColorAt(1, QColor(222, 217, 208));
        } else if (pressed) {
            face.setColorAt(0, QColor(214, 196, 164));
            face.setColorAt(1, QColor(236, 224, 198));
        } else if (hover) {
            face.setColorAt(0, QColor(255, 250, 236));
            face.setColorAt(1, QColor(240, 222, 186));
        } else {
            face.setColorAt(0, QColor(251, 245, 230));
            face.setColorAt(1, QColor(230, 216, 188));
        }
        const QColor rim = disabled ? QColor(190, 182, 170) : hover ? kVermilion : kInk;
        p.setPen(QPen(rim, hover ? 1.6 : 1.3));
        p.setBrush(face);
        p.drawEllipse(centre, 12.8, 12.8);
        const QColor mark = disabled ? QColor(184, 176, 164) : hover ? kVermilionHot : kInk;
        // The tip moves 4 px in the direction the chevron points.
        const QPointF tip = centre + QPointF(left ? -4.0 : 4.0, 0);
        Chevron(p, tip, 6.0, left, mark, 3.0);
    }
    return strip;
}

// Tree images: a closed thread-bound volume (160) and an open one (159).
QImage DrawTreeImage(bool open) {
    // A transparent 20x20 image, stored by WriteArtwork as bmp159 when open and bmp160 when
    // closed.
    QImage image(20, 20, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    if (!open) {
        // Closed: an indigo cover with stitching along the right and a paper title slip with a
        // vermilion seal.
        p.setPen(QPen(QColor(22, 30, 50), 1));
        p.setBrush(kIndigo);
        p.drawRoundedRect(QRectF(3.5, 1.5, 13, 17), 1, 1);
        p.setPen(QPen(QColor(210, 200, 180), 0.9));
        for (double y : {4.5, 8.0, 11.5, 15.0}) p.drawLine(QPointF(13.5, y), QPointF(16.5, y));
        p.drawLine(QPointF(13.5, 2), QPointF(13.5, 18));
        p.setPen(Qt::NoPen);
        p.setBrush(kPaper);
        p.drawRect(QRectF(5.5, 3.5, 3.5, 9));
        p.setBrush(kVermilion);
        p.drawRect(QRectF(6.3, 4.5, 1.9, 1.9));
    } else {
        // Open: two curved pages meeting at x 10 over an indigo cover, with faint lines of text.
        QPainterPath leftPage;
        leftPage.moveTo(10, 5);
        leftPage.cubicTo(7, 3.5, 4, 3.5, 1.5, 4.5);
        leftPage.lineTo(1.5, 16.5);
        leftPage.cubicTo(4, 15.5, 7, 15.5, 10, 17);
        leftPage.closeSubpath();
        QPainterPath rightPage;
        rightPage.moveTo(10, 5);
        rightPage.cubicTo(13, 3.5, 16, 3.5, 18.5, 4.5);
        rightPage.lineTo(18.5, 16.5);
        rightPage.cubicTo(16, 15.5, 13, 15.5, 10, 17);
        rightPage.closeSubpath();
        p.setPen(Qt::NoPen);
        p.setBrush(kIndigo);
        p.drawRoundedRect(QRectF(0.5, 6, 19, 12.5), 1.5, 1.5);
        p.setPen(QPen(kInk, 0.9));
        p.setBrush(QColor(252, 248, 236));
        p.drawPath(leftPage);
        p.drawPath(rightPage);
        p.setPen(QPen(QColor(150, 130, 110), 0.7));
        for (double x : {4.5, 7.0}) p.drawLine(QPointF(x, 7.0), QPointF(x, 13.6));
        for (double x : {13.0, 15.5}) p.drawLine(QPointF(x, 7.0), QPointF(x, 11.0));
        p.setPen(Qt::NoPen);
        p.setBrush(kVermilion);
        p.drawRect(QRectF(15.2, 12.2, 2.2, 2.2));
    }
    return image;
}

bool Save(const QImage& image, const QDir& folder, const QString& name) {
    const QString path = folder.filePath(name);
    // On failure the path goes to stderr; on success the name and size are printed to stdout.
    if (!image.save(path, "PNG")) {
        std::fprintf(stderr, "orvale-artwork: cannot write %s\n", qPrintable(path));
        return false;
    }
    std::printf("%s %dx%d\n", qPrintable(name), image.width(), image.height());
    return true;
}

}  // namespace

// Writes every picture into folder; false when one could not be written.
bool WriteArtwork(const QDir& folder) {
    // The texture is saved and also passed to the three toolbar strips as their background.
    const QImage texture = DrawTexture(600, 47);
    bool ok = Save(texture, folder, QStringLiteral("bmp171.png"));
    // Save comes before && ok, so every picture is still written after an earlier failure, and ok
    // stays false once one fails.
    ok = Save(DrawToolbarStrip(Look::Normal, texture), folder, QStringLiteral("bmp172.png")) && ok;
    ok =
        Save(DrawToolbarStrip(Look::Disabled, texture), folder, QStringLiteral("bmp173.png")) && ok;
    ok = Save(DrawToolbarStrip(Look::Hot, texture), folder, QStringLiteral("bmp174.png")) && ok;
    ok = Save(DrawPagingStrip(true), folder, QStringLiteral("bmp184.png")) && ok;
    ok = Save(DrawPagingStrip(false), folder, QStringLiteral("bmp185.png")) && ok;
    ok = Save(DrawTreeImage(true), folder, QStringLiteral("bmp159.png")) && ok;
    ok = Save(DrawTreeImage(false), folder, QStringLiteral("bmp160.png")) && ok;
    ok = Save(DrawAboutPicture(), folder, QStringLiteral("bmp168.png")) && ok;
    // The same app icon drawn at 64, 16 and 256 pixels.
    ok = Save(DrawAppIcon(64), folder, QStringLiteral("icon128.png")) && ok;
    ok = Save(DrawAppIcon(16), folder, QStringLiteral("icon143.png")) && ok;
    ok = Save(DrawAppIcon(256), folder, QStringLiteral("orvale.png")) && ok;
    ok = Save(DrawCursor(), folder, QStringLiteral("cursor149.png")) && ok;
    return ok;
}

}  // namespace artwork

int main(int argc, char** argv) {
    // Only a platform the caller has not set is forced, and it must be set before QGuiApplication
    // is built.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM")) qputenv("QT_QPA_PLATFORM", "offscreen");
    QGuiApplication app(argc, argv);
    // Checked after QGuiApplication, which takes argc by reference and may remove the Qt options
    // it recognises.
    if (argc != 2) {
        std::fprintf(stderr, "usage: orvale-artwork OUTPUT_FOLDER\n");
        return 2;
    }
    const QDir folder(QString::fromLocal8Bit(argv[1]));
    if (!folder.exists()) {
        std::fprintf(stderr, "orvale-artwork: no folder %s\n", argv[1]);
        return 1;
    }
    // Exit status: 0 when every picture was written, 1 when one failed or the folder is missing, 2
    // for a wrong argument count.
    return artwork::WriteArtwork(folder) ? 0 : 1;
}
