/*
 * Draws three raster images with QPainter: a 500 by 350 about picture, an application icon at any
 * size, and a 32 by 32 cursor. The about picture is built up in layers: PaperGround first writes
 * every pixel of a textured, vignetted ground, then a painter adds ink-wash hills, a double frame,
 * a vertical title slip, the title text and a seal. Seal draws the vermilion stamp for both the
 * about picture and the icon. Each public function creates its own image and painter and returns
 * the image, so the functions share no state.
 */
#include "resources/drawpictures.h"

#include <QFont>
#include <QLinearGradient>
#include <QPainter>
#include <QPainterPath>
#include <QRadialGradient>
#include <QString>
#include <algorithm>
#include <cmath>

#include "resources/artworkpalette.h"

namespace artwork {

namespace {

// A square seal with four characters, read from the right column down.
void Seal(QPainter& p, const QRectF& box, const QString& glyphs, const QColor& colour) {
    // All sizes scale with box.width(): a 56-pixel seal gets a corner radius of about 3.4 and a
    // 1.7-pixel inner border set 5 pixels in.
    p.setPen(Qt::NoPen);
    p.setBrush(colour);
    p.drawRoundedRect(box, box.width() * 0.06, box.width() * 0.06);
    p.setPen(QPen(QColor(250, 238, 224), box.width() * 0.03));
    p.setBrush(Qt::NoBrush);
    const double inset = box.width() * 0.09;
    p.drawRect(box.adjusted(inset, inset, -inset, -inset));
    QFont font(QStringLiteral("Noto Serif CJK JP"));
    // std::max keeps the pixel size at least 1. In the icon the 16-unit box gives int(5.44) = 5
    // design units.
    font.setPixelSize(std::max(1, static_cast<int>(box.width() * 0.34)));
    font.setBold(true);
    p.setFont(font);
    p.setPen(QColor(250, 238, 224));
    const QRectF inner = box.adjusted(inset * 1.4, inset * 1.2, -inset * 1.4, -inset * 1.6);
    const double half = inner.width() / 2;
    // Glyphs 0 and 1 fill the right column and 2 and 3 the left, with i % 2 choosing the upper or
    // lower cell. Fewer than four glyphs leave cells empty, and an empty string draws only the
    // square and its border.
    for (int i = 0; i < 4 && i < glyphs.size(); ++i) {
        const double x = i < 2 ? inner.left() + half : inner.left();
        const double y = inner.top() + (i % 2) * inner.height() / 2;
        p.drawText(QRectF(x, y, half, inner.height() / 2), Qt::AlignCenter, glyphs.mid(i, 1));
    }
}

void PaperGround(QImage& image, int seed) {
    for (int y = 0; y < image.height(); ++y) {
        for (int x = 0; x < image.width(); ++x) {
            // The per-pixel hash, shifted by 0.5 and scaled by 7, is mixed with a slanted noise
            // term that runs along x + 29y and whose seed changes with y % 5.
            const double fibre = (Hash(x, y, seed) - 0.5) * 7.0 +
                                 PeriodicNoise(x + y * 29.0, image.width(), seed + y % 5) * 3.0;
            const double dx = (x - image.width() / 2.0) / image.width();
            const double dy = (y - image.height() / 2.0) / image.height();
            // The factor is 1.0 at the centre and 1 - 0.22 * 0.5 * 2.2 = 0.758 at a corner, where
            // dx = dy = 0.5. The edges are therefore about a quarter darker.
            const double vignette = 1.0 - 0.22 * (dx * dx + dy * dy) * 2.2;
            // The blue channel takes only 0.9 of the fibre. Each channel is multiplied by the
            // vignette before Clamp255.
            image.setPixel(
                x, y,
                qRgb(Clamp255((244 + fibre) * vignette), Clamp255((234 + fibre) * vignette),
                     Clamp255((212 + fibre * 0.9) * vignette)));
        }
    }
}

}  // namespace

QImage DrawAboutPicture() {
    constexpr int kWidth = 500;
    constexpr int kHeight = 350;
    // There is no alpha channel and no fill, because PaperGround writes every pixel.
    QImage image(kWidth, kHeight, QImage::Format_RGB32);
    // The ground goes in before the painter opens, so everything after it is drawn on top.
    PaperGround(image, 21);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    p.setRenderHint(QPainter::TextAntialiasing);

    // Hills in ink wash, three layers fading into the distance.
    const struct {
        double base, height, phase;
        int alpha;
    } layers[] = {{250, 70, 0.3, 28}, {272, 55, 1.9, 46}, {300, 40, 3.1, 70}};
    for (const auto& layer : layers) {
        QPainterPath hill;
        hill.moveTo(16, kHeight - 16);
        for (int x = 16; x <= kWidth - 16; x += 4) {
            const double u = x / static_cast<double>(kWidth);
            // The sine weights add up to 1, so the ridge stays within ±height of base. The sin(u *
            // pi) envelope flattens it toward the sides: it is 1 at x = 250 and about 0.1 at x =
            // 16.
            const double y = layer.base - layer.height *
                                              (0.55 * std::sin(u * 5.1 + layer.phase) +
                                               0.30 * std::sin(u * 11.3 + layer.phase * 2) +
                                               0.15 * std::sin(u * 23.0 + layer.phase)) *
                                              std::sin(u * kPi);
            hill.lineTo(x, y);
        }
        hill.lineTo(kWidth - 16, kHeight - 16);
        hill.closeSubpath();
        // The gradient runs from the ridge's highest possible point down to the bottom edge, so
        // each wash fades to transparent downward.
        QLinearGradient wash(0, layer.base - layer.height, 0, kHeight);
        wash.setColorAt(0.0, QColor(40, 48, 60, layer.alpha));
        wash.setColorAt(1.0, QColor(40, 48, 60, 0));
        p.setPen(Qt::NoPen);
        p.setBrush(wash);
        p.drawPath(hill);
    }

    // Double frame with cut corners.
    p.setBrush(Qt::NoBrush);
    p.setPen(QPen(kInk, 2.4));
    p.drawRect(QRectF(12, 12, kWidth - 24, kHeight - 24));
    p.setPen(QPen(kInk, 0.9));
    p.drawRect(QRectF(18, 18, kWidth - 36, kHeight - 36));
    p.setPen(QPen(kGold, 1.2));
    // The gold dots mark the corners of the inner rectangle.
    for (const QPointF corner : {QPointF(18, 18), QPointF(kWidth - 18, 18),
                                 QPointF(18, kHeight - 18), QPointF(kWidth - 18, kHeight - 18)}) {
        p.drawEllipse(corner, 4, 4);
    }

    // Title slip on the right, as on a bound volume's cover.
    const QRectF slip(kWidth - 86, 40, 42, 190);
    p.setPen(QPen(kInk, 1.0));
    p.setBrush(QColor(250, 246, 234));
    p.drawRect(slip);
    p.drawRect(slip.adjusted(3, 3, -3, -3));
    QFont slipFont(QStringLiteral("Noto Serif CJK JP"));
    slipFont.setPixelSize(24);
    p.setFont(slipFont);
    p.setPen(kInk);
    const QString slipText = QStringLiteral("漢籍全文検索");
    // Each character gets a 29-pixel cell starting 8 pixels below the slip's top. Six characters
    // end at 182, inside the 190-pixel slip.
    for (qsizetype i = 0; i < slipText.size(); ++i) {
        p.drawText(
            QRectF(slip.left(), slip.top() + 8 + 29.0 * static_cast<double>(i), slip.width(), 29),
            Qt::AlignCenter, slipText.mid(i, 1));
    }

    // The name.
    QFont title(QStringLiteral("DejaVu Serif"));
    title.setPixelSize(64);
    title.setLetterSpacing(QFont::AbsoluteSpacing, 3);
    p.setFont(title);
    p.setPen(QColor(255, 252, 240, 180));
    // A translucent light copy is drawn first, shifted 2 pixels down and 1.5 right. The ink text
    // is then drawn over it, leaving a pale edge.
    p.drawText(QRectF(40, 70 + 2, 340, 90).translated(1.5, 0), Qt::AlignCenter,
               QStringLiteral("Orvale"));
    p.setPen(kInk);
    p.drawText(QRectF(40, 70, 340, 90), Qt::AlignCenter, QStringLiteral("Orvale"));

    p.setPen(QPen(kGold, 1.2));
    // The rule and its dot are centred on x = 210, the middle of the 40 to 380 text box.
    p.drawLine(QPointF(90, 168), QPointF(330, 168));
    p.setBrush(kGold);
    p.drawEllipse(QPointF(210, 168), 2.4, 2.4);

    QFont subtitle(QStringLiteral("Noto Serif CJK JP"));
    subtitle.setPixelSize(17);
    subtitle.setLetterSpacing(QFont::AbsoluteSpacing, 4);
    p.setFont(subtitle);
    p.setPen(QColor(80, 60, 44));
    p.drawText(QRectF(40, 178, 340, 30), Qt::AlignCenter,
               QStringLiteral("古典漢籍の閲覧と全文検索"));

    QFont version(QStringLiteral("DejaVu Serif"));
    version.setPixelSize(13);
    version.setItalic(true);
    p.setFont(version);
    p.setPen(QColor(96, 78, 60));
    p.drawText(QRectF(40, 212, 340, 22), Qt::AlignCenter, QStringLiteral("Version 0.1"));

    // The 56-pixel seal spans (392, 252) to (448, 308), inside the inner frame.
    Seal(p, QRectF(kWidth - 108, kHeight - 98, 56, 56), QStringLiteral("典籍之印"), kVermilion);
    return image;
}

QImage DrawAppIcon(int size) {
    // The image starts transparent, so anything outside the rounded shapes stays see-through.
    QImage image(size, size, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    // Drawing uses a 64-unit design grid. For example, size 32 gives s = 0.5.
    const double s = size / 64.0;
    p.scale(s, s);
    // Pages seen from the fore-edge, then the cover.
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(236, 226, 204));
    // The page block is drawn first, offset right and down. The cover covers most of it, leaving
    // the page edges showing at x 54 to 58.
    p.drawRoundedRect(QRectF(12, 6, 46, 55), 3, 3);
    p.setPen(QPen(QColor(190, 176, 150), 0.8));
    for (double y = 9; y < 60; y += 2.6) p.drawLine(QPointF(55, y), QPointF(57.5, y));
    QLinearGradient cover(0, 3, 0, 58);
    cover.setColorAt(0, QColor(52, 72, 112));
    cover.setColorAt(1, QColor(28, 40, 66));
    p.setPen(QPen(QColor(18, 26, 44), 1.2));
    p.setBrush(cover);
    p.drawRoundedRect(QRectF(6, 3, 48, 55), 3, 3);
    // Stitching along the right edge.
    p.setPen(QPen(QColor(226, 214, 190), 1.6));
    p.drawLine(QPointF(46, 4), QPointF(46, 57));
    for (double y : {12.0, 23.0, 34.0, 45.0}) p.drawLine(QPointF(46, y), QPointF(54, y));
    // Title slip.
    p.setPen(QPen(QColor(120, 100, 80), 0.8));
    p.setBrush(kPaper);
    p.drawRect(QRectF(11, 8, 12, 36));
    // The title marks appear only from 32 pixels, and the seal glyphs only from 48. Smaller icons
    // get a blank seal with just its border.
    if (size >= 32) {
        p.setPen(QPen(kInk, 1.6, Qt::SolidLine, Qt::RoundCap));
        for (double y : {13.0, 19.0, 25.0, 31.0}) p.drawLine(QPointF(15, y), QPointF(19, y));
    }
    Seal(p, QRectF(28, 38, 16, 16), size >= 48 ? QStringLiteral("典籍之印") : QString(),
         kVermilion);
    return image;
}

QImage DrawCursor() {
    QImage image(32, 32, QImage::Format_ARGB32_Premultiplied);
    image.fill(Qt::transparent);
    QPainter p(&image);
    p.setRenderHint(QPainter::Antialiasing);
    QPainterPath arrow;
    arrow.moveTo(3, 16);
    arrow.lineTo(10, 9);
    arrow.lineTo(10, 13.5);
    arrow.lineTo(22, 13.5);
    arrow.lineTo(22, 9);
    arrow.lineTo(29, 16);
    arrow.lineTo(22, 23);
    arrow.lineTo(22, 18.5);
    arrow.lineTo(10, 18.5);
    arrow.lineTo(10, 23);
    arrow.closeSubpath();
    // The arrow is drawn twice. The white pass with a 2.5 pen reaches 1.25 beyond the path, and
    // the dark fill without a pen then leaves that white rim.
    p.setPen(QPen(Qt::white, 2.5, Qt::SolidLine, Qt::RoundCap, Qt::RoundJoin));
    p.setBrush(Qt::white);
    p.drawPath(arrow);
    p.setPen(Qt::NoPen);
    p.setBrush(QColor(30, 22, 16));
    p.drawPath(arrow);
    p.setBrush(kVermilion);
    // The grip spans x 14.8 to 17.2 and y 11 to 21, so it is centred on (16, 16).
    p.drawRect(QRectF(14.8, 11, 2.4, 10));
    return image;
}

}  // namespace artwork
