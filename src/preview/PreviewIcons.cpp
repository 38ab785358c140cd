#include "PreviewIcons.h"

#include <QPainter>
#include <QPainterPath>
#include <QPixmap>

namespace preview {

namespace {

const QColor kInk(0x30, 0x40, 0x55);
const QColor kPaper(0xff, 0xff, 0xff);
const QColor kAccent(0x2a, 0x7a, 0xd0);

void drawPage(QPainter& p, const QRectF& r) {
    p.setPen(QPen(kInk, 1.2));
    p.setBrush(kPaper);
    p.drawRect(r);
}

void drawMagnifier(QPainter& p, int sign) {
    p.setPen(QPen(kInk, 2.2, Qt::SolidLine, Qt::RoundCap));
    p.setBrush(QColor(0xdd, 0xee, 0xff));
    p.drawEllipse(QRectF(3, 3, 12, 12));
    p.drawLine(QPointF(13.5, 13.5), QPointF(20.5, 20.5));
    p.setPen(QPen(kAccent, 1.8));
    if (sign != 0) p.drawLine(QPointF(6, 9), QPointF(12, 9));
    if (sign > 0) p.drawLine(QPointF(9, 6), QPointF(9, 12));
}

void drawTriangle(QPainter& p, bool left, double x) {
    QPainterPath path;
    if (left) {
        path.moveTo(x + 7, 5);
        path.lineTo(x, 12);
        path.lineTo(x + 7, 19);
    } else {
        path.moveTo(x, 5);
        path.lineTo(x + 7, 12);
        path.lineTo(x, 19);
    }
    path.closeSubpath();
    p.setPen(Qt::NoPen);
    p.setBrush(kAccent);
    p.drawPath(path);
}

// Draws `kind` on a 24 x 24 design grid.
void draw(QPainter& p, PreviewIcon kind) {
    switch (kind) {
        case PreviewIcon::Print:
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(kPaper);
            p.drawRect(QRectF(7, 3, 10, 7));
            p.setBrush(QColor(0x9a, 0xa8, 0xb8));
            p.drawRoundedRect(QRectF(2.5, 9.5, 19, 8), 1.5, 1.5);
            p.setBrush(kPaper);
            p.drawRect(QRectF(7, 14, 10, 7));
            p.setPen(QPen(kInk, 0.8));
            p.drawLine(QPointF(9, 17), QPointF(15, 17));
            p.drawLine(QPointF(9, 19), QPointF(14, 19));
            p.setPen(Qt::NoPen);
            p.setBrush(QColor(0x3c, 0xc0, 0x50));
            p.drawEllipse(QRectF(18, 11.5, 2, 2));
            break;
        case PreviewIcon::Open:
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(QColor(0xf0, 0xc0, 0x50));
            p.drawRect(QRectF(2.5, 6.5, 18, 13));
            p.drawRect(QRectF(2.5, 4.5, 7, 2));
            p.setBrush(QColor(0xf8, 0xd8, 0x80));
            p.drawPolygon(QPolygonF(
                {QPointF(5, 10), QPointF(22, 10), QPointF(20, 19.5), QPointF(2.5, 19.5)}));
            break;
        case PreviewIcon::Save:
            p.setPen(QPen(kInk, 1.2));
            p.setBrush(kAccent);
            p.drawRoundedRect(QRectF(3.5, 3.5, 17, 17), 1.5, 1.5);
            p.setBrush(kPaper);
            p.drawRect(QRectF(7, 3.5, 10, 6));
            p.setBrush(QColor(0xdd, 0xe4, 0xec));
            p.drawRect(QRectF(6.5, 13, 11, 7.5));
            break;
        case PreviewIcon::Find:
            drawMagnifier(p, 0);
            break;
        case PreviewIcon::ZoomIn:
            drawMagnifier(p, +1);
            break;
        case PreviewIcon::ZoomOut:
            drawMagnifier(p, -1);
            break;
        case PreviewIcon::Zoom: {
            drawPage(p, QRectF(4.5, 2.5, 15, 19));
            p.setPen(QPen(kAccent, 1.5));
            p.drawRect(QRectF(8, 7, 8, 8));
            break;
        }
        case PreviewIcon::FullScreen:
            p.setPen(QPen(kInk, 2.0, Qt::SolidLine, Qt::SquareCap));
            p.drawPolyline(QPolygonF({QPointF(3, 9), QPointF(3, 3), QPointF(9, 3)}));
            p.drawPolyline(QPolygonF({QPointF(15, 3), QPointF(21, 3), QPointF(21, 9)}));
            p.drawPolyline(QPolygonF({QPointF(21, 15), QPointF(21, 21), QPointF(15, 21)}));
            p.drawPolyline(QPolygonF({QPointF(9, 21), QPointF(3, 21), QPointF(3, 15)}));
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            p.drawRect(QRectF(7, 7, 10, 10));
            break;
        case PreviewIcon::Outline:
            p.setPen(QPen(kInk, 1.6));
            for (int i = 0; i < 4; ++i) {
                const double y = 5 + i * 4.5;
                const double indent = (i == 0) ? 3 : 7;
                p.drawLine(QPointF(indent, y), QPointF(21, y));
            }
            break;
        case PreviewIcon::Thumbnails:
            for (int r = 0; r < 2; ++r)
                for (int c = 0; c < 2; ++c) drawPage(p, QRectF(3.5 + c * 9, 2.5 + r * 10, 7, 9));
            break;
        case PreviewIcon::Margins:
            drawPage(p, QRectF(4.5, 2.5, 15, 19));
            p.setPen(QPen(kAccent, 1.0, Qt::DashLine));
            p.setBrush(Qt::NoBrush);
            p.drawRect(QRectF(7.5, 5.5, 9, 13));
            break;
        case PreviewIcon::First:
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            p.drawRect(QRectF(5, 5, 2.5, 14));
            drawTriangle(p, true, 9);
            break;
        case PreviewIcon::Prior:
            drawTriangle(p, true, 8);
            break;
        case PreviewIcon::Next:
            drawTriangle(p, false, 9);
            break;
        case PreviewIcon::Last:
            drawTriangle(p, false, 8);
            p.setPen(Qt::NoPen);
            p.setBrush(kAccent);
            p.drawRect(QRectF(16.5, 5, 2.5, 14));
            break;
        case PreviewIcon::Calibrate:
            drawPage(p, QRectF(4.5, 2.5, 15, 19));
            p.setPen(QPen(kAccent, 1.4));
            p.setBrush(Qt::NoBrush);
            p.drawEllipse(QPointF(12, 12), 4, 4);
            p.drawLine(QPointF(12, 5.5), QPointF(12, 18.5));
            p.drawLine(QPointF(5.5, 12), QPointF(18.5, 12));
            break;
    }
}

}  // namespace

QIcon previewIcon(PreviewIcon kind) {
    QIcon icon;
    for (int size : {16, 24, 32}) {
        QPixmap pixmap(size, size);
        pixmap.fill(Qt::transparent);
        QPainter painter(&pixmap);
        painter.setRenderHint(QPainter::Antialiasing);
        painter.scale(size / 24.0, size / 24.0);
        draw(painter, kind);
        painter.end();
        icon.addPixmap(pixmap);
    }
    return icon;
}

}  // namespace preview
